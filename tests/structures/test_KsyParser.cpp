// Definitions read through the lazy parser: fields, lists, switches, instances, parameters,
// and the ways a definition or the data can break.
#include <gtest/gtest.h>

#include "structures/KsyDefinition.h"
#include "structures/KsyError.h"
#include "structures/KsyParser.h"

namespace {

// Each int becomes one char, so values such as 0xAA stay a single byte.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Data is declared before Parser, so the buffer exists when the parser is built over a pointer
// into it, and it is destroyed after the parser.
struct TDoc {
  std::shared_ptr<const TKsyDefinition> Def;
  std::string Data;
  std::unique_ptr<TKsyParser> Parser;
  TDoc(const char* yaml, std::string data) : Def(LoadKsyDefinition(yaml)), Data(std::move(data)) {
    Parser = std::make_unique<TKsyParser>(Def, reinterpret_cast<const uint8_t*>(Data.data()), static_cast<int64_t>(Data.size()));
    Parser->BeginOperation();
  }
  // Each call replaces Scope, so a scope pointer stays valid only until the next Get.
  TKsyValue Get(const std::string& expr) { return TKsyExpr(expr).Evaluate(*ScopeOf(Parser->Root())); }

  // Expressions evaluated as if written in the root type.
  struct TRootScope : TKsyScope {
    TKsyObject* O;
    explicit TRootScope(TKsyObject* o) : O(o) {}
    // Names resolve on the object itself, so fields, instances and _io are visible as in the root
    // type.
    TKsyValue Lookup(const std::string& n) override { return O->Lookup(n, -1, nullptr); }
    TKsyValue EnumValue(const std::vector<std::string>& p) override {
      // All parts but the last name the enum, and the last part is the label. For example,
      // kind::text looks up enum kind and then text. An unknown label throws std::out_of_range
      // from at, not EKsyError.
      const TKsyEnum* e = O->Type()->FindEnum({p.begin(), p.end() - 1});
      if (!e) throw EKsyError(QStringLiteral("keine Aufzählung"));
      return TKsyValue::OfInt(e->Values.at(p.back()), e);
    }
  };
  std::unique_ptr<TRootScope> Scope;
  TRootScope* ScopeOf(TKsyObject* o) {
    Scope = std::make_unique<TRootScope>(o);
    return Scope.get();
  }
  int64_t Int(const std::string& expr) { return Get(expr).Int; }
  std::string Str(const std::string& expr) { return Get(expr).Text; }
};

const char* const kHeader = R"(
meta:
  id: sample
  endian: le
  encoding: UTF-8
seq:
  - id: magic
    contents: [0x53, 0x4D, "P"]
  - id: version
    type: u1
  - id: count
    type: u2be
  - id: kind
    type: u1
    enum: kind
  - id: flags
    type: b3
  - id: wide
    type: b1
  - id: rest
    type: b4
  - id: name
    type: strz
  - id: records
    type: record(_index)
    repeat: expr
    repeat-expr: count
  - id: body
    type:
      switch-on: kind
      cases:
        'kind::text': text_body
        'kind::number': s4
  - id: tail
    size-eos: true
types:
  record:
    params:
      - id: no
        type: u4
    seq:
      - id: len
        type: u1
      - id: data
        size: len
    instances:
      doubled:
        value: len * 2 + no
      total:
        value: _parent.count
      first_name:
        value: _root.name
  text_body:
    seq:
      - id: text
        type: str
        size: 3
        encoding: ASCII
instances:
  at_four:
    pos: 4
    type: u1
  version_plus:
    value: version + 100
enums:
  kind:
    1: text
    2: number
)";

TEST(KsyParser, FieldsSwitchesInstancesAndParameters) {
  // Byte walk: magic at 0–2, version 3 at 3, count 0x0002 big-endian at 4–5, kind 1 at 6. Byte 7 =
  // 0b10110110 splits from the high bit into flags 101, wide 1 and rest 0110. "ab\0" fills 8–10.
  // Record 0 is len 2 and AA BB, record 1 is len 1 and CC, at 11–15. The text body "xyz" is at
  // 16–18 and the tail at 19.
  TDoc d(kHeader, Bytes({'S', 'M', 'P', 3, 0, 2, 1, 0b10110110}) + "ab" + std::string(1, '\0') +
                      Bytes({2, 0xAA, 0xBB, 1, 0xCC}) + "xyz" + "END");
  EXPECT_EQ(d.Int("version"), 3);
  EXPECT_EQ(d.Int("count"), 2);  // u2be although the definition reads little endian
  EXPECT_EQ(d.Get("kind").Enum->Labels.at(d.Int("kind")), "text");
  EXPECT_EQ(d.Int("flags"), 0b101);
  EXPECT_EQ(d.Get("wide").Kind, TKsyValue::vkBool);
  EXPECT_EQ(d.Int("wide"), 1);
  EXPECT_EQ(d.Int("rest"), 0b0110);
  EXPECT_EQ(d.Str("name"), "ab");
  EXPECT_EQ(d.Int("records.size"), 2);
  EXPECT_EQ(d.Int("records[0].len"), 2);
  EXPECT_EQ(d.Get("records[0].data").Text, "\xAA\xBB");
  EXPECT_EQ(d.Int("records[1].doubled"), 3);  // len 1 * 2 + its index 1
  EXPECT_EQ(d.Int("records[1].total"), 2);
  EXPECT_EQ(d.Str("records[1].first_name"), "ab");
  EXPECT_EQ(d.Str("body.text"), "xyz");
  EXPECT_EQ(d.Str("tail.to_s('ASCII')"), "END");
  // Position 4 is the high byte of the big-endian count, which is 0.
  EXPECT_EQ(d.Int("at_four"), 0);
  EXPECT_EQ(d.Int("version_plus"), 103);
  EXPECT_EQ(d.Int("_io.size"), static_cast<int64_t>(d.Data.size()));

  TKsyObject* root = d.Parser->Root();
  root->ParseAll();
  // Eleven fields: magic, version, count, kind, flags, wide, rest, name, records, body, tail.
  ASSERT_EQ(root->SeqCount(), 11);
  EXPECT_TRUE(root->Error().isEmpty());
  // Positions and sizes as the tree shows them.
  EXPECT_EQ(root->Seq(4)->Pos, 7);   // the bit fields share byte 7
  // rest starts after the 3 bits of flags and the 1 bit of wide.
  EXPECT_EQ(root->Seq(6)->BitOffset, 4);
  EXPECT_EQ(root->Seq(7)->Pos, 8);
  EXPECT_EQ(root->Seq(7)->Size, 3);  // "ab" and its terminator
  EXPECT_EQ(root->Seq(8)->Pos, 11);
  EXPECT_EQ(root->Seq(8)->Size, 5);
  EXPECT_EQ(root->Seq(10)->Pos, 19);
  EXPECT_EQ(root->Seq(10)->Size, 3);
  // For the repeated field, the text shows the argument expression and a list suffix.
  EXPECT_EQ(KsyTypeText(*root->Seq(8), *root->Seq(8)->Attr, true), QStringLiteral("record(_index)[]"));
  EXPECT_EQ(KsyTypeText(*root->Seq(9), *root->Seq(9)->Attr, false), QStringLiteral("text_body"));
}

TEST(KsyParser, SwitchChoosesANumberAndEndianSwitchesPerType) {
  const char* yaml = R"(
meta:
  id: sw
seq:
  - id: order
    type: u1
  - id: inner
    type: inner
types:
  inner:
    meta:
      endian:
        switch-on: _parent.order
        cases:
          0: le
          1: be
    seq:
      - id: value
        type: u2
)";
  // Bytes 1, 2 read little endian give 0x0201 and big endian give 0x0102. An order of 7 matches no
  // case, so the error names the endian switch.
  EXPECT_EQ(TDoc(yaml, Bytes({0, 1, 2})).Int("inner.value"), 0x0201);
  EXPECT_EQ(TDoc(yaml, Bytes({1, 1, 2})).Int("inner.value"), 0x0102);
  TDoc bad(yaml, Bytes({7, 1, 2}));
  bad.Parser->Root()->ParseAll();
  EXPECT_TRUE(bad.Parser->Root()->Error().contains(QStringLiteral("Kein Fall von „endian“"))) << bad.Parser->Root()->Error().toStdString();
}

TEST(KsyParser, RepeatUntilAndSizeEosEndAtTheDocumentsEnd) {
  const char* yaml = R"(
meta:
  id: chunks
  endian: be
seq:
  - id: chunks
    type: chunk
    repeat: until
    repeat-until: _.kind == 0 or _io.eof
  - id: trailer
    size-eos: true
types:
  chunk:
    seq:
      - id: kind
        type: u1
      - id: len
        type: u1
      - id: body
        size: len
)";
  // Two chunks, the second one ends the list, then the rest is the trailer (empty at the end).
  TDoc d(yaml, Bytes({5, 2, 'a', 'b', 0, 0}));
  // Chunk kind 5, len 2, "ab". Then chunk kind 0, len 0, which stops the list. The trailer then
  // starts at the end of the data and is empty.
  d.Parser->Root()->ParseAll();
  EXPECT_EQ(d.Int("chunks.size"), 2);
  EXPECT_EQ(d.Int("trailer.size"), 0);
  EXPECT_TRUE(d.Parser->Root()->Error().isEmpty());
  // A list that never meets its condition stops at the end of the data with a reason.
  std::string never = yaml;
  // Removing the 11 characters " or _io.eof" leaves kind == 0 as the only stop. The data holds
  // kind 5 with body "x" and then kind 6 with len 0, so a third chunk finds no bytes.
  never.replace(never.find(" or _io.eof"), 11, "");
  TDoc open(never.c_str(), Bytes({5, 1, 'x', 6, 0}));
  open.Parser->Root()->ParseAll();
  EXPECT_TRUE(open.Parser->Root()->Error().contains(QStringLiteral("repeat-until"))) << open.Parser->Root()->Error().toStdString();
  EXPECT_EQ(open.Parser->Root()->Seq(0)->Array->Parsed(), 2);  // what was read stays usable
}

TEST(KsyParser, TruncatedDataBreaksOneFieldAndKeepsTheOnesBefore) {
  const char* yaml = R"(
meta:
  id: trunc
  endian: le
seq:
  - id: a
    type: u2
  - id: b
    type: u4
  - id: c
    type: u1
)";
  // Three bytes: a takes two, b needs four with one left, so b breaks. c gets no field at all,
  // SeqCount is 2, and evaluating c throws.
  TDoc d(yaml, Bytes({1, 2, 3}));
  TKsyObject* root = d.Parser->Root();
  root->ParseAll();
  ASSERT_EQ(root->SeqCount(), 2);
  EXPECT_EQ(d.Int("a"), 0x0201);
  EXPECT_EQ(root->Seq(1)->Error, QStringLiteral("Das Feld braucht 4 Bytes, bis zum Ende der Daten bleiben 1."));
  EXPECT_THROW(d.Get("c"), EKsyError);
  // A size beyond the end, and a magic that does not match.
  TDoc sized("meta: {id: s}\nseq:\n  - id: x\n    size: 10\n", "abc");
  sized.Parser->Root()->ParseAll();
  EXPECT_TRUE(sized.Parser->Root()->Error().contains(QStringLiteral("reicht über das Ende der Daten hinaus")));
  // The message lists the expected and found bytes in hex.
  TDoc magic("meta: {id: m}\nseq:\n  - id: x\n    contents: 'PK'\n", "PX");
  magic.Parser->Root()->ParseAll();
  EXPECT_TRUE(magic.Parser->Root()->Error().contains(QStringLiteral("Erwartet 50 4B, gefunden 50 58"))) << magic.Parser->Root()->Error().toStdString();
}

TEST(KsyParser, CyclesAndRunawayDefinitionsEndWithAMessage) {
  // A type that contains itself without consuming anything.
  TDoc self("meta: {id: c}\nseq:\n  - id: me\n    type: c\n", "abc");
  self.Parser->Root()->ParseAll();
  EXPECT_TRUE(self.Parser->Root()->Error().contains(QStringLiteral("zu tief verschachtelt"))) << self.Parser->Root()->Error().toStdString();
  // Instances that depend on each other.
  TDoc loop("meta: {id: l}\ninstances:\n  a:\n    value: b + 1\n  b:\n    value: a + 1\n", "x");
  // The error is stored on instance a, found while evaluating the pair of instances that refer to
  // each other.
  TKsyField* a = loop.Parser->Root()->Instance(0);
  EXPECT_TRUE(a->Error.contains(QStringLiteral("hängt von sich selbst ab"))) << a->Error.toStdString();
  // A field whose size needs a later field.
  TDoc later("meta: {id: l}\nseq:\n  - id: a\n    size: b\n  - id: b\n    type: u1\n", "xy");
  later.Parser->Root()->ParseAll();
  EXPECT_TRUE(later.Parser->Root()->Error().contains(QStringLiteral("bevor es gelesen ist"))) << later.Parser->Root()->Error().toStdString();
  // Millions of empty records: the budget stops the step, and the next step starts afresh.
  TDoc many("meta: {id: m}\nseq:\n  - id: e\n    type: empty\n    repeat: expr\n    repeat-expr: 100000000\ntypes:\n  empty: {}\n", "");
  // A budget of 10000 fields is set for this operation. Exceeding it throws EKsyBudget out of
  // ParseAll instead of storing a field error.
  many.Parser->BeginOperation(10000);
  try {
    many.Parser->Root()->ParseAll();
    ADD_FAILURE() << "no budget";
  } catch (const EKsyBudget& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("mehr als 10000 Felder")));
  }
}

TEST(KsyParser, ListsToTheEndAreReadOnDemand) {
  const char* yaml = R"(
meta:
  id: recs
  endian: le
seq:
  - id: recs
    type: rec
    repeat: eos
  - id: words
    type: u2
    repeat: expr
    repeat-expr: 3
types:
  rec:
    seq:
      - id: v
        type: u4
)";
  // One million u2 words over two million bytes. The count and size follow as count × 2 without
  // reading any element. Item 999999 is read directly at offset 1999998, where bytes 01 01 give
  // 0x0101.
  TDoc fixed("meta: {id: w, endian: le}\nseq:\n  - id: words\n    type: u2\n    repeat: expr\n    repeat-expr: 1000000\n",
             std::string(2000000, '\x01'));
  fixed.Parser->Root()->ParseAll();
  TKsyArray* words = fixed.Parser->Root()->Seq(0)->Array.get();
  EXPECT_EQ(words->Parsed(), 0);  // fixed-size values: nothing read, the count is known
  EXPECT_EQ(words->Count(), 1000000);
  EXPECT_EQ(words->Item(999999).Value.Int, 0x0101);
  EXPECT_EQ(fixed.Parser->Root()->Seq(0)->Size, 2000000);

  // 400000 zero bytes hold 100000 u4 records, but rec is a user type, so records are parsed only
  // on request. Fetch(10) parses ten, and record 9 starts at 9 × 4 = 36. The records take every
  // byte, so words, needing 3 × 2 = 6 bytes, has none.
  std::string data(400000, '\0');
  TDoc d(yaml, data);
  TKsyObject* root = d.Parser->Root();
  root->ParseAll();
  TKsyArray* recs = root->Seq(0)->Array.get();
  EXPECT_EQ(recs->Parsed(), 0);
  EXPECT_EQ(root->Seq(0)->Size, 400000);
  EXPECT_EQ(recs->Fetch(10), 10);
  EXPECT_EQ(recs->ItemObject(9)->Start(), 36);
  EXPECT_EQ(recs->Count(), 100000);
  // The list runs to the end, so the field after it has no bytes left.
  EXPECT_TRUE(root->Error().contains(QStringLiteral("3 Elemente zu je 2 Bytes reichen über das Ende der Daten hinaus"))) << root->Error().toStdString();
}

TEST(KsyDefinition, BrokenDefinitionsNameTheLine) {
  const struct {
    const char* Yaml;
    const char* Message;
  } cases[] = {
      {"meta:\n  id: x\nseq:\n  - id: a\n    type: u3\n", "Zeile 5: Der Typ „u3“ ist unbekannt."},
      {"meta:\n  id: x\nseq:\n  - id: a\n    type: nowhere\n", "Zeile 4: Der Typ „nowhere“ ist nicht definiert."},
      {"meta:\n  id: x\nseq:\n  - type: u1\n", "Zeile 4: Dem Feld fehlt „id“."},
      {"meta:\n  id: x\nseq:\n  - id: a\n    size: 1 +\n", "Zeile 5: Ausdruck „1 +“: Der Ausdruck endet zu früh."},
      {"meta:\n  id: x\nseq: [\n", "Die Definition ist kein gültiges YAML"},
      {"meta:\n  id: x\nseq:\n  - id: a\n    type: u1\n    enum: none\n", "Zeile 4: Die Aufzählung „none“ ist nicht definiert."},
      {"meta:\n  id: x\nseq:\n  - id: a\n    type: str\n", "Zeile 4: Ein Feld vom Typ str braucht"},
      {"meta:\n  id: x\nseq:\n  - id: a\n    type: p(1)\ntypes:\n  p: {}\n", "Zeile 4: Der Typ „p“ erwartet 0 Argumente, nicht 1."},
      {"- just\n- a list\n", "Eine Definition muss eine Zuordnung"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Yaml);
    try {
      LoadKsyDefinition(c.Yaml);
      ADD_FAILURE() << "loaded";
    } catch (const EKsyError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message))) << e.Message().toStdString();
    }
  }
}

TEST(KsyDefinition, UnknownKeysAreReportedOnceAndSkipped) {
  auto def = LoadKsyDefinition(R"(
meta:
  id: x
  imports: [other]
seq:
  - id: a
    type: u1
    valid: 3
  - id: b
    type: u1
    valid: 4
    -webide-representation: '{a}'
)");
  ASSERT_EQ(def->Warnings.size(), 2);
  EXPECT_EQ(def->Warnings[0], QStringLiteral("Zeile 4: Der Schlüssel „imports“ wird nicht unterstützt und übergangen."));
  EXPECT_EQ(def->Warnings[1], QStringLiteral("Zeile 8: Der Schlüssel „valid“ wird nicht unterstützt und übergangen."));
  EXPECT_EQ(def->Root.Seq.size(), 2u);
}

TEST(KsyDefinition, AliasesCannotBlowTheDefinitionUp) {
  std::string yaml = "a0: &a0 [x, x, x, x, x, x, x, x]\n";
  // Nine levels each repeat the previous alias four times, so a9 would expand to 8 × 4^9 =
  // 2,097,152 scalars. The loader must refuse it as too large instead of expanding it.
  for (int i = 1; i < 10; ++i)
    yaml += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [*a" + std::to_string(i - 1) + ", *a" +
            std::to_string(i - 1) + ", *a" + std::to_string(i - 1) + ", *a" + std::to_string(i - 1) + "]\n";
  try {
    LoadKsyDefinition(yaml);
    ADD_FAILURE() << "loaded";
  } catch (const EKsyError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("zu groß"))) << e.Message().toStdString();
  }
}

TEST(KsyDefinition, MagicAndExtensions) {
  // Extensions are lowercased and lose a leading dot. The magic joins the numeric 0x89 and the
  // string PNG from contents into one byte string.
  auto def = LoadKsyDefinition("meta:\n  id: p\n  file-extension: [PNG, .apng]\nseq:\n  - id: m\n    contents: [0x89, PNG]\n");
  EXPECT_EQ(def->Magic(), "\x89PNG");
  EXPECT_EQ(def->FileExtensions, (std::vector<std::string>{"png", "apng"}));
}

}  // namespace
