// Search patterns beyond plain bytes: hex text with wildcards ("??" any byte, "?" any
// half-byte), regular expressions, and the replacement forms that go with them. Pure code
// over a byte buffer; the searches work through the buffer in chunks and report between
// them, so a caller can show progress and stop.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hexeditor/VXHFind.h"
#include "hexeditor/VXHTranslationKind.h"

class TVXHRegex;

struct TVXHMatch {
  int Position = -1;
  int Length = 0;
  bool operator==(const TVXHMatch& o) const { return Position == o.Position && Length == o.Length; }
};

// Called between chunks with the bytes covered so far and in all; false stops the search.
using TVXHSearchProgress = std::function<bool(int64_t Done, int64_t Total)>;

enum TVXHSearchStatus : uint8_t { ssFound, ssNotFound, ssCancelled };

// Hex text read as ConvertHexToBin reads it (pairs of digits, anything else skipped, an odd
// last digit dropped), with "?" counting as a digit whose value is open. A byte at i matches
// b when (b & Mask[i]) == Bytes[i].
struct TVXHHexPattern {
  QByteArray Bytes;
  QByteArray Mask;
  bool HasWildcards() const;
  bool AllWildcards() const;  // also true for no bytes at all
};
TVXHHexPattern ParseHexPattern(const QString& Text, bool SwapNibbles);
// IsHexString with "?" as one more hex character.
bool IsHexPattern(const QString& Text);

// What a search looks for: bytes (exact or with wildcards) or a regular expression.
class TVXHSearchPattern {
public:
  // Exact bytes. With Fold the document's bytes are folded before they are compared, and so
  // are Bytes.
  static TVXHSearchPattern FromBytes(const QByteArray& Bytes, const TVXHFoldTable* Fold);
  // Bytes with wildcards; raises EVXHexEditor when every byte is a wildcard. With Fold the
  // document's bytes are folded, and the pattern's fully given bytes too.
  static TVXHSearchPattern FromHex(const TVXHHexPattern& Hex, const TVXHFoldTable* Fold);
  // A regular expression, one byte a character; raises EVXHexEditor when it does not compile.
  static TVXHSearchPattern FromRegex(const QByteArray& Expression, const TVXHFoldTable* Fold);

  bool IsRegex() const { return static_cast<bool>(FRegex); }
  // The length of every match, -1 for a regular expression.
  int FixedLength() const { return FRegex ? -1 : int(FBytes.size()); }
  int GroupCount() const;

  // The leftmost match that begins at or after From. A regular expression that would run
  // without end raises EVXHexEditor (kRegexTooComplex).
  TVXHSearchStatus Next(const uint8_t* Data, int Size, int From, TVXHMatch& Match,
                        const TVXHSearchProgress& Progress = {}) const;
  // The match that begins last before Before (whatever its end).
  TVXHSearchStatus Previous(const uint8_t* Data, int Size, int Before, TVXHMatch& Match,
                            const TVXHSearchProgress& Progress = {}) const;
  // Matches from From on that do not overlap: the leftmost, then the leftmost beginning at
  // or after its end, and so on. The first StoreLimit of them (all when negative) are
  // appended to Out; Count (when given) gets how many there are. Out and Count keep what was
  // found when the search is cancelled or raises.
  TVXHSearchStatus All(const uint8_t* Data, int Size, int From, std::vector<TVXHMatch>& Out,
                       const TVXHSearchProgress& Progress = {}, int64_t StoreLimit = -1,
                       int64_t* Count = nullptr) const;
  // Group 0 (the match) and each group of the match at Match.Position; a group that took
  // no part has Position -1. Bytes patterns have group 0 only.
  std::vector<TVXHMatch> Groups(const uint8_t* Data, int Size, const TVXHMatch& Match) const;

  // Start positions a chunk covers between two reports.
  static constexpr int kChunk = 4 << 20;

private:
  // The first match beginning in [Lo, Hi], or -1; Length gets its length.
  int64_t FirstIn(const uint8_t* Data, int Size, int64_t Lo, int64_t Hi, int& Length) const;

  QByteArray FBytes, FMask;  // FMask empty: every byte given
  bool FFolded = false;
  TVXHFoldTable FFold{};
  int FAnchor1 = 0, FAnchor2 = 0;  // the two most given bytes, tested first
  std::shared_ptr<TVXHRegex> FRegex;
  mutable std::vector<uint8_t> FBuffer;  // a folded chunk
};

// What takes a match's place in a replace.
class TVXHReplacement {
public:
  // The same bytes for every match.
  static TVXHReplacement FromBytes(const QByteArray& Bytes);
  // Hex with wildcards: "??" and "?" keep the byte or half-byte of the match at that place.
  // Only for matches of the replacement's length (Apply raises otherwise).
  static TVXHReplacement FromHex(const TVXHHexPattern& Hex);
  // Text in which "$0" to "$9" stand for the match and its groups and "$$" for "$". The text
  // between them is translated into the document's character set. Raises EVXHexEditor for
  // a group the pattern does not have.
  static TVXHReplacement FromTemplate(const QByteArray& Text, int GroupCount, TVXHTranslationKind Translation);

  bool HasWildcards() const { return !FMask.isEmpty(); }
  int FixedLength() const { return FParts.empty() ? int(FBytes.size()) : -1; }
  // The bytes for a match whose groups (from TVXHSearchPattern::Groups) are given.
  QByteArray Apply(const uint8_t* Data, const std::vector<TVXHMatch>& Groups) const;

private:
  struct TPart {
    int Group = -1;  // -1: the literal bytes
    QByteArray Literal;
  };
  QByteArray FBytes, FMask;
  std::vector<TPart> FParts;  // a template; empty for bytes
};

// Messages of the pattern search, shared with the commands that report them.
namespace VXHPatternStrings {
extern const QString OnlyWildcards;
extern const QString RegexTooComplex;
extern const QString WildcardLength;
extern const QString NoSuchGroup;
}  // namespace VXHPatternStrings
