// The expression language: operators and their precedence, types, methods and the errors.
#include <gtest/gtest.h>

#include <map>

#include "structures/KsyDefinition.h"
#include "structures/KsyError.h"
#include "structures/KsyExpr.h"

namespace {

// Serves fixed names and a single enum, colour, to expressions. Unknown names and enum paths throw
// EKsyError, and the runtime error cases match those messages.
class TTestScope : public TKsyScope {
public:
  std::map<std::string, TKsyValue> Names;
  TKsyEnum Colours;
  TTestScope() {
    Colours.Name = "colour";
    // Labels maps a number to its label; Values resolves colour::green to 2. Both must hold the
    // same pairs.
    Colours.Labels = {{1, "red"}, {2, "green"}};
    Colours.Values = {{"red", 1}, {"green", 2}};
    Names["a"] = TKsyValue::OfInt(7);
    Names["b"] = TKsyValue::OfInt(-3);
    // Five characters but more UTF-8 bytes, so s.length giving 5 shows that length counts
    // characters. substring and reverse work on characters too.
    Names["s"] = TKsyValue::OfStr("Grüße");
    Names["num"] = TKsyValue::OfStr("1234");
    Names["raw"] = TKsyValue::OfBytes(std::string("\x89PNG", 4));
    Names["flag"] = TKsyValue::OfBool(true);
    // c carries the enum, so it equals colour::green and also the plain number 2.
    Names["c"] = TKsyValue::OfInt(2, &Colours);
    Names["f"] = TKsyValue::OfFloat(2.5);
  }
  TKsyValue Lookup(const std::string& Name) override {
    auto it = Names.find(Name);
    if (it == Names.end()) throw EKsyError(QStringLiteral("unbekannt"));
    return it->second;
  }
  // Only two-part paths of the form colour::<label> with a known label resolve.
  TKsyValue EnumValue(const std::vector<std::string>& Path) override {
    if (Path.size() == 2 && Path[0] == "colour" && Colours.Values.count(Path[1]))
      return TKsyValue::OfInt(Colours.Values.at(Path[1]), &Colours);
    throw EKsyError(QStringLiteral("keine Aufzählung"));
  }
};

// Prefixes each kind, so 7, 7.0 and "7" stay distinct. Booleans print as true or false without a
// prefix. Each call builds a fresh scope.
std::string Eval(const std::string& text) {
  TTestScope scope;
  const TKsyValue v = TKsyExpr(text).Evaluate(scope);
  switch (v.Kind) {
    case TKsyValue::vkInt: return "i:" + std::to_string(v.Int);
    case TKsyValue::vkBool: return v.Int ? "true" : "false";
    case TKsyValue::vkFloat: return "f:" + KsyValueText(v);
    case TKsyValue::vkStr: return "s:" + v.Text;
    case TKsyValue::vkBytes: return "b:" + KsyValueText(v);
    default: return "?";
  }
}

struct TCase {
  const char* Text;
  const char* Expected;
};

TEST(KsyExpr, OperatorsPrecedenceAndTypes) {
  // Worked numbers: 0x10 + 0b101 + 0o17 + 1_000 = 16 + 5 + 15 + 1000 = 1036. 0xF0 & 0x3C ^ 0x01 =
  // 0x30 ^ 0x01 = 49, so & binds tighter than ^. raw.first + raw.last = 137 + 71 = 208. 1 << 64
  // yields 0, and the maximum int64 plus one wraps to the minimum.
  const TCase cases[] = {
      {"1 + 2 * 3", "i:7"},
      {"(1 + 2) * 3", "i:9"},
      {"0x10 + 0b101 + 0o17 + 1_000", "i:1036"},
      {"a - b * 2", "i:13"},
      {"-a + 1", "i:-6"},
      {"~0", "i:-1"},
      {"7 / 2", "i:3"},
      {"-7 / 2", "i:-4"},            // rounded down
      {"-7 % 3", "i:2"},             // remainder takes the divisor's sign
      {"7 % -3", "i:-2"},
      {"1 << 4 | 1", "i:17"},        // shift binds tighter than |
      {"0xF0 & 0x3C ^ 0x01", "i:49"},
      {"256 >> 4", "i:16"},
      {"1 << 64", "i:0"},
      {"1 + 2 == 3", "true"},
      {"a > 5 and b < 0", "true"},
      {"not flag or a == 7", "true"},
      {"not (a == 7)", "false"},
      {"a == 7 ? 10 : 20", "i:10"},
      {"a != 7 ? 10 : b < 0 ? 30 : 40", "i:30"},
      {"f * 2", "f:5"},
      {"a / 2.0", "f:3.5"},
      {"f > 2", "true"},
      {"'ab' + \"cd\"", "s:abcd"},
      {"s.length", "i:5"},
      {"raw.size", "i:4"},
      {"raw.length", "i:4"},
      {"raw[0]", "i:137"},
      {"raw == [0x89, 0x50, 0x4e, 0x47]", "true"},
      {"num.to_i + 1", "i:1235"},
      {"'ff'.to_i(16)", "i:255"},
      {"f.to_i", "i:2"},
      {"c.to_i", "i:2"},
      {"c == colour::green", "true"},
      {"c == 2", "true"},
      {"colour::red.to_i", "i:1"},
      {"'abc' < 'abd'", "true"},
      {"s.reverse", "s:eßürG"},
      {"s.substring(1, 3)", "s:rü"},
      {"a.to_s", "s:7"},
      {"raw.first + raw.last", "i:208"},
      {"\"a\\tb\".length", "i:3"},
      {"9223372036854775807 + 1", "i:-9223372036854775808"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Eval(c.Text), c.Expected);
  }
}

TEST(KsyExpr, ErrorsAreGermanMessages) {
  // Syntax errors are thrown by the TKsyExpr constructor, before any scope exists. The message
  // only has to contain the expected part.
  const TCase cases[] = {
      {"1 +", "endet zu früh"},
      {"(1", "„)“ erwartet"},
      {"1 $ 2", "Unerwartetes Zeichen"},
      {"'abc", "nicht abgeschlossen"},
      {"99999999999999999999", "zu groß"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      TKsyExpr e(c.Text);
      ADD_FAILURE() << "parsed";
    } catch (const EKsyError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Expected))) << e.Message().toStdString();
    }
  }
  // These parse but fail during Evaluate: a zero divisor, mixed types, a non-boolean operand, a
  // bad index, an unknown name or enum label, or a negative shift.
  const TCase runtime[] = {
      {"a / 0", "Division durch null"},
      {"a % 0", "Division durch null"},
      {"s + 1", "passt nicht zu Text und Zahl"},
      {"a and flag", "Wahrheitswert"},
      {"raw[4]", "außerhalb"},
      {"unknown + 1", "unbekannt"},
      {"'12x'.to_i", "keine Zahl"},
      {"a ? 1 : 2", "Wahrheitswert"},
      {"1 << -1", "Verschiebung"},
      {"colour::blue", "keine Aufzählung"},
  };
  for (const TCase& c : runtime) {
    SCOPED_TRACE(c.Text);
    try {
      Eval(c.Text);
      ADD_FAILURE() << "evaluated";
    } catch (const EKsyError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Expected))) << e.Message().toStdString();
    }
  }
}

TEST(KsyExpr, DeepOrLongInputIsRefused) {
  // Nesting 500 parentheses deep, a chain of 1000 additions and 300 stacked unary minuses are each
  // rejected in the constructor.
  EXPECT_THROW(TKsyExpr(std::string(500, '(') + "1" + std::string(500, ')')), EKsyError);
  std::string chain = "1";
  for (int i = 0; i < 1000; ++i) chain += "+1";
  EXPECT_THROW(TKsyExpr{chain}, EKsyError);
  EXPECT_THROW(TKsyExpr(std::string(300, '-') + "1"), EKsyError);
}

TEST(KsyExpr, TextEncodings) {
  // windows-1252 maps 0x80 to €, and 0xE4 is ä in both single-byte encodings.
  EXPECT_EQ(KsyDecodeText("\xe4\x80", "windows-1252"), "ä€");
  EXPECT_EQ(KsyDecodeText("\xe4", "ISO-8859-1"), "ä");
  EXPECT_EQ(KsyDecodeText(std::string("A\0B\0", 4), "UTF-16LE"), "AB");
  EXPECT_EQ(KsyDecodeText("\xc3\xa4", "UTF-8"), "ä");
  bool known = true;
  // An unknown encoding name is reported through the optional out flag rather than an exception.
  KsyDecodeText("x", "EBCDIC", &known);
  EXPECT_FALSE(known);
  std::string bytes;
  EXPECT_TRUE(KsyEncodeText("ä€", "CP1252", bytes));
  EXPECT_EQ(bytes, "\xe4\x80");
  // Encoding returns false when a character has no byte in the target charset, as € has none in
  // ASCII.
  EXPECT_FALSE(KsyEncodeText("€", "ASCII", bytes));
}

}  // namespace
