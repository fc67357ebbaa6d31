// Search patterns with wildcards and regular expressions, and the replacements that go with
// them: the engine on plain buffers, checked against straightforward scans.
#include <gtest/gtest.h>

#include <QByteArray>
#include <random>
#include <vector>

#include "hexeditor/VXHExceptions.h"
#include "hexeditor/VXHPattern.h"
#include "hexeditor/VXHTranslation.h"

namespace {

// Reinterprets the array's storage as unsigned bytes for the engine's pointer-and-length calls;
// the pointer is valid only while the array stays unchanged.
const uint8_t* U(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }
// Narrows the Qt size to int, the type the engine's length and position parameters take.
int Size(const QByteArray& b) { return int(b.size()); }

// The reference: every start in turn, the masked compare of each byte.
int NaiveMasked(const QByteArray& data, const TVXHHexPattern& p, int from, const TVXHFoldTable* fold) {
  // m is the pattern length; Bytes and Mask are indexed together, so both are taken to have m
  // entries.
  const int m = int(p.Bytes.size());
  // A negative start is clamped to 0, and the loop stops once fewer than m bytes remain, so a
  // pattern longer than the data gives -1 at once.
  for (int i = std::max(0, from); i + m <= data.size(); ++i) {
    bool ok = true;
    for (int k = 0; k < m && ok; ++k) {
      uint8_t b = uint8_t(data[i + k]);
      uint8_t want = uint8_t(p.Bytes[k]);
      const uint8_t mask = uint8_t(p.Mask[k]);
      // With a fold table, every data byte is folded, but the wanted byte is folded only where its
      // mask is full; a half-masked byte is compared as written against the folded data.
      if (fold) {
        b = (*fold)[b];
        if (mask == 0xFF) want = (*fold)[want];
      }
      // Bits outside the mask must be zero in the wanted byte, as the random test builds them.
      // Example: mask F0, want 40, data 4A gives 4A & F0 = 40, a match.
      ok = (b & mask) == want;
    }
    // The first start that fits is returned, so the result is the leftmost match at or after from.
    if (ok) return i;
  }
  return -1;
}

// Runs Next and fails the test on ssCancelled; the returned match carries Position -1 when nothing
// is found, as the expectations below compare.
TVXHMatch NextOf(const TVXHSearchPattern& p, const QByteArray& data, int from) {
  TVXHMatch m;
  EXPECT_NE(p.Next(U(data), Size(data), from, m), ssCancelled);
  return m;
}

// Same for Previous, which the tests expect to give the last match that starts before the given
// position, even if it reaches past it.
TVXHMatch PreviousOf(const TVXHSearchPattern& p, const QByteArray& data, int before) {
  TVXHMatch m;
  EXPECT_NE(p.Previous(U(data), Size(data), before, m), ssCancelled);
  return m;
}

// Collects every match from position 0 on; the status is not checked here.
std::vector<TVXHMatch> AllOf(const TVXHSearchPattern& p, const QByteArray& data) {
  std::vector<TVXHMatch> out;
  p.All(U(data), Size(data), 0, out);
  return out;
}

// Uppercase hex with a blank between bytes, so results compare with the readable strings in the
// cases.
QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')).toUpper(); }

// ------------------------------------------------------------------ hex text with wildcards

TEST(HexPattern, ParsesWildcardsAsHexDigitsAre) {
  // Each case: the text, whether nibbles are swapped, and the expected Bytes and Mask as hex text.
  const struct {
    const char* text;
    bool swap;
    const char* bytes;
    const char* mask;
  } cases[] = {
      {"4? 00 ?? F?", false, "40 00 00 F0", "F0 FF 00 F0"},
      {"?4", false, "04", "0F"},
      {"41 4", false, "41", "FF"},           // an odd last digit is dropped
      {"4?x0 0", false, "40 00", "F0 FF"},   // other characters are skipped
      {"4? ?1", true, "04 10", "0F F0"},     // swapped: the first digit is the low half
      {"??", false, "00", "00"},
      {"", false, "", ""},
  };
  // A digit gives F in the mask and its value in the byte; "?" gives 0 in both. Example: "4?"
  // gives byte 40 with mask F0.
  for (const auto& c : cases) {
    const TVXHHexPattern p = ParseHexPattern(QString::fromLatin1(c.text), c.swap);
    EXPECT_EQ(Hex(p.Bytes), QString::fromLatin1(c.bytes)) << c.text;
    EXPECT_EQ(Hex(p.Mask), QString::fromLatin1(c.mask)) << c.text;
  }
  // The expectations: AllWildcards holds when every mask byte is 00, and a text of plain digits
  // has no wildcards.
  EXPECT_TRUE(ParseHexPattern("?? ??", false).AllWildcards());
  EXPECT_FALSE(ParseHexPattern("?? ?1", false).AllWildcards());
  EXPECT_FALSE(ParseHexPattern("41 42", false).HasWildcards());
}

// Blanks and "?" count toward hex text, but a text with neither digits nor "?" is not hex, so "
// " and "" are refused.
TEST(HexPattern, TextOrHexDecisionCountsTheQuestionMarkAsHex) {
  const struct {
    const char* text;
    bool hex;
  } cases[] = {{"??", true},    {"4? 00", true}, {" 41 ?? ", true}, {"AB", true},
               {"was?", false}, {"?x", false},   {"   ", false},    {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsHexPattern(QString::fromLatin1(c.text)), c.hex) << c.text;
}

TEST(HexPattern, OnlyWildcardsAreRefused) {
  try {
    TVXHSearchPattern::FromHex(ParseHexPattern("?? ?", false), nullptr);
    FAIL() << "a pattern of wildcards only was accepted";
  } catch (const EVXHexEditor& e) {
    EXPECT_EQ(e.Message(), VXHPatternStrings::OnlyWildcards);
  }
}

TEST(HexPattern, WildcardsAtTheStartTheEndAndOverTheLastByte) {
  // Two six-byte records, at 0 and at 6, then AA at position 12, the last byte.
  const QByteArray data = QByteArray::fromHex("50 4B 03 04 14 00 50 4B 01 02 14 00 AA");
  const struct {
    const char* pattern;
    int from;
    int found;
  } cases[] = {
      {"50 4B ?? ?? 14 00", 0, 0}, {"50 4B ?? ?? 14 00", 1, 6}, {"?? 4B", 0, 0},   {"?? 4B", 1, 6},
      {"14 00 ??", 5, 10},         {"00 AA ??", 0, -1},          {"0? 02", 0, 8},  {"?2 14", 0, 9},
      {"AA", 0, 12},               {"00 ?A", 0, 11},              {"?? AA ??", 0, -1},
  };
  for (const auto& c : cases) {
    const TVXHSearchPattern p = TVXHSearchPattern::FromHex(ParseHexPattern(c.pattern, false), nullptr);
    EXPECT_EQ(NextOf(p, data, c.from).Position, c.found) << c.pattern << " from " << c.from;
  }
}

TEST(HexPattern, AgreesWithThePlainScanOnRandomData) {
  // A fixed seed, so a failing round can be repeated.
  std::mt19937 rng(99);
  // The same fold table serves the engine and the reference scan, so both apply the same case
  // rule.
  const TVXHFoldTable fold = MakeFoldTable(tkAsIs);
  for (int round = 0; round < 300; ++round) {
    // Few distinct bytes, so that patterns match often and at the edges of the 32-byte steps.
    QByteArray data(int(rng() % 300), Qt::Uninitialized);
    // The data is drawn from only seven byte values.
    for (char& c : data) c = "aAbB\x01\xC4\xE4"[rng() % 7];
    // Patterns of 1 to 6 bytes.
    const int m = 1 + int(rng() % 6);
    TVXHHexPattern p;
    for (int k = 0; k < m; ++k) {
      const uint8_t masks[] = {0xFF, 0xFF, 0x00, 0xF0, 0x0F};
      // A full mask is drawn twice as often as each of the other three masks.
      const uint8_t mask = masks[rng() % 5];
      // The byte is ANDed with its mask, keeping the rule that bits outside the mask are zero.
      p.Bytes.append(char(uint8_t("aAbB\x01\xC4\xE4"[rng() % 7]) & mask));
      p.Mask.append(char(mask));
    }
    // Skipped because FromHex refuses a pattern of wildcards only.
    if (p.AllWildcards()) continue;
    const bool ignoreCase = rng() % 2;
    const TVXHSearchPattern sp = TVXHSearchPattern::FromHex(p, ignoreCase ? &fold : nullptr);
    // Any start inside the data; 0 when the data is empty.
    const int from = data.isEmpty() ? 0 : int(rng() % data.size());
    const int want = NaiveMasked(data, p, from, ignoreCase ? &fold : nullptr);
    EXPECT_EQ(NextOf(sp, data, from).Position, want) << Hex(data).toStdString() << " / " << Hex(p.Bytes).toStdString();
    // Backwards: the last start before "from".
    int last = -1;
    // NaiveMasked(s) equals s only when a match begins exactly at s, so last ends as the latest
    // start below from.
    for (int s = 0; s < from; ++s)
      if (NaiveMasked(data, p, s, ignoreCase ? &fold : nullptr) == s) last = s;
    EXPECT_EQ(PreviousOf(sp, data, from).Position, last);
  }
}

TEST(HexPattern, LongDataCrossesChunks) {
  // Matches on both sides of a chunk's edge, and one that straddles it.
  QByteArray data(TVXHSearchPattern::kChunk + 100, '\0');
  // The straddling match starts three bytes before the chunk's end and ends one byte after it.
  const int edge = TVXHSearchPattern::kChunk;
  data.replace(edge - 3, 4, QByteArray::fromHex("DE AD BE EF"));
  // The second byte differs here, so only the wildcard lets this one match.
  data.replace(7, 4, QByteArray::fromHex("DE 00 BE EF"));
  const TVXHSearchPattern p = TVXHSearchPattern::FromHex(ParseHexPattern("DE ?? BE EF", false), nullptr);
  // Starting at 8 passes the match at 7, so the straddling one is next.
  EXPECT_EQ(NextOf(p, data, 8).Position, edge - 3);
  EXPECT_EQ(PreviousOf(p, data, Size(data)).Position, edge - 3);
  // Searching before edge - 3 excludes the straddling match and falls back to 7.
  EXPECT_EQ(PreviousOf(p, data, edge - 3).Position, 7);
  EXPECT_EQ(AllOf(p, data), (std::vector<TVXHMatch>{{7, 4}, {edge - 3, 4}}));
}

// ------------------------------------------------------------------ regular expressions

TEST(RegexPattern, BytesGroupsAndCase) {
  // Used for the ignore-case cases only; the others pass nullptr.
  const TVXHFoldTable fold = MakeFoldTable(tkAsIs);
  const struct {
    const char* expression;
    QByteArray data;
    bool ignoreCase;
    int position, length;
  } cases[] = {
      {"PK\\x03\\x04.{4}", QByteArray("xxPK\x03\x04\n\0\r\xFFyy", 12), false, 2, 8},  // "." takes every byte
      {"\\x00+", QByteArray("ab\0\0\0c", 6), false, 2, 3},                              // zero bytes
      {"[\\x80-\\xFF]{2}", QByteArray("a\x7F\x80\x81"), false, 2, 2},                  // above 7Fh
      {"hallo", QByteArray("HALLO hallo"), false, 6, 5},
      {"hallo", QByteArray("HALLO hallo"), true, 0, 5},
      {"HALLO", QByteArray("xhallo"), true, 1, 5},
      {"\xC4rger", QByteArray("\xE4rger"), true, 0, 5},                                // Ä and ä in ANSI
      {"\x8A", QByteArray("a\x9A"), true, 1, 1},                                        // Š and š, beyond Latin-1
      {"[a-c]+", QByteArray("xxABCa"), true, 2, 4},
      {"(\\d+)-(\\d+)", QByteArray("Nr. 12-345"), false, 4, 6},
      {"a*", QByteArray("bbaa"), false, 2, 2},                                          // empty matches skipped
      {"^b", QByteArray("ab\nb"), false, -1, 0},                                        // one subject, no lines
  };
  for (const auto& c : cases) {
    // The expression is handed over as bytes, so escapes and bytes above 7Fh reach the engine as
    // single bytes.
    const TVXHSearchPattern p = TVXHSearchPattern::FromRegex(QByteArray(c.expression), c.ignoreCase ? &fold : nullptr);
    const TVXHMatch m = NextOf(p, c.data, 0);
    EXPECT_EQ(m.Position, c.position) << c.expression;
    // A match's length is checked only when a match is expected.
    if (c.position >= 0) {
      EXPECT_EQ(m.Length, c.length) << c.expression;
    }
  }
  const QByteArray data("Nr. 12-345");
  // The group (x)? does not take part in "12-345".
  const TVXHSearchPattern p = TVXHSearchPattern::FromRegex("(\\d+)-(x)?(\\d+)", nullptr);
  // Groups gives the whole match first and then each group in order; a group that did not take
  // part is {-1, 0}. Here: {4, 6}, then 12 at {4, 2}, nothing, then 345 at {7, 3}.
  ASSERT_EQ(p.GroupCount(), 3);
  EXPECT_EQ(p.Groups(U(data), Size(data), NextOf(p, data, 0)),
            (std::vector<TVXHMatch>{{4, 6}, {4, 2}, {-1, 0}, {7, 3}}));
}

TEST(RegexPattern, AnExpressionThatDoesNotCompileGivesTheReason) {
  // An open group, a reversed count range, a reversed character range and a repeat with nothing
  // before it.
  for (const char* bad : {"(ab", "a{2,1}", "[z-a]", "*"}) {
    try {
      TVXHSearchPattern::FromRegex(bad, nullptr);
      FAIL() << bad << " compiled";
    } catch (const EVXHexEditor& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Der reguläre Ausdruck ist ungültig (Zeichen "))) << bad;
      // The library's own reason follows.
      EXPECT_GT(e.Message().size(), 50) << e.Message().toStdString();
    }
  }
}

TEST(RegexPattern, ARunawayExpressionStopsWithAMessage) {
  // A mebibyte of 'a' with no 'b', so none of the expressions can match and their backtracking
  // grows without bound.
  const QByteArray data(1 << 20, 'a');
  for (const char* hostile : {"(a|aa)+b", "(a+a+)+b", "(.*a){12}b"}) {
    const TVXHSearchPattern p = TVXHSearchPattern::FromRegex(hostile, nullptr);
    TVXHMatch m;
    try {
      // The tests expect the engine to stop with RegexTooComplex rather than return a result.
      p.Next(U(data), Size(data), 0, m);
      FAIL() << hostile << " ran to its end";
    } catch (const EVXHexEditor& e) {
      EXPECT_EQ(e.Message(), VXHPatternStrings::RegexTooComplex) << hostile;
    }
  }
}

TEST(RegexPattern, BackwardsAndAll) {
  const QByteArray data("ab1 ab22 ab333 x");
  const TVXHSearchPattern p = TVXHSearchPattern::FromRegex("ab\\d+", nullptr);
  EXPECT_EQ(PreviousOf(p, data, Size(data)), (TVXHMatch{9, 5}));
  // The match at 9 does not start before 9, so the one at 4 comes back.
  EXPECT_EQ(PreviousOf(p, data, 9), (TVXHMatch{4, 4}));
  EXPECT_EQ(PreviousOf(p, data, 0).Position, -1);
  EXPECT_EQ(AllOf(p, data), (std::vector<TVXHMatch>{{0, 3}, {4, 4}, {9, 5}}));
}

// ------------------------------------------------------------------ find all

TEST(FindAll, CountsBeyondWhatItKeepsAndKeepsWhatItFoundWhenCancelled) {
  // Three chunks of 'x' with a Q at every multiple of 1000.
  QByteArray data(3 * TVXHSearchPattern::kChunk, 'x');
  for (int i = 0; i < data.size(); i += 1000) data[i] = 'Q';
  // The number of multiples of 1000 below the size, rounded up. Example: for 2500 bytes, (2500 +
  // 999) / 1000 = 3, for Q at 0, 1000 and 2000.
  const int64_t total = (data.size() + 999) / 1000;
  // The same expectations hold for a plain byte pattern, a hex pattern with a wildcard and an
  // expression.
  for (const TVXHSearchPattern& p : {TVXHSearchPattern::FromBytes("Q", nullptr),
                                     TVXHSearchPattern::FromHex(ParseHexPattern("51 ?8", false), nullptr),
                                     TVXHSearchPattern::FromRegex("Q", nullptr)}) {
    std::vector<TVXHMatch> out;
    int64_t count = 0;
    // "51 ?8" is Q followed by x (78h), which every Q is.
    EXPECT_EQ(p.All(U(data), Size(data), 0, out, {}, 10, &count), ssFound);
    EXPECT_EQ(count, total);
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(out[9].Position, 9000);

    // Cancelled after the first chunk: what the first chunk held stays.
    out.clear();
    int calls = 0;
    // ++calls < 1 is false on the first call, so the callback stops the search at once; the test
    // expects that call after the first chunk.
    const TVXHSearchStatus s = p.All(U(data), Size(data), 0, out, [&](int64_t, int64_t) { return ++calls < 1; },
                                     -1, &count);
    EXPECT_EQ(s, ssCancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(int64_t(out.size()), count);
    // The Q positions in the first chunk, rounded up as for total.
    EXPECT_EQ(count, (TVXHSearchPattern::kChunk + 999) / 1000);
  }
}

// ------------------------------------------------------------------ replacements

TEST(Replacement, WildcardsKeepTheFoundBytesAndTemplatesInsertGroups) {
  const QByteArray data = QByteArray::fromHex("12 34 56");
  const std::vector<TVXHMatch> whole{{0, 3}};
  EXPECT_EQ(Hex(TVXHReplacement::FromHex(ParseHexPattern("?? 0? ?F", false)).Apply(U(data), whole)), "12 04 5F");
  try {
    // The match is three bytes but the replacement two, so a wildcard replacement throws
    // WildcardLength.
    TVXHReplacement::FromHex(ParseHexPattern("?? 00", false)).Apply(U(data), whole);
    FAIL() << "a wildcard replacement of another length was applied";
  } catch (const EVXHexEditor& e) {
    EXPECT_EQ(e.Message(), VXHPatternStrings::WildcardLength);
  }

  const QByteArray text("Nr. 12-345");
  const TVXHSearchPattern p = TVXHSearchPattern::FromRegex("(\\d+)-(\\d+)", nullptr);
  // {4, 6}, {4, 2} and {7, 3}: the whole match and its two groups.
  const std::vector<TVXHMatch> groups = p.Groups(U(text), Size(text), NextOf(p, text, 0));
  const struct {
    const char* tmpl;
    const char* result;
  } cases[] = {{"$2-$1", "345-12"}, {"[$0]", "[12-345]"}, {"$$1", "$1"}, {"$", "$"}, {"a$", "a$"}, {"", ""}};
  // $n inserts group n and $0 the whole match, $$ writes one dollar sign, and a dollar with
  // nothing after it stays as it is.
  for (const auto& c : cases)
    EXPECT_EQ(TVXHReplacement::FromTemplate(c.tmpl, p.GroupCount(), tkAsIs).Apply(U(text), groups),
              QByteArray(c.result))
        << c.tmpl;
  try {
    // The expression has two groups, so $3 is refused when the template is built, before any
    // Apply.
    TVXHReplacement::FromTemplate("$3", p.GroupCount(), tkAsIs);
    FAIL() << "a missing group was accepted";
  } catch (const EVXHexEditor& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Die Gruppe $3 gibt es im Suchmuster nicht."));
  }
  // The text between the groups is written in the document's character set.
  EXPECT_EQ(TVXHReplacement::FromTemplate("\xC4$1", 2, tkDos8).Apply(U(text), groups), QByteArray("\x8E" "12"));
}

}  // namespace
