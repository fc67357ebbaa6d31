/*
 * Compiles a byte-wise regular expression with PCRE2 and matches it under fixed limits. The
 * constructor optionally builds character tables from the fold table, compiles the expression and
 * JIT-compiles it where possible. It then creates one match context holding the limits and one
 * match-data block, which every Match call reuses. Match sets the start limit for each call,
 * copies the offsets into Groups, and maps the library's codes to rrFound, rrNotFound or rrLimit,
 * raising on any other code.
 */
#include "hexeditor/VXHRegex.h"

// Must be defined before pcre2.h is included, so that the unsuffixed names refer to the 8-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

#include "hexeditor/VXHExceptions.h"
#include "platform/SysUtils.h"

namespace {
// Per call: enough for any honest search over one chunk of start positions, and reached
// within milliseconds by a pattern that backtracks exponentially.
constexpr uint32_t kMatchLimit = 10'000'000;
// The heap limit is given in KiB, so this is 256 MiB; the JIT stack may grow to 16 MiB.
constexpr uint32_t kHeapLimitKiB = 256 * 1024;
constexpr size_t kJitStackMax = 16u << 20;

// The layout of PCRE2's character tables: lower-case map, case flip map, then the class
// bitmaps and character types, which stay as the library made them.
constexpr size_t kLowerOffset = 0, kFlipOffset = 256, kTablesLength = 1088;

QString ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return QString::number(code);
  return QString::fromLatin1(reinterpret_cast<const char*>(buffer));
}
}  // namespace

// Tables lives here because the compiled code goes on using the tables it was compiled with.
struct TVXHRegex::TImpl {
  pcre2_code* Code = nullptr;
  pcre2_match_context* Context = nullptr;
  pcre2_jit_stack* Stack = nullptr;
  pcre2_match_data* MatchData = nullptr;
  std::vector<uint8_t> Tables;
  int Groups = 0;

  ~TImpl() {
    if (MatchData) pcre2_match_data_free(MatchData);
    if (Context) pcre2_match_context_free(Context);
    if (Stack) pcre2_jit_stack_free(Stack);
    if (Code) pcre2_code_free(Code);
  }
};

TVXHRegex::TVXHRegex(const QByteArray& Expression, const TVXHFoldTable* Fold) : F(std::make_unique<TImpl>()) {
  pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
  // PCRE2_USE_OFFSET_LIMIT is needed for the pcre2_set_offset_limit call in Match. PCRE2_NEVER_UTF
  // and PCRE2_NEVER_UCP stop the expression from switching itself to UTF.
  uint32_t options = PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_USE_OFFSET_LIMIT;
  if (Fold) {
    options |= PCRE2_CASELESS;
    const uint8_t* made = pcre2_maketables(nullptr);
    uint32_t length = 0;
    pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &length);
    // The tables are replaced only when the library's table length is the one the offsets assume;
    // otherwise the search is caseless with the library's own tables.
    if (made && length == kTablesLength) {
      F->Tables.assign(made, made + kTablesLength);
      // Case is the fold table's: a byte's other case is the one byte that folds with it.
      for (int b = 0; b < 256; ++b) {
        F->Tables[kLowerOffset + b] = (*Fold)[b];
        F->Tables[kFlipOffset + b] = static_cast<uint8_t>(b);
      }
      // Example: a fold of 'A' to 'a' sets flip['A'] to 'a' and flip['a'] to 'A'. When several
      // bytes fold to the same byte, the last of them ends up in that byte's flip entry.
      for (int b = 0; b < 256; ++b) {
        const uint8_t lower = (*Fold)[b];
        if (lower == b) continue;
        F->Tables[kFlipOffset + b] = lower;
        if ((*Fold)[lower] == lower) F->Tables[kFlipOffset + lower] = static_cast<uint8_t>(b);
      }
      pcre2_set_character_tables(cc, F->Tables.data());
    }
    // The tables were copied into Tables, so the library's block can be freed.
    if (made) pcre2_maketables_free(nullptr, made);
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  F->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Expression.constData()), size_t(Expression.size()), options,
                          &error, &offset, cc);
  pcre2_compile_context_free(cc);
  if (!F->Code)
    throw EVXHexEditor(Format(QStringLiteral("Der reguläre Ausdruck ist ungültig (Zeichen %d): %s"),
                              {int(offset) + 1, ErrorText(error)}));
  uint32_t groups = 0;
  pcre2_pattern_info(F->Code, PCRE2_INFO_CAPTURECOUNT, &groups);
  F->Groups = int(groups);
  // Without JIT (an unsupported processor) the interpreter runs under the same limits.
  if (pcre2_jit_compile(F->Code, PCRE2_JIT_COMPLETE) == 0) F->Stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
  F->Context = pcre2_match_context_create(nullptr);
  if (F->Stack) pcre2_jit_stack_assign(F->Context, nullptr, F->Stack);
  pcre2_set_match_limit(F->Context, kMatchLimit);
  pcre2_set_heap_limit(F->Context, kHeapLimitKiB);
  // Sized from the pattern, so the offsets hold GroupCount() + 1 pairs.
  F->MatchData = pcre2_match_data_create_from_pattern(F->Code, nullptr);
  if (!F->MatchData) throw EOutOfMemory(QStringLiteral("Zu wenig Arbeitsspeicher"));
}

TVXHRegex::~TVXHRegex() = default;

int TVXHRegex::GroupCount() const { return F->Groups; }

TVXHRegexResult TVXHRegex::Match(const uint8_t* Data, size_t Size, size_t Start, size_t LastStart,
                                 std::vector<int64_t>& Groups) const {
  // A Start past the data or past LastStart returns rrNotFound without calling the library.
  if (Start > Size || Start > LastStart) return rrNotFound;
  pcre2_match_data* md = F->MatchData;
  pcre2_set_offset_limit(F->Context, LastStart);
  static const uint8_t empty = 0;
  // A null Data is replaced by a one-byte dummy, for a zero Size. PCRE2_NOTEMPTY rejects empty
  // matches, so every match found is at least one byte long.
  const int rc = pcre2_match(F->Code, Data ? Data : &empty, Size, Start, PCRE2_NOTEMPTY, md, F->Context);
  TVXHRegexResult result = rrFound;
  if (rc >= 0) {
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(md);
    const int pairs = F->Groups + 1;
    Groups.assign(size_t(2 * pairs), -1);
    // A return of 0 means the offsets had too few pairs; every pair is then read. Pairs that are
    // not set stay at -1.
    const int set = rc == 0 ? int(pcre2_get_ovector_count(md)) : rc;
    for (int i = 0; i < pairs && i < set; ++i) {
      if (v[2 * i] == PCRE2_UNSET) continue;
      Groups[2 * i] = int64_t(v[2 * i]);
      Groups[2 * i + 1] = int64_t(v[2 * i + 1]);
    }
  } else if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) {
    result = rrNotFound;
  } else if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
             rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY) {
    result = rrLimit;
  } else {
    throw EVXHexEditor(Format(QStringLiteral("Fehler bei der Suche mit dem regulären Ausdruck: %s"), {ErrorText(rc)}));
  }
  return result;
}
