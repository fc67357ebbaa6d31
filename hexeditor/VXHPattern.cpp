/*
 * Builds search and replace patterns from plain bytes, from hex text with "?" wildcards or from a
 * regular expression, and runs them over a byte buffer. ParseHexPattern turns text into Bytes and
 * Mask pairs, and TVXHSearchPattern::FromBytes, FromHex or FromRegex picks one of three
 * representations. Next, Previous and All split the range of start positions into chunks, call
 * FirstIn once or more per chunk, and call the progress callback between chunks. FirstIn
 * dispatches to the compiled regex, to FastFind for exact bytes, or to MaskedFirst for masked
 * bytes, which runs over a folded copy when case folding is on. TVXHReplacement holds fixed bytes,
 * masked bytes or a template of literals and group references, and Apply fills them from the
 * groups that Groups returns.
 */
#include "hexeditor/VXHPattern.h"

#include <algorithm>
#include <cstring>

#include "hexeditor/VXHExceptions.h"
#include "hexeditor/VXHRegex.h"
#include "hexeditor/VXHTranslation.h"
#include "platform/SysUtils.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VXHPatternStrings {
const QString OnlyWildcards = QStringLiteral("Ein Suchmuster nur aus Platzhaltern (\"?\") findet überall etwas und wird "
                                             "nicht gesucht. Geben Sie mindestens eine Hex-Ziffer an.");
const QString RegexTooComplex = QStringLiteral("Der reguläre Ausdruck ist zu aufwendig: die Suche wurde abgebrochen. "
                                               "Vereinfachen Sie den Ausdruck (zum Beispiel ohne verschachtelte "
                                               "Wiederholungen).");
const QString WildcardLength = QStringLiteral("Platzhalter im Ersetzungsmuster gehen nur, wenn der Treffer genauso "
                                              "lang ist wie das Ersetzungsmuster.");
const QString NoSuchGroup = QStringLiteral("Die Gruppe $%d gibt es im Suchmuster nicht.");
}  // namespace VXHPatternStrings

// ------------------------------------------------------------------ hex text with wildcards

namespace {
// Gives the value 0 to 15 of an ASCII hex digit and -1 for anything else; the callers handle "?"
// themselves.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}
}  // namespace

// True as soon as one mask byte leaves a nibble open; false for an empty pattern.
bool TVXHHexPattern::HasWildcards() const {
  for (char m : Mask)
    if (uint8_t(m) != 0xFF) return true;
  return false;
}

// True only when no mask byte fixes a single bit; FromHex relies on this to reject patterns that
// would match at every position.
bool TVXHHexPattern::AllWildcards() const {
  for (char m : Mask)
    if (m != 0) return false;
  return true;
}

TVXHHexPattern ParseHexPattern(const QString& Text, bool SwapNibbles) {
  TVXHHexPattern p;
  int first = -2;  // value of the pending first digit; -1 a wildcard, -2 none
  for (const QChar ch : Text) {
    const char16_t c = ch.unicode();
    const int v = c == u'?' ? -1 : HexValue(c);
    // Characters that are neither hex digits nor "?" are skipped without ending a pair, so "4 1"
    // reads as the one byte 0x41.
    if (v == -1 && c != u'?') continue;
    if (first == -2) {
      first = v;
      continue;
    }
    // Example: "4?" gives hi 4 and lo -1, so mask 0xF0 and value 0x40; with SwapNibbles the same
    // text gives mask 0x0F and value 0x04. Open nibbles are zero in the value, so (b & mask) ==
    // value can hold.
    int hi = first, lo = v;
    if (SwapNibbles) std::swap(hi, lo);
    const uint8_t mask = uint8_t((hi < 0 ? 0 : 0xF0) | (lo < 0 ? 0 : 0x0F));
    const uint8_t value = uint8_t(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    p.Bytes.append(char(value));
    p.Mask.append(char(mask));
    // A digit left pending when the loop ends is dropped, so an odd last digit adds no byte.
    first = -2;
  }
  return p;
}

// The trimmed bounds only decide whether the text is empty; the loop then checks every character
// of the whole text, including leading and trailing ones, against space, "?" and hex digits.
bool IsHexPattern(const QString& Text) {
  qsizetype first = 0, last = Text.size();
  while (first < last && Text[first].unicode() <= u' ') ++first;
  while (last > first && Text[last - 1].unicode() <= u' ') --last;
  if (first == last) return false;
  for (const QChar ch : Text) {
    const char16_t c = ch.unicode();
    if (c != u' ' && c != u'?' && HexValue(c) < 0) return false;
  }
  return true;
}

// ------------------------------------------------------------------ masked scan

namespace {

// The first start in [from, to] at which the masked pattern matches h; -1 when none. Every
// start tested must leave room for the whole pattern in h.
int64_t MaskedFirst(const uint8_t* h, size_t from, size_t to, const uint8_t* bytes, const uint8_t* mask, size_t m,
                    int a1, int a2) {
  // Tests all m bytes under their masks; each start the callers pass leaves m bytes of h behind
  // it.
  auto matchesAt = [&](size_t i) {
    for (size_t k = 0; k < m; ++k)
      if ((h[i + k] & mask[k]) != bytes[k]) return false;
    return true;
  };
  // i is shared by the vector loop and the scalar loop, so the scalar loop goes on where the
  // 32-start blocks stopped.
  size_t i = from;
#if defined(__SSE2__)
  // Two bytes of the pattern filter 32 starts a step; random data leaves few candidates.
  const __m128i m1 = _mm_set1_epi8(char(mask[a1])), v1 = _mm_set1_epi8(char(bytes[a1]));
  const __m128i m2 = _mm_set1_epi8(char(mask[a2])), v2 = _mm_set1_epi8(char(bytes[a2]));
  // A block covers starts i to i + 31, all within [from, to]. Its loads reach h + i + a + 31,
  // which is at most h + to + m - 1, a byte the caller keeps inside the buffer.
  for (; i + 31 <= to; i += 32) {
    const uint8_t* p1 = h + i + a1;
    const uint8_t* p2 = h + i + a2;
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + 16));
    const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2));
    const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + 16));
    // Byte k of e0 is 0xFF when both anchor bytes match for the start i + k; e1 does the same for
    // starts i + 16 to i + 31.
    const __m128i e0 = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(x0, m1), v1), _mm_cmpeq_epi8(_mm_and_si128(y0, m2), v2));
    const __m128i e1 = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(x1, m1), v1), _mm_cmpeq_epi8(_mm_and_si128(y1, m2), v2));
    // Bit b is set when start i + b passes both anchors; for example bits 0x20 leaves only the
    // candidate i + 5.
    uint32_t bits = uint32_t(_mm_movemask_epi8(e0)) | uint32_t(_mm_movemask_epi8(e1)) << 16;
    while (bits) {
      // Candidates are taken lowest bit first, so the first full match is the leftmost one;
      // clearing the lowest bit moves on to the next candidate.
      const unsigned b = unsigned(__builtin_ctz(bits));
      if (matchesAt(i + b)) return int64_t(i + b);
      bits &= bits - 1;
    }
  }
#endif
  // Handles the starts after the last whole block, and every start when SSE2 is not available.
  for (; i <= to; ++i)
    if (matchesAt(i)) return int64_t(i);
  return -1;
}

// Counts the given bits of a mask byte, which are 0, 4 or 8 for masks built by ParseHexPattern.
int PopCount(uint8_t m) { return __builtin_popcount(m); }

}  // namespace

// ------------------------------------------------------------------ search pattern

TVXHSearchPattern TVXHSearchPattern::FromBytes(const QByteArray& Bytes, const TVXHFoldTable* Fold) {
  // The pattern bytes are folded once here; the table is kept in the pattern so that FirstIn can
  // hand it to FastFind.
  TVXHSearchPattern p;
  p.FBytes = Bytes;
  if (Fold) {
    p.FFolded = true;
    p.FFold = *Fold;
    for (char& b : p.FBytes) b = char(p.FFold[uint8_t(b)]);
  }
  return p;
}

TVXHSearchPattern TVXHSearchPattern::FromHex(const TVXHHexPattern& Hex, const TVXHFoldTable* Fold) {
  if (Hex.AllWildcards()) throw EVXHexEditor(VXHPatternStrings::OnlyWildcards);
  // Without open nibbles FMask stays empty, and FirstIn takes the exact-bytes path.
  if (!Hex.HasWildcards()) return FromBytes(Hex.Bytes, Fold);
  TVXHSearchPattern p;
  p.FBytes = Hex.Bytes;
  p.FMask = Hex.Mask;
  if (Fold) {
    p.FFolded = true;
    p.FFold = *Fold;
    // Only bytes whose mask is 0xFF are folded; partly open bytes keep their value and are
    // compared with the folded data as they stand.
    for (qsizetype i = 0; i < p.FBytes.size(); ++i)
      if (uint8_t(p.FMask[i]) == 0xFF) p.FBytes[i] = char(p.FFold[uint8_t(p.FBytes[i])]);
  }
  // The first and the last of the most given bytes filter the candidates.
  const int m = int(p.FMask.size());
  // best is the most given bits of any byte. Example: masks {0x00, 0xF0, 0xFF, 0xFF} give best 8,
  // FAnchor1 2 and FAnchor2 3. Because an all-wildcard pattern was rejected, best is above 0 and
  // FAnchor1 ends at least at 0.
  int best = 0;
  for (int i = 0; i < m; ++i) best = std::max(best, PopCount(uint8_t(p.FMask[i])));
  p.FAnchor1 = -1;
  for (int i = 0; i < m; ++i)
    if (PopCount(uint8_t(p.FMask[i])) == best) {
      if (p.FAnchor1 < 0) p.FAnchor1 = i;
      p.FAnchor2 = i;
    }
  return p;
}

TVXHSearchPattern TVXHSearchPattern::FromRegex(const QByteArray& Expression, const TVXHFoldTable* Fold) {
  TVXHSearchPattern p;
  // The TVXHRegex constructor compiles the expression and raises on error. The shared pointer lets
  // copies of the pattern share one compiled expression, since TVXHRegex cannot be copied.
  p.FRegex = std::make_shared<TVXHRegex>(Expression, Fold);
  return p;
}

int TVXHSearchPattern::GroupCount() const { return FRegex ? FRegex->GroupCount() : 0; }

int64_t TVXHSearchPattern::FirstIn(const uint8_t* Data, int Size, int64_t Lo, int64_t Hi, int& Length) const {
  // Lo and Hi bound only the start of a match; the regex still sees all Size bytes. g[0] and g[1]
  // are the begin and end of the whole match.
  if (FRegex) {
    std::vector<int64_t> g;
    const TVXHRegexResult r = FRegex->Match(Data, size_t(Size), size_t(Lo), size_t(Hi), g);
    if (r == rrLimit) throw EVXHexEditor(VXHPatternStrings::RegexTooComplex);
    if (r != rrFound) return -1;
    Length = int(g[1] - g[0]);
    return g[0];
  }
  const int m = int(FBytes.size());
  Length = m;
  // Clips Hi so that every start leaves room for m bytes: Size 100 and m 4 give a last start of
  // 96.
  Hi = std::min<int64_t>(Hi, int64_t(Size) - m);
  if (m < 1 || Lo > Hi) return -1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(FBytes.constData());
  if (FMask.isEmpty())
    return FastFind(Data, Size, bytes, m, int(Lo), int(Hi + m - 1), FFolded ? &FFold : nullptr);
  const auto* mask = reinterpret_cast<const uint8_t*>(FMask.constData());
  // Without folding, the masked scan runs directly over Data.
  if (!FFolded) return MaskedFirst(Data, size_t(Lo), size_t(Hi), bytes, mask, size_t(m), FAnchor1, FAnchor2);
  // Folds only the bytes that matches starting in [Lo, Hi] can touch. FBuffer is reused and only
  // grows. Its offsets count from Lo, which is why Lo is added back to the result.
  const size_t len = size_t(Hi - Lo) + size_t(m);
  if (FBuffer.size() < len) FBuffer.resize(len);
  FoldBuffer(FFold, Data + Lo, FBuffer.data(), len);
  const int64_t r = MaskedFirst(FBuffer.data(), 0, size_t(Hi - Lo), bytes, mask, size_t(m), FAnchor1, FAnchor2);
  return r < 0 ? -1 : Lo + r;
}

TVXHSearchStatus TVXHSearchPattern::Next(const uint8_t* Data, int Size, int From, TVXHMatch& Match,
                                         const TVXHSearchProgress& Progress) const {
  // Example: From 0 and Size 10,000,000 give the chunks 0 to 4,194,303, then 4,194,304 to
  // 8,388,607, then 8,388,608 to 9,999,999. A negative From is treated as 0, and Progress is asked
  // only while starts remain.
  for (int64_t lo = std::max(0, From); lo < Size;) {
    const int64_t hi = std::min<int64_t>(lo + kChunk - 1, Size - 1);
    int length = 0;
    const int64_t found = FirstIn(Data, Size, lo, hi, length);
    if (found >= 0) {
      Match = {int(found), length};
      return ssFound;
    }
    lo = hi + 1;
    if (lo < Size && Progress && !Progress(lo, Size)) return ssCancelled;
  }
  return ssNotFound;
}

TVXHSearchStatus TVXHSearchPattern::Previous(const uint8_t* Data, int Size, int Before, TVXHMatch& Match,
                                             const TVXHSearchProgress& Progress) const {
  // Chunks from the back, small first: a match close before the caret is found at once.
  int64_t chunk = 64 << 10;
  // hi begins one before Before, clipped to the buffer; a match found here may end at or after
  // Before.
  for (int64_t hi = std::min(Before, Size) - 1LL; hi >= 0;) {
    const int64_t lo = std::max<int64_t>(0, hi - chunk + 1);
    int64_t last = -1;
    int lastLength = 0;
    // Repeats FirstIn from one past each hit to reach the last start in [lo, hi]. Overlaps count
    // here: "AA" in "AAA" yields 0 and then 1, so 1 is returned.
    for (int64_t p = lo; p <= hi;) {
      int length = 0;
      const int64_t found = FirstIn(Data, Size, p, hi, length);
      if (found < 0) break;
      last = found;
      lastLength = length;
      p = found + 1;
    }
    if (last >= 0) {
      Match = {int(last), lastLength};
      return ssFound;
    }
    hi = lo - 1;
    // Chunk sizes run 64 KiB, 128 KiB and so on, up to kChunk.
    chunk = std::min<int64_t>(chunk * 2, kChunk);
    // Progress gets how far the search has come back from Before, out of Before.
    if (hi >= 0 && Progress && !Progress(int64_t(Before) - hi, Before)) return ssCancelled;
  }
  return ssNotFound;
}

TVXHSearchStatus TVXHSearchPattern::All(const uint8_t* Data, int Size, int From, std::vector<TVXHMatch>& Out,
                                        const TVXHSearchProgress& Progress, int64_t StoreLimit,
                                        int64_t* Count) const {
  int64_t local = 0;
  int64_t& found = Count ? *Count : local;
  found = 0;
  // Stores at most StoreLimit matches, but counts every one, so Count can exceed Out's growth.
  auto add = [&](int position, int length) {
    if (StoreLimit < 0 || found < StoreLimit) Out.push_back({position, length});
    ++found;
  };
  std::vector<int> positions;
  for (int64_t p = std::max(0, From); p < Size;) {
    const int64_t hi = std::min<int64_t>(p + kChunk - 1, Size - 1);
    // The regex test comes first because a regex pattern also has an empty FMask.
    if (!FRegex && FMask.isEmpty()) {
      // Exact bytes: the whole chunk in one pass.
      const int m = int(FBytes.size());
      positions.clear();
      FindAllMatchesIn(Data, Size, reinterpret_cast<const uint8_t*>(FBytes.constData()), m, int(p), int(hi),
                       FFolded ? &FFold : nullptr, positions);
      for (int pos : positions) add(pos, m);
      // Starts the next chunk after the last match's end when that match runs past hi. Example: hi
      // 99, a last match at 98 and m 4 give p 102.
      p = positions.empty() ? hi + 1 : std::max<int64_t>(hi + 1, int64_t(positions.back()) + m);
    } else {
      for (;;) {
        int length = 0;
        const int64_t at = FirstIn(Data, Size, p, hi, length);
        if (at < 0) {
          p = std::max(p, hi + 1);
          break;
        }
        add(int(at), length);
        // Steps past the match's end, so the matches do not overlap; the floor of 1 always moves p
        // forward.
        p = at + std::max(length, 1);
        if (p > hi) break;
      }
    }
    if (p < Size && Progress && !Progress(p, Size)) return ssCancelled;
  }
  // Counts stored and unstored matches alike, so Found holds even when StoreLimit is 0.
  return found > 0 ? ssFound : ssNotFound;
}

std::vector<TVXHMatch> TVXHSearchPattern::Groups(const uint8_t* Data, int Size, const TVXHMatch& Match) const {
  if (!FRegex) return {Match};
  std::vector<int64_t> g;
  // Matches again with Start equal to LastStart, so the match can begin only at Match.Position;
  // when none begins there, the given match is returned alone.
  const TVXHRegexResult r =
      FRegex->Match(Data, size_t(Size), size_t(Match.Position), size_t(Match.Position), g);
  if (r == rrLimit) throw EVXHexEditor(VXHPatternStrings::RegexTooComplex);
  if (r != rrFound) return {Match};
  std::vector<TVXHMatch> out;
  for (size_t i = 0; i + 1 < g.size(); i += 2)
    out.push_back(g[i] < 0 ? TVXHMatch{} : TVXHMatch{int(g[i]), int(g[i + 1] - g[i])});
  return out;
}

// ------------------------------------------------------------------ replacement

TVXHReplacement TVXHReplacement::FromBytes(const QByteArray& Bytes) {
  TVXHReplacement r;
  r.FBytes = Bytes;
  return r;
}

TVXHReplacement TVXHReplacement::FromHex(const TVXHHexPattern& Hex) {
  TVXHReplacement r;
  r.FBytes = Hex.Bytes;
  // Keeps the mask only when a nibble is open; otherwise Apply returns FBytes as they are.
  if (Hex.HasWildcards()) r.FMask = Hex.Mask;
  return r;
}

TVXHReplacement TVXHReplacement::FromTemplate(const QByteArray& Text, int GroupCount,
                                              TVXHTranslationKind Translation) {
  TVXHReplacement r;
  QByteArray literal;
  // Translates the gathered literal in place and stores it as a part. It is called before each
  // group reference and at the end, so the parts keep the order of the text.
  auto flush = [&] {
    if (literal.isEmpty()) return;
    auto* b = reinterpret_cast<uint8_t*>(literal.data());
    TranslateToForeign(Translation, b, b, int(literal.size()));
    r.FParts.push_back({-1, literal});
    literal.clear();
  };
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    // A "$" at the end, or followed by anything other than "$" or a digit, stays literal. Only one
    // digit is read, so "$12" is group 1 followed by "2".
    if (c == '$' && i + 1 < Text.size()) {
      const char n = Text[i + 1];
      if (n == '$') {
        literal.append('$');
        ++i;
        continue;
      }
      if (n >= '0' && n <= '9') {
        const int group = n - '0';
        // "$0" always passes, because GroupCount is at least 0.
        if (group > GroupCount) throw EVXHexEditor(Format(VXHPatternStrings::NoSuchGroup, {group}));
        flush();
        r.FParts.push_back({group, {}});
        ++i;
        continue;
      }
    }
    literal.append(c);
  }
  flush();
  // A template that names no group is plain bytes.
  bool groups = false;
  for (const TPart& p : r.FParts) groups |= p.Group >= 0;
  // With no group reference the template collapses to plain bytes. FParts is then empty,
  // FixedLength gives the byte count, and the "$" from "$$" is among the translated bytes.
  if (!groups) {
    TVXHReplacement plain;
    for (const TPart& p : r.FParts) plain.FBytes += p.Literal;
    return plain;
  }
  return r;
}

QByteArray TVXHReplacement::Apply(const uint8_t* Data, const std::vector<TVXHMatch>& Groups) const {
  if (FParts.empty()) {
    if (FMask.isEmpty()) return FBytes;
    const TVXHMatch& m = Groups.at(0);
    // Groups.at(0) raises std::out_of_range when no groups are given.
    if (m.Length != FBytes.size()) throw EVXHexEditor(VXHPatternStrings::WildcardLength);
    QByteArray out = FBytes;
    for (qsizetype i = 0; i < out.size(); ++i) {
      const uint8_t mask = uint8_t(FMask[i]);
      // Example: mask 0xF0, FBytes 0x40 and a document byte 0x3C give 0x40 | 0x0C, which is 0x4C.
      out[i] = char((uint8_t(FBytes[i]) & mask) | (Data[m.Position + i] & ~mask));
    }
    return out;
  }
  QByteArray out;
  for (const TPart& p : FParts) {
    if (p.Group < 0) {
      out += p.Literal;
    } else if (size_t(p.Group) < Groups.size() && Groups[size_t(p.Group)].Position >= 0) {
      const TVXHMatch& g = Groups[size_t(p.Group)];
      out.append(reinterpret_cast<const char*>(Data + g.Position), g.Length);
    }
  }
  return out;
}
