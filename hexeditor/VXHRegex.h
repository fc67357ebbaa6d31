// Regular expressions over a document's bytes. The one place that meets PCRE2: 8-bit code
// units without UTF, so a byte is a character and "\xHH" names a byte; "." matches every
// byte; JIT-compiled where the processor allows. A search runs under limits, so a pattern
// that backtracks without end stops with rrLimit instead of holding the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "hexeditor/VXHFind.h"

enum TVXHRegexResult : uint8_t { rrFound, rrNotFound, rrLimit };

class TVXHRegex {
public:
  // Compiles Expression, one byte a character. With Fold, a letter also matches the byte that
  // folds to the same value (the ignore-case rule of Find). Raises EVXHexEditor with the
  // library's reason when the expression does not compile.
  TVXHRegex(const QByteArray& Expression, const TVXHFoldTable* Fold);
  ~TVXHRegex();
  TVXHRegex(const TVXHRegex&) = delete;
  TVXHRegex& operator=(const TVXHRegex&) = delete;

  // Capturing groups, not counting the whole match.
  int GroupCount() const;
  // The leftmost non-empty match that starts at or after Start and at or before LastStart,
  // in the Size bytes of Data (bytes outside the range still count for look-arounds and
  // for where a match may end). Groups gets begin and end of the match and of each group
  // (2 x (GroupCount() + 1) values, -1 for a group that took no part).
  TVXHRegexResult Match(const uint8_t* Data, size_t Size, size_t Start, size_t LastStart,
                        std::vector<int64_t>& Groups) const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};
