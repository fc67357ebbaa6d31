// What users type as search patterns: hex text with wildcards, regular expressions and
// replacement templates, each run over a small document made from the same input.
// Input: a knob byte, then pattern, template and document separated by NUL bytes.
#include "FuzzSupport.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditor/VXHPattern.h"

namespace {

// Matches must come in order without overlap: each starts at or after the previous end, is at
// least one byte long and ends inside the document. A negative fixed length skips the length
// check.
void CheckMatches(const std::vector<TVXHMatch>& all, int size, int fixed) {
  int end = 0;
  for (const TVXHMatch& m : all) {
    if (m.Position < end || m.Length < 1 || int64_t(m.Position) + m.Length > size) FuzzFinding("find-all match out of order or range");
    if (fixed >= 0 && m.Length != fixed) FuzzFinding("match of the wrong length");
    end = m.Position + m.Length;
  }
}

void Exercise(const TVXHSearchPattern& p, const QByteArray& doc, const QByteArray& tmpl, uint8_t knob) {
  const auto* data = reinterpret_cast<const uint8_t*>(doc.constData());
  const int size = int(doc.size());
  TVXHMatch first;
  // The start lies anywhere from 0 to the document's end inclusive; for example, knob 23 on 10
  // bytes gives 23 % 11 = 1.
  const int from = size ? knob % (size + 1) : 0;
  if (p.Next(data, size, from, first) == ssFound) {
    if (first.Position < from || first.Length < 1 || int64_t(first.Position) + first.Length > size)
      FuzzFinding("next match out of range");
    const std::vector<TVXHMatch> groups = p.Groups(data, size, first);
    // Group 0 must equal the whole match; groups with a negative position are left out of the
    // range check.
    if (groups.empty() || !(groups[0] == first)) FuzzFinding("group 0 is not the match");
    for (const TVXHMatch& g : groups)
      if (g.Position >= 0 && (g.Length < 0 || int64_t(g.Position) + g.Length > size)) FuzzFinding("group out of range");
    try {
      const TVXHReplacement r = TVXHReplacement::FromTemplate(tmpl, p.GroupCount(), TVXHTranslationKind(knob % 6));
      r.Apply(data, groups);
    } catch (const EVXHexEditor&) {
    }
    try {
      // The template read again as a hex pattern; when it holds wildcards, the output must be
      // exactly as long as the match.
      const TVXHReplacement r = TVXHReplacement::FromHex(ParseHexPattern(QString::fromLatin1(tmpl), knob & 2));
      const QByteArray out = r.Apply(data, groups);
      if (r.HasWildcards() && out.size() != first.Length) FuzzFinding("wildcard replacement changed the length");
    } catch (const EVXHexEditor&) {
    }
  }
  TVXHMatch last;
  // Searching backwards with the mirrored limit size - from, a found match must start before that
  // limit.
  if (p.Previous(data, size, size - from, last) == ssFound && last.Position >= size - from)
    FuzzFinding("previous match not before the limit");
  std::vector<TVXHMatch> all;
  int64_t count = 0;
  // Find-all keeps at most 64 matches but counts them all, so the number stored must equal the
  // smaller of the count and 64.
  p.All(data, size, 0, all, {}, 64, &count);
  if (int64_t(all.size()) != std::min<int64_t>(count, 64)) FuzzFinding("stored matches and count disagree");
  CheckMatches(all, size, p.FixedLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  const uint8_t knob = Data[0];
  // Missing parts read as empty through value(), so input without NUL bytes gives an empty
  // template and document.
  const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1)).split('\0');
  const QByteArray pattern = parts.value(0), tmpl = parts.value(1), doc = parts.value(2);
  const TVXHFoldTable fold = MakeFoldTable(TVXHTranslationKind(knob % 6));
  // Bit 0 of the knob decides whether both searches use the fold table for translation kind knob %
  // 6.
  const TVXHFoldTable* f = (knob & 1) ? &fold : nullptr;

  // Hex text with wildcards: pairs become bytes, "?" opens a half-byte.
  const QString text = QString::fromLatin1(pattern);
  const TVXHHexPattern hex = ParseHexPattern(text, knob & 2);
  // Each byte needs its own mask byte, and two characters make at most one byte, so 5 characters
  // give at most 2 bytes.
  if (hex.Bytes.size() != hex.Mask.size() || hex.Bytes.size() > text.size() / 2) FuzzFinding("hex pattern size");
  for (qsizetype i = 0; i < hex.Bytes.size(); ++i)
    if (uint8_t(hex.Bytes[i]) & ~uint8_t(hex.Mask[i])) FuzzFinding("hex pattern byte outside its mask");
  // A valid hex pattern without a question mark must come out with no wildcards.
  if (IsHexPattern(text) && text.contains(u'?') == false && hex.HasWildcards()) FuzzFinding("wildcard without ?");
  try {
    if (!hex.Bytes.isEmpty()) Exercise(TVXHSearchPattern::FromHex(hex, f), doc, tmpl, knob);
  } catch (const EVXHexEditor&) {
  }
  // The same bytes as a regular expression.
  try {
    Exercise(TVXHSearchPattern::FromRegex(pattern, f), doc, tmpl, knob);
  } catch (const EVXHexEditor&) {
  }
  return 0;
}
