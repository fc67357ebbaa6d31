// Expressions of structure definitions: parsed and evaluated against a scope with numbers,
// texts, bytes, a list and an enum, as a definition's fields would offer them.
#include "FuzzSupport.h"
#include "structures/KsyDefinition.h"
#include "structures/KsyError.h"
#include "structures/KsyExpr.h"

namespace {

class TList : public TKsyArrayRef {
public:
  int64_t Count() override { return 3; }
  TKsyValue At(int64_t i) override { return TKsyValue::OfInt(i * 10); }
};

class TScope : public TKsyScope {
public:
  TKsyEnum Enum;
  TList List;
  TScope() {
    Enum.Name = "e";
    Enum.Labels = {{1, "one"}};
    Enum.Values = {{"one", 1}};
  }
  TKsyValue Lookup(const std::string& n) override {
    if (n == "a") return TKsyValue::OfInt(-5);
    if (n == "big") return TKsyValue::OfInt(INT64_MIN);
    if (n == "s") return TKsyValue::OfStr("Grüße");
    if (n == "b") return TKsyValue::OfBytes(std::string("\0\xff\x10", 3));
    if (n == "f") return TKsyValue::OfFloat(-0.5);
    if (n == "l") return TKsyValue::OfArray(&List);
    if (n == "t") return TKsyValue::OfBool(true);
    throw EKsyError(QStringLiteral("unbekannt"));
  }
  TKsyValue EnumValue(const std::vector<std::string>& p) override {
    if (p.size() == 2 && p[0] == "e" && p[1] == "one") return TKsyValue::OfInt(1, &Enum);
    throw EKsyError(QStringLiteral("keine Aufzählung"));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TScope scope;
  try {
    const TKsyExpr e(text);
    const TKsyValue v = e.Evaluate(scope);
    KsyValueText(v);
  } catch (const EKsyError&) {
  }
  // The same text as an encoding name and as text to encode.
  std::string bytes;
  KsyEncodeText(KsyDecodeText(text, "UTF-16LE"), "windows-1252", bytes);
  return 0;
}
