#include "hexeditor/VXHTextForms.h"

#include <algorithm>
#include <cstring>

#include "hexeditor/VXHexEditorStrings.h"
#include "platform/Clipboard.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kValuesPerLine = 16;
constexpr int kBase64Line = 76;
constexpr char kIndent[] = "    ";

const char* Digits(bool lower) { return lower ? "0123456789abcdef" : "0123456789ABCDEF"; }

// Writes into a block sized ahead for the longest text, through a raw pointer: the forms of
// a large selection are hundreds of megabytes. Values go in as whole 16-byte stores of which
// only the value's own length counts, so the block keeps that much room behind the text.
class TTextWriter {
public:
  static constexpr qsizetype kSlack = 16;
  explicit TTextWriter(qsizetype Capacity) : FText(GlobalAllocBlock(Capacity + kSlack)), FEnd(FText.data()) {}
  void Put(char c) { *FEnd++ = c; }
  void Put(const char* s, size_t n) {
    std::memcpy(FEnd, s, n);
    FEnd += n;
  }
  // Up to 16 characters from a table entry of 16.
  void PutEntry(const char (&entry)[16], size_t n) {
    std::memcpy(FEnd, entry, 16);
    FEnd += n;
  }
  template <size_t N>
  void Literal(const char (&s)[N]) { Put(s, N - 1); }
  void Number(qsizetype v) {
    const QByteArray digits = QByteArray::number(v);
    Put(digits.constData(), static_cast<size_t>(digits.size()));
  }
  // Room for n characters, to be filled by the caller.
  char* Take(size_t n) {
    char* p = FEnd;
    FEnd += n;
    return p;
  }
  // Takes back the last n characters.
  void Drop(int n) { FEnd -= n; }
  QByteArray Finish() {
    FText.truncate(FEnd - FText.constData());
    return std::move(FText);
  }

private:
  QByteArray FText;
  char* FEnd;
};

qsizetype Lines(qsizetype count) { return count / kValuesPerLine + 1; }

// The text of each byte value in one form, in entries of 16 characters.
struct TValueTable {
  char Text[256][16] = {};
  uint8_t Size[256] = {};
  void Set(int b, const QByteArray& text) {
    std::memcpy(Text[b], text.constData(), static_cast<size_t>(text.size()));
    Size[b] = static_cast<uint8_t>(text.size());
  }
};

// Each byte's two digits and a blank, the high nibble's digit first unless swapped.
TValueTable HexPairs(bool lower, bool swap) {
  const char* d = Digits(lower);
  TValueTable t;
  for (int b = 0; b < 256; ++b) {
    const char hi = d[b >> 4], lo = d[b & 15];
    const char text[3] = {swap ? lo : hi, swap ? hi : lo, ' '};
    t.Set(b, QByteArray(text, 3));
  }
  return t;
}

QByteArray HexText(const uint8_t* data, qsizetype count, const TVXHTextFormOptions& o, bool spaced) {
  const TValueTable hex = HexPairs(o.LowerCase, o.SwapNibbles);
  const size_t step = spaced ? 3 : 2;
  TTextWriter w(count * 3);
  for (qsizetype i = 0; i < count; ++i) w.PutEntry(hex.Text[data[i]], step);
  if (spaced && count > 0) w.Drop(1);
  return w.Finish();
}

// The values on one line, or 16 a line, indented, each line but the last ending in a comma.
void PutValues(TTextWriter& w, const TValueTable& t, const uint8_t* data, qsizetype count, bool multiLine) {
  if (!multiLine) {
    for (qsizetype i = 0; i < count; ++i) w.PutEntry(t.Text[data[i]], t.Size[data[i]]);
    w.Drop(2);  // the last ", "
    return;
  }
  for (qsizetype line = 0; line < count; line += kValuesPerLine) {
    const qsizetype end = std::min(count, line + kValuesPerLine);
    w.Literal(kIndent);
    for (qsizetype i = line; i < end; ++i) w.PutEntry(t.Text[data[i]], t.Size[data[i]]);
    w.Drop(end == count ? 2 : 1);  // ", " at the end of the last line, " " elsewhere
    w.Put('\n');
  }
}

// The lines of a C array that another line follows, 16 values each: a copy of the line's
// fixed characters, then two digits per value. Half the stores of value by value.
void PutFullCLines(TTextWriter& w, const char* d, const uint8_t* data, qsizetype lines) {
  constexpr int kLine = 4 + 6 * kValuesPerLine;  // "    " and "0xHH, " each, the last ", " as ",\n"
  char line[kLine];
  std::memcpy(line, kIndent, 4);
  for (int k = 0; k < kValuesPerLine; ++k) std::memcpy(line + 4 + 6 * k, "0x00, ", 6);
  line[kLine - 1] = '\n';
  char pairs[256][2];
  for (int b = 0; b < 256; ++b) {
    pairs[b][0] = d[b >> 4];
    pairs[b][1] = d[b & 15];
  }
  for (qsizetype l = 0; l < lines; ++l) {
    char* out = w.Take(kLine);
    std::memcpy(out, line, kLine);
    const uint8_t* p = data + l * kValuesPerLine;
    for (int k = 0; k < kValuesPerLine; ++k) std::memcpy(out + 6 + 6 * k, pairs[p[k]], 2);
  }
}

QByteArray CArray(const uint8_t* data, qsizetype count, const TVXHTextFormOptions& o) {
  TValueTable t;
  const char* d = Digits(o.LowerCase);
  for (int b = 0; b < 256; ++b) {
    const char text[6] = {'0', 'x', d[b >> 4], d[b & 15], ',', ' '};
    t.Set(b, QByteArray(text, 6));
  }
  TTextWriter w(64 + 6 * count + 6 * Lines(count));
  w.Literal("const unsigned char data[");
  w.Number(count);
  w.Literal("] = {\n");
  if (count > 0) {
    const qsizetype full = (count - 1) / kValuesPerLine;
    PutFullCLines(w, d, data, full);
    PutValues(w, t, data + full * kValuesPerLine, count - full * kValuesPerLine, true);
  }
  w.Literal("};");
  return w.Finish();
}

QByteArray JavaArray(const uint8_t* data, qsizetype count, const TVXHTextFormOptions& o) {
  TValueTable t;
  const char* d = Digits(o.LowerCase);
  for (int b = 0; b < 256; ++b)
    t.Set(b, (b >= 0x80 ? QByteArrayLiteral("(byte) 0x") : QByteArrayLiteral("0x")) + d[b >> 4] + d[b & 15] + ", ");
  TTextWriter w(32 + 13 * count + 6 * Lines(count));
  if (count == 0) {
    w.Literal("byte[] data = {};");
  } else if (count <= kValuesPerLine) {
    w.Literal("byte[] data = { ");
    PutValues(w, t, data, count, false);
    w.Literal(" };");
  } else {
    w.Literal("byte[] data = {\n");
    PutValues(w, t, data, count, true);
    w.Literal("};");
  }
  return w.Finish();
}

QByteArray JsonArray(const uint8_t* data, qsizetype count) {
  TValueTable t;
  for (int b = 0; b < 256; ++b) t.Set(b, QByteArray::number(b) + ", ");
  TTextWriter w(8 + 5 * count + 6 * Lines(count));
  if (count == 0) {
    w.Literal("[]");
  } else if (count <= kValuesPerLine) {
    w.Put('[');
    PutValues(w, t, data, count, false);
    w.Put(']');
  } else {
    w.Literal("[\n");
    PutValues(w, t, data, count, true);
    w.Put(']');
  }
  return w.Finish();
}

QByteArray PythonBytes(const uint8_t* data, qsizetype count, const TVXHTextFormOptions& o) {
  const char* d = Digits(o.LowerCase);
  TTextWriter w(3 + 4 * count);
  w.Literal("b\"");
  for (qsizetype i = 0; i < count; ++i) {
    const uint8_t b = data[i];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      w.Put(static_cast<char>(b));
    } else {
      const char e[4] = {'\\', 'x', d[b >> 4], d[b & 15]};
      w.Put(e, 4);
    }
  }
  w.Put('"');
  return w.Finish();
}

// Qt's encoder, in pieces of whole lines so that the line breaks go in while the piece is
// still in the cache.
QByteArray Base64(const uint8_t* data, qsizetype count) {
  constexpr qsizetype kLineBytes = kBase64Line / 4 * 3;  // 57
  constexpr qsizetype kPiece = kLineBytes * 4096;
  const qsizetype chars = (count + 2) / 3 * 4;
  TTextWriter w(chars + chars / kBase64Line + 1);
  for (qsizetype at = 0; at < count; at += kPiece) {
    const qsizetype n = std::min(kPiece, count - at);
    const QByteArray piece =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + at), n).toBase64(QByteArray::Base64Encoding);
    for (qsizetype k = 0; k < piece.size(); k += kBase64Line) {
      if (at > 0 || k > 0) w.Put('\n');
      w.Put(piece.constData() + k, static_cast<size_t>(std::min<qsizetype>(kBase64Line, piece.size() - k)));
    }
  }
  return w.Finish();
}

QByteArray HexDump(const uint8_t* data, qsizetype count, const TVXHTextFormOptions& o) {
  const TVXHDumpLayout& l = o.Dump;
  const int perRow = std::max(1, l.BytesPerRow);
  const int perColumn = std::max(1, l.BytesPerColumn);
  const int unit = std::max(1, l.CharUnit);
  const TValueTable hex = HexPairs(o.LowerCase, o.SwapNibbles);
  const qsizetype first = o.Start, end = o.Start + count;
  QByteArray text;
  QString chars;
  for (qsizetype row = first - first % perRow; row < end; row += perRow) {
    QByteArray line = l.OffsetText ? l.OffsetText(static_cast<uint32_t>(row)).toUtf8()
                                   : QByteArray::number(static_cast<qulonglong>(row), 16).rightJustified(8, '0');
    line += "  ";
    chars.clear();
    for (int k = 0; k < perRow; ++k) {
      const qsizetype pos = row + k;
      const bool inside = pos >= first && pos < end;
      if (k > 0 && k % perColumn == 0) line += ' ';
      if (inside) line.append(hex.Text[data[pos - first]], 2);
      else line += "  ";
      if (k % unit != 0) continue;
      if (!inside) chars += u' ';
      else if (l.CharAt) chars += QChar(l.CharAt(static_cast<int>(pos)));
      else chars += data[pos - first] >= 0x20 && data[pos - first] < 0x7F ? QChar(data[pos - first]) : QChar(u'.');
    }
    line += "  ";
    line += chars.toUtf8();
    while (line.endsWith(' ')) line.chop(1);
    if (!text.isEmpty()) text += '\n';
    text += line;
  }
  return text;
}

// ---------------------------------------------------------------- reading

enum : uint8_t {
  kHex = 1,      // 0-9 a-f A-F
  kWord = 2,     // letters, digits and "_": the characters of a name or a number
  kBlank = 4,    // passed over
  kBreak = 8,    // CR, LF
};

struct TCharClasses {
  uint8_t c[128] = {};
  constexpr TCharClasses() {
    for (int ch = '0'; ch <= '9'; ++ch) c[ch] = kHex | kWord;
    for (int ch = 'a'; ch <= 'z'; ++ch) c[ch] = ch <= 'f' ? kHex | kWord : kWord;
    for (int ch = 'A'; ch <= 'Z'; ++ch) c[ch] = ch <= 'F' ? kHex | kWord : kWord;
    c[int('_')] = kWord;
    for (char ch : {' ', '\t', '\v', '\f', ',', ';', '{', '}', '[', ']', ')', ':', '-'}) c[int(ch)] = kBlank;
    c[int('\r')] = kBreak;
    c[int('\n')] = kBreak;
  }
};
constexpr TCharClasses kClasses;

template <typename C>
inline uint8_t ClassOf(C ch) { return ch < 128 ? kClasses.c[ch] : 0; }

// Digit values of the ASCII characters, -1 for all but hex digits.
struct TDigitValues {
  int8_t v[128] = {};
  constexpr TDigitValues() {
    for (int ch = 0; ch < 128; ++ch) v[ch] = -1;
    for (int ch = '0'; ch <= '9'; ++ch) v[ch] = static_cast<int8_t>(ch - '0');
    for (int ch = 'a'; ch <= 'f'; ++ch) v[ch] = static_cast<int8_t>(ch - 'a' + 10);
    for (int ch = 'A'; ch <= 'F'; ++ch) v[ch] = static_cast<int8_t>(ch - 'A' + 10);
  }
};
constexpr TDigitValues kDigits;

inline int HexValue(unsigned ch) { return ch < 128 ? kDigits.v[ch] : -1; }

// Position, line and column (all from 1) of the character at Index, counting characters
// rather than UTF-16 units or UTF-8 bytes, and the character itself as a message shows it.
struct TPlace {
  qsizetype Position = 1, Line = 1, Column = 1;
  QString Shown;
};

inline unsigned UnitAt(QStringView text, qsizetype i) { return text[i].unicode(); }
inline unsigned UnitAt(QByteArrayView text, qsizetype i) { return static_cast<uint8_t>(text[i]); }

// Counts the characters before Index; Starts(i) tells whether unit i begins a character.
template <typename View, typename F>
TPlace CountPlace(View text, qsizetype index, F&& Starts) {
  TPlace p;
  for (qsizetype i = 0; i < index; ++i) {
    if (!Starts(i)) continue;
    const unsigned ch = UnitAt(text, i);
    ++p.Position;
    if (ch == '\n' || (ch == '\r' && (i + 1 >= text.size() || UnitAt(text, i + 1) != '\n'))) {
      ++p.Line;
      p.Column = 1;
    } else if (ch != '\r') {
      ++p.Column;
    }
  }
  return p;
}

// Control and invisible characters by their number, the others as themselves.
QString Shown(char32_t code) {
  const QChar::Category cat = QChar::category(code);
  if (code < 0x20 || cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Other_Surrogate ||
      cat == QChar::Other_NotAssigned || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
    return QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
  return QString::fromUcs4(&code, 1);
}

TPlace PlaceOf(QStringView text, qsizetype index) {
  TPlace p = CountPlace(text, index, [&](qsizetype i) {
    return !(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate());
  });
  char32_t code = text[index].unicode();
  if (QChar::isHighSurrogate(code) && index + 1 < text.size() && text[index + 1].isLowSurrogate())
    code = QChar::surrogateToUcs4(text[index].unicode(), text[index + 1].unicode());
  p.Shown = Shown(code);
  return p;
}

TPlace PlaceOf(QByteArrayView text, qsizetype index) {
  const auto* u = reinterpret_cast<const uint8_t*>(text.data());
  TPlace p = CountPlace(text, index, [&](qsizetype i) { return (u[i] & 0xC0) != 0x80; });
  // The whole sequence that starts here; broken UTF-8 shows as the replacement character.
  qsizetype len = 1;
  while (index + len < text.size() && len < 4 && (u[index + len] & 0xC0) == 0x80) ++len;
  const QString s = QString::fromUtf8(text.sliced(index, len));
  p.Shown = s.isEmpty() ? Shown(0xFFFD) : Shown(s.toUcs4().value(0, 0xFFFD));
  return p;
}

template <typename View>
TVXHTextReadResult Failure(View text, qsizetype index, const QString& message) {
  TVXHTextReadResult r;
  r.ErrorIndex = index;
  const TPlace p = PlaceOf(text, index);
  r.Message = Format(message, {p.Shown, qint64(p.Position), qint64(p.Line), qint64(p.Column)});
  return r;
}

template <typename View>
TVXHTextReadResult Unterminated(View text, qsizetype index) {
  TVXHTextReadResult r;
  r.ErrorIndex = index;
  const TPlace p = PlaceOf(text, index);
  r.Message = Format(VXHStrings::HexTextOpenString, {qint64(p.Position), qint64(p.Line), qint64(p.Column)});
  return r;
}

inline bool IsBreak(unsigned ch) { return ch == '\r' || ch == '\n'; }

// The hex reader's state over one text: UTF-16 units or UTF-8 bytes (C), as a view (View).
template <typename C, typename View>
class THexTextReader {
public:
  THexTextReader(View text, const C* units, bool swap) : T(text), S(units), N(text.size()), Swap(swap) {}

  TVXHTextReadResult Run() {
    // Every character gives a byte at most (plain digits half of one).
    Out = QByteArray(N, Qt::Uninitialized);
    O = reinterpret_cast<uint8_t*>(Out.data());
    SkipPromptLine();
    while (I < N) {
      PairsAndBlanks();
      if (I >= N) break;
      const C ch = S[I];
      const uint8_t cls = ClassOf(ch);
      if (cls & kBlank) {
        ++I;
      } else if (cls & kWord) {
        if (!Word()) return Error;
      } else if (cls & kBreak) {
        ++I;
        SkipPromptLine();
      } else if (!Other(ch)) {
        return Error;
      }
    }
    Out.truncate(O - reinterpret_cast<uint8_t*>(Out.data()));
    TVXHTextReadResult r;
    r.Ok = true;
    r.Bytes = std::move(Out);
    return r;
  }

private:
  bool Fail(qsizetype index, const QString& message) {
    Error = Failure(T, index, message);
    return false;
  }
  bool Bad(qsizetype index) { return Fail(index, VXHStrings::HexTextBadChar); }
  bool Odd(qsizetype index) { return Fail(index, VXHStrings::HexTextOddDigits); }

  // A Python prompt's input line (">>> " or "... " at the start of a line) is not data.
  void SkipPromptLine() {
    if (I + 3 > N) return;
    const C c = S[I];
    if ((c != '>' && c != '.') || S[I + 1] != c || S[I + 2] != c) return;
    while (I < N && !IsBreak(S[I])) ++I;
  }

  // The bulk of hex text: two digits and a blank, again and again. Starts where a run of
  // letters and digits would start, as every step of Run() ends before one.
  void PairsAndBlanks() {
    const C* p = S + I;
    const C* const last = S + N - 3;
    uint8_t* o = O;
    while (p <= last) {
      const C a = p[0], b = p[1], c = p[2];
      if ((a | b | c) >= 128) break;
      const int va = kDigits.v[a], vb = kDigits.v[b];
      if ((va | vb) < 0 || !(kClasses.c[c] & kBlank)) break;
      *o++ = static_cast<uint8_t>(Swap ? vb << 4 | va : va << 4 | vb);
      p += 3;
    }
    O = o;
    I = p - S;
  }

  // Digit pairs up to the end of a run, as xxd -p writes them; false (nothing written) when
  // the run is anything else.
  bool DigitRun() {
    const C* p = S + I;
    const C* const end = S + N;
    uint8_t* o = O;
    while (end - p >= 2) {
      const C a = p[0], b = p[1];
      if ((a | b) >= 128) break;
      const int va = kDigits.v[a], vb = kDigits.v[b];
      if ((va | vb) < 0) break;
      *o++ = static_cast<uint8_t>(Swap ? vb << 4 | va : va << 4 | vb);
      p += 2;
    }
    if (o == O || (p < end && (ClassOf(*p) & kWord))) return false;
    O = o;
    I = p - S;
    return true;
  }

  // A run of letters, digits and "_": hex digits, a 0x number, a b"" prefix, or a name.
  bool Word() {
    if (DigitRun()) return true;
    const qsizetype start = I;
    qsizetype end = I;
    uint8_t all = kHex;
    while (end < N) {
      const uint8_t cls = ClassOf(S[end]);
      if (!(cls & kWord)) break;
      all &= cls;
      ++end;
    }
    const qsizetype len = end - start;
    if (all & kHex) {
      if (len == 1 && (S[start] | 0x20) == 'b' && end < N && (S[end] == '"' || S[end] == '\'')) {
        I = end;
        return Literal();
      }
      return Odd(end - 1);  // an even run went through DigitRun()
    }
    if (len >= 2 && S[start] == '0' && (S[start + 1] | 0x20) == 'x') return Number(start + 2, end);
    // A name: a call such as bytes( or bytearray(, or the declaration before "=".
    qsizetype k = end;
    while (k < N && (S[k] == ' ' || S[k] == '\t')) ++k;
    if (k < N && S[k] == '(') {
      I = end;
      return true;
    }
    if (SkipDeclaration(start)) return true;
    for (qsizetype i = start; i < end; ++i)
      if (!(ClassOf(S[i]) & kHex)) return Bad(i);
    return Bad(start);
  }

  // The digits of a C number after its 0x: one digit is a byte of its own, more go in pairs.
  bool Number(qsizetype from, qsizetype end) {
    for (qsizetype i = from; i < end; ++i)
      if (!(ClassOf(S[i]) & kHex)) return Bad(i);
    const qsizetype len = end - from;
    if (len == 0) return Bad(from - 1);
    if (len == 1) {
      *O++ = static_cast<uint8_t>(HexValue(S[from]));
    } else {
      if (len % 2) return Odd(end - 1);
      for (qsizetype k = from; k < end; k += 2)
        *O++ = static_cast<uint8_t>(HexValue(S[k]) << 4 | HexValue(S[k + 1]));
    }
    I = end;
    return true;
  }

  // "const unsigned char data[3] =", "byte[] data =", "data =": names, blanks, brackets,
  // stars and a number up to a single "=" on the same line.
  bool SkipDeclaration(qsizetype start) {
    for (qsizetype k = start; k < N; ++k) {
      const C c = S[k];
      if (c == '=') {
        if (k + 1 < N && S[k + 1] == '=') return false;
        I = k + 1;
        return true;
      }
      if (!(ClassOf(c) & kWord) && c != ' ' && c != '\t' && c != '[' && c != ']' && c != '*') return false;
    }
    return false;
  }

  // "(byte)", "(unsigned char)", "(uint8_t)": a cast in front of a value.
  bool SkipCast() {
    qsizetype k = I + 1;
    bool name = false;
    while (k < N && (ClassOf(S[k]) & kWord || S[k] == ' ' || S[k] == '\t')) {
      if ((ClassOf(S[k]) & (kWord | kHex)) == kWord) name = true;
      ++k;
    }
    if (!name || k >= N || S[k] != ')') return false;
    I = k + 1;
    return true;
  }

  bool Other(C ch) {
    switch (ch) {
      case '(':
        if (!SkipCast()) ++I;
        return true;
      case '"':
      case '\'':
        return Literal();
      case '\\':
        if (I + 1 < N && (S[I + 1] | 0x20) == 'x') {
          const qsizetype from = I + 2;
          qsizetype end = from;
          while (end < N && end < from + 2 && HexValue(S[end]) >= 0) ++end;
          if (end == from) return Bad(from < N ? from : I + 1);
          *O++ = static_cast<uint8_t>(end - from == 1 ? HexValue(S[from]) : HexValue(S[from]) << 4 | HexValue(S[from + 1]));
          I = end;
          return true;
        }
        return Bad(I);
      case '#':
        while (I < N && !IsBreak(S[I])) ++I;
        return true;
      case '/':
        if (I + 1 < N && S[I + 1] == '/') {
          while (I < N && !IsBreak(S[I])) ++I;
          return true;
        }
        if (I + 1 < N && S[I + 1] == '*') {
          I += 2;
          while (I < N && !(S[I] == '*' && I + 1 < N && S[I + 1] == '/')) ++I;
          I = std::min(N, I + 2);
          return true;
        }
        return Bad(I);
      default:
        return Bad(I);
    }
  }

  // A quoted string of C, Java or Python: its characters and escapes are the bytes.
  bool Literal() {
    const qsizetype open = I;
    const C quote = S[I++];
    for (;;) {
      if (I >= N || IsBreak(S[I])) {
        Error = Unterminated(T, open);
        return false;
      }
      const C c = S[I];
      if (c == quote) {
        ++I;
        return true;
      }
      if (c != '\\') {
        if ((c < 0x20 && c != '\t') || c >= 0x7F) return Bad(I);
        *O++ = static_cast<uint8_t>(c);
        ++I;
        continue;
      }
      if (I + 1 >= N) {
        Error = Unterminated(T, open);
        return false;
      }
      const C e = S[I + 1];
      I += 2;
      switch (e) {
        case 'x':
        case 'X': {
          const qsizetype from = I;
          while (I < N && I < from + 2 && HexValue(S[I]) >= 0) ++I;
          if (I == from) return Bad(from < N ? from : from - 1);
          *O++ = static_cast<uint8_t>(I - from == 1 ? HexValue(S[from]) : HexValue(S[from]) << 4 | HexValue(S[from + 1]));
          break;
        }
        case 'n': *O++ = '\n'; break;
        case 'r': *O++ = '\r'; break;
        case 't': *O++ = '\t'; break;
        case 'a': *O++ = '\a'; break;
        case 'b': *O++ = '\b'; break;
        case 'f': *O++ = '\f'; break;
        case 'v': *O++ = '\v'; break;
        case '\\':
        case '\'':
        case '"':
        case '?': *O++ = static_cast<uint8_t>(e); break;
        case '\r':
        case '\n':
          // A backslash at the end of the line continues the string on the next one.
          if (e == '\r' && I < N && S[I] == '\n') ++I;
          break;
        default: {
          if (e < '0' || e > '7') return Bad(I - 1);
          const qsizetype from = I - 1;
          unsigned v = 0;
          qsizetype k = from;
          while (k < N && k < from + 3 && S[k] >= '0' && S[k] <= '7') v = v * 8 + (S[k++] - '0');
          if (v > 0xFF) return Bad(from);
          *O++ = static_cast<uint8_t>(v);
          I = k;
          break;
        }
      }
    }
  }

  View T;
  const C* S;
  qsizetype N;
  bool Swap;
  qsizetype I = 0;
  QByteArray Out;
  uint8_t* O = nullptr;
  TVXHTextReadResult Error;
};

}  // namespace

QString TextFormName(TVXHTextForm Form) {
  static const QString kNames[kTextFormCount] = {
      QStringLiteral("Hex-Text mit Leerzeichen"), QStringLiteral("Hex-Text ohne Trennzeichen"),
      QStringLiteral("C-Array"),                  QStringLiteral("Python-Bytes"),
      QStringLiteral("Java-Array"),               QStringLiteral("JSON-Array"),
      QStringLiteral("Base64"),                   QStringLiteral("Hex-Dump")};
  return Form < kTextFormCount ? kNames[Form] : QString();
}

QByteArray EncodeTextForm(TVXHTextForm Form, const uint8_t* Data, qsizetype Count,
                          const TVXHTextFormOptions& Options) {
  if (Count < 0) Count = 0;
  switch (Form) {
    case tfHexSpaced: return HexText(Data, Count, Options, true);
    case tfHexPlain: return HexText(Data, Count, Options, false);
    case tfCArray: return CArray(Data, Count, Options);
    case tfPython: return PythonBytes(Data, Count, Options);
    case tfJava: return JavaArray(Data, Count, Options);
    case tfJson: return JsonArray(Data, Count);
    case tfBase64: return Base64(Data, Count);
    case tfHexDump: return HexDump(Data, Count, Options);
  }
  return QByteArray();
}

TVXHTextReadResult ReadHexText(QStringView Text, bool SwapNibbles) {
  return THexTextReader<char16_t, QStringView>(Text, Text.utf16(), SwapNibbles).Run();
}

TVXHTextReadResult ReadHexText(QByteArrayView Utf8, bool SwapNibbles) {
  return THexTextReader<uint8_t, QByteArrayView>(Utf8, reinterpret_cast<const uint8_t*>(Utf8.data()), SwapNibbles)
      .Run();
}

namespace {
template <typename View>
TVXHTextReadResult ReadBase64(View Text) {
  QByteArray compact;
  compact.reserve(Text.size());
  qsizetype padding = 0, lastData = -1;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const unsigned c = UnitAt(Text, i);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/';
    if (c == '=') {
      // Padding closes the text: at most two, and only where a group of four still has room.
      if (padding == 2 || compact.size() % 4 < 2) return Failure(Text, i, VXHStrings::Base64BadChar);
      ++padding;
    } else if (!letter || padding > 0) {
      return Failure(Text, i, VXHStrings::Base64BadChar);
    } else {
      lastData = i;
    }
    compact += static_cast<char>(c);
  }
  // A single character left over in the last group carries less than a byte.
  if ((compact.size() - padding) % 4 == 1) return Failure(Text, lastData, VXHStrings::Base64Incomplete);
  if (padding > 0 && compact.size() % 4 != 0) return Failure(Text, lastData, VXHStrings::Base64Incomplete);
  auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding |
                                                             QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return Failure(Text, std::max<qsizetype>(lastData, 0), VXHStrings::Base64Incomplete);
  TVXHTextReadResult r;
  r.Ok = true;
  r.Bytes = std::move(decoded.decoded);
  return r;
}
}  // namespace

TVXHTextReadResult ReadBase64Text(QStringView Text) { return ReadBase64(Text); }
TVXHTextReadResult ReadBase64Text(QByteArrayView Utf8) { return ReadBase64(Utf8); }
