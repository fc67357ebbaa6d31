/*
 * Compiles expression text into a tree and evaluates that tree against a TKsyScope, and converts
 * text between bytes and UTF-8 for the encodings it knows. TKsyExpr's constructor runs TLexer to
 * get a token list, then TParser builds TKsyExprNode trees by recursive descent. Both stop at
 * fixed limits on text length, nesting, node count and postfix chains. Evaluate walks the tree
 * with TEvaluator: names and enum paths go to the scope, and operators and built-in methods check
 * value kinds before they compute. Every failure is an EKsyError with a German message, and errors
 * raised while parsing are prefixed with the expression text.
 */
#include "structures/KsyExpr.h"

#include <QString>
#include <QStringDecoder>

#include <cmath>
#include <limits>

#include "platform/CodePages.h"
#include "structures/KsyError.h"

namespace {

// Enter counts depth through ternaries, "not" and unary operators; since "(" and "[" parse a full
// Ternary, this also bounds the nesting of brackets.
constexpr int kMaxNesting = 64;
// Counts every node that Make creates in one expression, including literals and names.
constexpr int kMaxNodes = 400;
// Bounds both the expression text and the result of any string concatenation during evaluation.
constexpr size_t kMaxText = 4096;

// Child layout in Args: one child for opNeg, opNot and opInv; two for opBin, opAnd, opOr and
// opIndex (target, index); three for opTernary (condition, then, else); the target first for
// opMember and opCall, followed by any call arguments; the elements for opArray.
enum TOp : uint8_t {
  opLit, opName, opEnum, opNeg, opNot, opInv, opBin, opAnd, opOr, opTernary, opMember, opCall, opIndex, opArray
};
enum TBin : uint8_t { bAdd, bSub, bMul, bDiv, bMod, bShl, bShr, bAnd, bOr, bXor, bEq, bNe, bLt, bLe, bGt, bGe };
// Indexed by TBin, so its order must match the enum; Mismatch uses it to spell the operator.
const char* const kBinNames[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "==", "!=", "<", "<=", ">", ">="};

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

[[noreturn]] void Fail(const QString& message) { throw EKsyError(message); }

}  // namespace

struct TKsyExprNode {
  TOp Op = opLit;
  TBin Bin = bAdd;
  TKsyValue Literal;
  std::string Name;                // opName, opMember, opCall
  std::vector<std::string> Path;   // opEnum
  std::vector<std::unique_ptr<TKsyExprNode>> Args;
};

namespace {

// German kind name used in error messages; an integer that carries Enum is reported as an
// enumeration value rather than a number.
QString KindName(const TKsyValue& v) {
  switch (v.Kind) {
    case TKsyValue::vkInt: return v.Enum ? QStringLiteral("Aufzählungswert") : QStringLiteral("Zahl");
    case TKsyValue::vkBool: return QStringLiteral("Wahrheitswert");
    case TKsyValue::vkFloat: return QStringLiteral("Kommazahl");
    case TKsyValue::vkStr: return QStringLiteral("Text");
    case TKsyValue::vkBytes: return QStringLiteral("Bytes");
    case TKsyValue::vkObject: return QStringLiteral("Struktur");
    case TKsyValue::vkArray: return QStringLiteral("Liste");
    default: return QStringLiteral("nichts");
  }
}

// ------------------------------------------------------------------------------ lexer

enum TTok : uint8_t { tEnd, tInt, tFloat, tStr, tName, tOp };

// Only the field matching Kind is filled; Pos is the byte offset where the token starts.
struct TToken {
  TTok Kind = tEnd;
  std::string Text;  // tName, tOp, tStr
  int64_t Int = 0;
  double Float = 0;
  size_t Pos = 0;
};

// Holds a reference to the text, so the string must outlive the lexer; TKsyExpr's constructor
// keeps it alive for the whole parse.
class TLexer {
public:
  explicit TLexer(const std::string& s) : S(s) {}

  // Each pass skips whitespace and then dispatches on the first character: a digit starts a
  // number, a letter or underscore starts a name (later characters may be digits), a quote starts
  // a string, and anything else must be an operator. The list always ends with one tEnd token,
  // which the parser relies on.
  std::vector<TToken> Run() {
    std::vector<TToken> out;
    for (;;) {
      while (P < S.size() && (S[P] == ' ' || S[P] == '\t' || S[P] == '\n' || S[P] == '\r')) ++P;
      TToken t;
      t.Pos = P;
      if (P >= S.size()) { out.push_back(t); return out; }
      const char c = S[P];
      if (c >= '0' && c <= '9') Number(t);
      else if (IsNameChar(c)) {
        const size_t b = P;
        while (P < S.size() && (IsNameChar(S[P]) || (S[P] >= '0' && S[P] <= '9'))) ++P;
        t.Kind = tName;
        t.Text = S.substr(b, P - b);
      } else if (c == '\'' || c == '"') String(t, c);
      else Operator(t);
      out.push_back(std::move(t));
    }
  }

private:
  static bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

  // A 0x, 0b or 0o prefix sets the radix, underscores are skipped, and the first character that is
  // not a digit in that radix ends the number. For example, "0x1F" gives 31. Values up to 2^64-1
  // are accepted and reinterpreted as signed, so 0xFFFFFFFFFFFFFFFF becomes -1.
  void Number(TToken& t) {
    const size_t b = P;
    int radix = 10;
    if (S[P] == '0' && P + 1 < S.size() && (S[P + 1] == 'x' || S[P + 1] == 'X')) radix = 16, P += 2;
    else if (S[P] == '0' && P + 1 < S.size() && (S[P + 1] == 'b' || S[P + 1] == 'B')) radix = 2, P += 2;
    else if (S[P] == '0' && P + 1 < S.size() && (S[P + 1] == 'o' || S[P + 1] == 'O')) radix = 8, P += 2;
    uint64_t v = 0;
    bool digits = false, overflow = false;
    for (; P < S.size(); ++P) {
      const char c = S[P];
      if (c == '_') continue;
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      if (d >= radix) break;
      // Tests before multiplying, so v * radix + d is known to fit into 64 bits whenever overflow
      // stays false.
      if (v > (std::numeric_limits<uint64_t>::max() - d) / radix) overflow = true;
      v = v * radix + d;
      digits = true;
    }
    // A decimal point followed by a digit makes a float ("1.to_s" stays an integer and a call).
    if (radix == 10 && P + 1 < S.size() && S[P] == '.' && S[P + 1] >= '0' && S[P + 1] <= '9') {
      ++P;
      while (P < S.size() && ((S[P] >= '0' && S[P] <= '9') || S[P] == '_')) ++P;
      if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
        ++P;
        if (P < S.size() && (S[P] == '+' || S[P] == '-')) ++P;
        while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P;
      }
      std::string text;
      for (size_t i = b; i < P; ++i)
        if (S[i] != '_') text += S[i];
      t.Kind = tFloat;
      t.Float = std::strtod(text.c_str(), nullptr);
      return;
    }
    // A bare prefix such as "0x" has no digits and ends up here.
    if (!digits) Fail(QStringLiteral("Die Zahl „%1“ ist unvollständig.").arg(Q(S.substr(b, P - b))));
    if (overflow) Fail(QStringLiteral("Die Zahl „%1“ ist zu groß.").arg(Q(S.substr(b, P - b))));
    t.Kind = tInt;
    t.Int = static_cast<int64_t>(v);
  }

  // Single-quoted text keeps backslashes literally. In double-quoted text, \n, \t, \r and \0 are
  // translated and any other escaped character stands for itself, so "\"" yields a quote. A string
  // with no closing quote fails.
  void String(TToken& t, char quote) {
    ++P;
    std::string v;
    for (;;) {
      if (P >= S.size()) Fail(QStringLiteral("Ein Text in Anführungszeichen ist nicht abgeschlossen."));
      char c = S[P++];
      if (c == quote) break;
      if (c == '\\' && quote == '"' && P < S.size()) {
        const char e = S[P++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case 'r': c = '\r'; break;
          case '0': c = '\0'; break;
          default: c = e; break;
        }
      }
      v += c;
    }
    t.Kind = tStr;
    t.Text = std::move(v);
  }

  void Operator(TToken& t) {
    // The two-character operators come first, so "<<" is matched before "<"; compare with a length
    // that runs past the end simply does not match.
    static const char* const ops[] = {"<<", ">>", "<=", ">=", "==", "!=", "::", "+", "-", "*", "/", "%", "&", "|",
                                      "^", "~", "<", ">", "?", ":", "(", ")", "[", "]", ".", ","};
    for (const char* op : ops) {
      const size_t n = std::char_traits<char>::length(op);
      if (S.compare(P, n, op) == 0) {
        t.Kind = tOp;
        t.Text = op;
        P += n;
        return;
      }
    }
    Fail(QStringLiteral("Unerwartetes Zeichen „%1“.").arg(Q(S.substr(P, 1))));
  }

  const std::string& S;
  size_t P = 0;
};

// ------------------------------------------------------------------------------ parser

using TNode = std::unique_ptr<TKsyExprNode>;

// Precedence from loosest to tightest: ?:, or, and, not, comparisons, |, ^, &, shifts, + and -, *,
// / and %, unary - and ~, postfix . and [], primary. Because comparisons sit looser than the
// bitwise levels, "a & 1 == 1" means (a & 1) == 1.
class TParser {
public:
  explicit TParser(std::vector<TToken> t) : T(std::move(t)) {}

  // The whole token list must be consumed, so trailing input such as "1 2" fails on the second
  // token.
  TNode Parse() {
    TNode n = Ternary();
    if (Cur().Kind != tEnd) Fail(QStringLiteral("Unerwartet: „%1“.").arg(Q(Spell(Cur()))));
    return n;
  }

private:
  const TToken& Cur() const { return T[I]; }
  bool IsOp(const char* op) const { return Cur().Kind == tOp && Cur().Text == op; }
  bool IsWord(const char* w) const { return Cur().Kind == tName && Cur().Text == w; }
  static std::string Spell(const TToken& t) {
    switch (t.Kind) {
      case tEnd: return "Ende";
      case tInt: return std::to_string(t.Int);
      case tFloat: return std::to_string(t.Float);
      default: return t.Text;
    }
  }
  void Expect(const char* op) {
    if (!IsOp(op)) Fail(QStringLiteral("„%1“ erwartet, gefunden „%2“.").arg(QString::fromLatin1(op), Q(Spell(Cur()))));
    ++I;
  }
  // Callers decrement Depth on success; a failure throws out of the whole parse, so no unbalanced
  // count survives.
  void Enter() {
    if (++Depth > kMaxNesting) Fail(QStringLiteral("Der Ausdruck ist zu tief verschachtelt."));
  }

  TNode Make(TOp op) {
    // Bounds the tree's depth too: evaluation and destruction recurse along it.
    if (++Nodes > kMaxNodes) Fail(QStringLiteral("Der Ausdruck ist zu lang."));
    auto n = std::make_unique<TKsyExprNode>();
    n->Op = op;
    return n;
  }
  TNode Binary(TBin b, TNode l, TNode r) {
    TNode n = Make(opBin);
    n->Bin = b;
    n->Args.push_back(std::move(l));
    n->Args.push_back(std::move(r));
    return n;
  }

  // Right-associative: both branches parse a full Ternary, so "a ? b : c ? d : e" groups as a ? b
  // : (c ? d : e). The condition is parsed at the "or" level.
  TNode Ternary() {
    Enter();
    TNode c = Or();
    if (IsOp("?")) {
      ++I;
      TNode a = Ternary();
      Expect(":");
      TNode b = Ternary();
      TNode n = Make(opTernary);
      n->Args.push_back(std::move(c));
      n->Args.push_back(std::move(a));
      n->Args.push_back(std::move(b));
      c = std::move(n);
    }
    --Depth;
    return c;
  }
  // "or" and "and" are keywords rather than symbols, both group to the left, and "and" binds
  // tighter, so "a or b and c" is a or (b and c).
  TNode Or() {
    TNode l = And();
    while (IsWord("or")) {
      ++I;
      TNode n = Make(opOr);
      n->Args.push_back(std::move(l));
      n->Args.push_back(And());
      l = std::move(n);
    }
    return l;
  }
  TNode And() {
    TNode l = Not();
    while (IsWord("and")) {
      ++I;
      TNode n = Make(opAnd);
      n->Args.push_back(std::move(l));
      n->Args.push_back(Not());
      l = std::move(n);
    }
    return l;
  }
  // The operand is parsed at comparison level, so "not a == b" means not (a == b); "not not x"
  // recurses.
  TNode Not() {
    if (IsWord("not")) {
      ++I;
      Enter();
      TNode n = Make(opNot);
      n->Args.push_back(Not());
      --Depth;
      return n;
    }
    return Compare();
  }
  // The loop allows chains: "a < b < c" parses as (a < b) < c, which evaluation then rejects as
  // comparing a truth value with a number.
  TNode Compare() {
    TNode l = BitOr();
    static const std::pair<const char*, TBin> ops[] = {{"==", bEq}, {"!=", bNe}, {"<=", bLe}, {">=", bGe}, {"<", bLt}, {">", bGt}};
    for (;;) {
      bool found = false;
      for (const auto& [op, b] : ops)
        if (IsOp(op)) {
          ++I;
          l = Binary(b, std::move(l), BitOr());
          found = true;
          break;
        }
      if (!found) return l;
    }
  }
  // One left-associative binary level. next is the member function for the next tighter level, so
  // "8 - 2 - 1" builds (8 - 2) - 1 and yields 5.
  template <typename Next>
  TNode Level(std::initializer_list<std::pair<const char*, TBin>> ops, Next next) {
    TNode l = (this->*next)();
    for (;;) {
      bool found = false;
      for (const auto& [op, b] : ops)
        if (IsOp(op)) {
          ++I;
          l = Binary(b, std::move(l), (this->*next)());
          found = true;
          break;
        }
      if (!found) return l;
    }
  }
  TNode BitOr() { return Level({{"|", bOr}}, &TParser::BitXor); }
  TNode BitXor() { return Level({{"^", bXor}}, &TParser::BitAnd); }
  TNode BitAnd() { return Level({{"&", bAnd}}, &TParser::Shift); }
  TNode Shift() { return Level({{"<<", bShl}, {">>", bShr}}, &TParser::Additive); }
  TNode Additive() { return Level({{"+", bAdd}, {"-", bSub}}, &TParser::Multiplicative); }
  TNode Multiplicative() { return Level({{"*", bMul}, {"/", bDiv}, {"%", bMod}}, &TParser::Unary); }

  // A prefix - or ~ recurses into Unary, so "-2 * 3" is (-2) * 3. "-9223372036854775808" lexes to
  // a literal that wraps to INT64_MIN, and negating it stays INT64_MIN.
  TNode Unary() {
    if (IsOp("-") || IsOp("~")) {
      const TOp op = IsOp("-") ? opNeg : opInv;
      ++I;
      Enter();
      TNode n = Make(op);
      n->Args.push_back(Unary());
      --Depth;
      return n;
    }
    return Postfix();
  }

  // Applies .name, .name(args) and [index] from left to right. "a.b(1)" becomes opCall with Name
  // "b" and Args [a, 1]. Postfixes caps the length of one chain at 256 steps, separately from the
  // node budget.
  TNode Postfix() {
    TNode n = Primary();
    for (;;) {
      if (IsOp(".")) {
        ++I;
        if (Cur().Kind != tName) Fail(QStringLiteral("Nach „.“ fehlt ein Name."));
        std::string name = Cur().Text;
        ++I;
        TNode m = Make(opMember);
        m->Name = std::move(name);
        m->Args.push_back(std::move(n));
        if (IsOp("(")) {
          m->Op = opCall;
          ++I;
          ArgumentList(*m, ")");
        }
        n = std::move(m);
      } else if (IsOp("[")) {
        ++I;
        TNode m = Make(opIndex);
        m->Args.push_back(std::move(n));
        m->Args.push_back(Ternary());
        Expect("]");
        n = std::move(m);
      } else {
        return n;
      }
      if (++Postfixes > 256) Fail(QStringLiteral("Der Ausdruck ist zu lang."));
    }
  }

  // The closing token right away gives an empty list. Otherwise arguments are separated by commas,
  // and a trailing comma fails because Ternary finds the closer. Args may hold at most 256
  // entries, and for a call this includes the target.
  void ArgumentList(TKsyExprNode& n, const char* close) {
    if (IsOp(close)) { ++I; return; }
    for (;;) {
      n.Args.push_back(Ternary());
      if (n.Args.size() > 256) Fail(QStringLiteral("Der Ausdruck ist zu lang."));
      if (IsOp(",")) { ++I; continue; }
      Expect(close);
      return;
    }
  }

  TNode Primary() {
    const TToken& t = Cur();
    TNode n;
    switch (t.Kind) {
      case tInt: n = Make(opLit); n->Literal = TKsyValue::OfInt(t.Int); ++I; return n;
      case tFloat: n = Make(opLit); n->Literal = TKsyValue::OfFloat(t.Float); ++I; return n;
      case tStr: n = Make(opLit); n->Literal = TKsyValue::OfStr(t.Text); ++I; return n;
      case tName: {
        if (t.Text == "true" || t.Text == "false") {
          n = Make(opLit);
          n->Literal = TKsyValue::OfBool(t.Text == "true");
          ++I;
          return n;
        }
        if (t.Text == "and" || t.Text == "or" || t.Text == "not") break;
        std::vector<std::string> path{t.Text};
        ++I;
        while (IsOp("::")) {
          ++I;
          if (Cur().Kind != tName) Fail(QStringLiteral("Nach „::“ fehlt ein Name."));
          path.push_back(Cur().Text);
          ++I;
        }
        if (path.size() == 1) {
          n = Make(opName);
          n->Name = path.front();
        } else {
          n = Make(opEnum);
          n->Path = std::move(path);
        }
        return n;
      }
      case tOp:
        if (t.Text == "(") {
          ++I;
          n = Ternary();
          Expect(")");
          return n;
        }
        if (t.Text == "[") {
          ++I;
          n = Make(opArray);
          ArgumentList(*n, "]");
          return n;
        }
        break;
      default: break;
    }
    if (t.Kind == tEnd) Fail(QStringLiteral("Der Ausdruck endet zu früh."));
    Fail(QStringLiteral("Unerwartet: „%1“.").arg(Q(Spell(t))));
  }

  // The parser owns its copy of the tokens.
  std::vector<TToken> T;
  size_t I = 0;
  int Depth = 0;
  int Postfixes = 0;
  int Nodes = 0;
};

// ------------------------------------------------------------------------------ evaluation

bool IsNumber(const TKsyValue& v) { return v.Kind == TKsyValue::vkInt || v.Kind == TKsyValue::vkFloat; }
// Converting a large integer to double can lose precision beyond 2^53.
double AsDouble(const TKsyValue& v) { return v.Kind == TKsyValue::vkFloat ? v.Float : static_cast<double>(v.Int); }

[[noreturn]] void Mismatch(TBin b, const TKsyValue& l, const TKsyValue& r) {
  Fail(QStringLiteral("Der Operator „%1“ passt nicht zu %2 und %3.")
           .arg(QString::fromLatin1(kBinNames[b]), KindName(l), KindName(r)));
}

// Truth values are strict: a number or a string is never taken as true or false. where names the
// operator in the error message.
bool Truth(const TKsyValue& v, const char* where) {
  if (v.Kind != TKsyValue::vkBool)
    Fail(QStringLiteral("„%1“ braucht einen Wahrheitswert, nicht %2.").arg(QString::fromLatin1(where), KindName(v)));
  return v.Int != 0;
}

// Arithmetic is done on uint64_t and converted back, so results wrap modulo 2^64 instead of
// overflowing as signed values; INT64_MAX + 1 becomes INT64_MIN.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }

// Returns -1, 0 or 1, or 2 when a NaN makes the operands unordered; with 2, every ordering test
// and == are false, while != is true. Integers paired with floats are compared as doubles. Strings
// with strings and bytes with bytes compare lexicographically. Truth values, objects (Object
// fields compared with ==) and two empty values are allowed only for == and !=, and any other
// pairing fails.
int Compare3(const TKsyValue& l, const TKsyValue& r, TBin b) {
  if (IsNumber(l) && IsNumber(r)) {
    if (l.Kind == TKsyValue::vkInt && r.Kind == TKsyValue::vkInt) return l.Int < r.Int ? -1 : l.Int > r.Int ? 1 : 0;
    const double x = AsDouble(l), y = AsDouble(r);
    if (std::isnan(x) || std::isnan(y)) return 2;  // unordered
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if ((l.Kind == TKsyValue::vkStr && r.Kind == TKsyValue::vkStr) ||
      (l.Kind == TKsyValue::vkBytes && r.Kind == TKsyValue::vkBytes)) {
    const int c = l.Text.compare(r.Text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  if (l.Kind == TKsyValue::vkBool && r.Kind == TKsyValue::vkBool && (b == bEq || b == bNe))
    return l.Int == r.Int ? 0 : 1;
  if (l.Kind == TKsyValue::vkObject && r.Kind == TKsyValue::vkObject && (b == bEq || b == bNe))
    return l.Object == r.Object ? 0 : 1;
  if (l.Kind == TKsyValue::vkNone && r.Kind == TKsyValue::vkNone && (b == bEq || b == bNe)) return 0;
  Mismatch(b, l, r);
}

TKsyValue BinaryOp(TBin b, const TKsyValue& l, const TKsyValue& r) {
  // Relies on every comparison operator following bEq in TBin; the default case is bGe.
  if (b >= bEq) {
    const int c = Compare3(l, r, b);
    switch (b) {
      case bEq: return TKsyValue::OfBool(c == 0);
      case bNe: return TKsyValue::OfBool(c != 0);
      case bLt: return TKsyValue::OfBool(c == -1);
      case bLe: return TKsyValue::OfBool(c == -1 || c == 0);
      case bGt: return TKsyValue::OfBool(c == 1);
      default: return TKsyValue::OfBool(c == 1 || c == 0);
    }
  }
  if (b == bAdd && l.Kind == TKsyValue::vkStr && r.Kind == TKsyValue::vkStr) {
    if (l.Text.size() + r.Text.size() > kMaxText) Fail(QStringLiteral("Der Text wird zu lang."));
    return TKsyValue::OfStr(l.Text + r.Text);
  }
  if ((b == bAnd || b == bOr || b == bXor) && l.Kind == TKsyValue::vkBool && r.Kind == TKsyValue::vkBool) {
    const bool x = l.Int, y = r.Int;
    return TKsyValue::OfBool(b == bAnd ? (x && y) : b == bOr ? (x || y) : (x != y));
  }
  // Before this point, + of two strings and &, |, ^ of two truth values have already been handled;
  // anything left must be numeric on both sides.
  if (!IsNumber(l) || !IsNumber(r)) Mismatch(b, l, r);
  if (l.Kind == TKsyValue::vkFloat || r.Kind == TKsyValue::vkFloat) {
    const double x = AsDouble(l), y = AsDouble(r);
    switch (b) {
      case bAdd: return TKsyValue::OfFloat(x + y);
      case bSub: return TKsyValue::OfFloat(x - y);
      case bMul: return TKsyValue::OfFloat(x * y);
      // Float division by zero is not rejected and follows IEEE rules, giving an infinity or NaN.
      case bDiv: return TKsyValue::OfFloat(x / y);
      case bMod: {
        if (y == 0) Fail(QStringLiteral("Division durch null."));
        double m = std::fmod(x, y);
        // The remainder takes the divisor's sign: fmod(-7, 3) is -1, which moves to 2.
        if (m != 0 && ((m < 0) != (y < 0))) m += y;
        return TKsyValue::OfFloat(m);
      }
      default: Mismatch(b, l, r);
    }
  }
  const int64_t x = l.Int, y = r.Int;
  const auto ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
  switch (b) {
    case bAdd: return TKsyValue::OfInt(Wrap(ux + uy));
    case bSub: return TKsyValue::OfInt(Wrap(ux - uy));
    case bMul: return TKsyValue::OfInt(Wrap(ux * uy));
    case bDiv:
    case bMod: {
      if (y == 0) Fail(QStringLiteral("Division durch null."));
      // Rounded down and a remainder with the divisor's sign, as the language defines them.
      if (y == -1) return TKsyValue::OfInt(b == bDiv ? Wrap(0 - ux) : 0);
      int64_t q = x / y, m = x % y;
      // Rounds C++'s truncating division down: for -7 / 2, C++ gives q = -3 and m = -1, which
      // become q = -4 and m = 1.
      if (m != 0 && ((m < 0) != (y < 0))) { --q; m += y; }
      return TKsyValue::OfInt(b == bDiv ? q : m);
    }
    case bShl:
      if (y < 0) Fail(QStringLiteral("Eine Verschiebung um %1 Bits ist nicht möglich.").arg(y));
      // Counts above 63 would be undefined in C++, so they give 0 here.
      return TKsyValue::OfInt(y > 63 ? 0 : Wrap(ux << y));
    case bShr:
      if (y < 0) Fail(QStringLiteral("Eine Verschiebung um %1 Bits ist nicht möglich.").arg(y));
      // Counts above 63 give -1 for a negative value and 0 otherwise, as a shift that fills with
      // the sign bit would.
      return TKsyValue::OfInt(y > 63 ? (x < 0 ? -1 : 0) : (x >> y));
    case bAnd: return TKsyValue::OfInt(x & y);
    case bOr: return TKsyValue::OfInt(x | y);
    case bXor: return TKsyValue::OfInt(x ^ y);
    default: Mismatch(b, l, r);
  }
}

// Code points of UTF-8 text (our strings are always valid UTF-8).
std::vector<std::string> CodePoints(const std::string& s) {
  std::vector<std::string> out;
  // The lead byte sets the length: 0xF0 and up takes 4 bytes, 0xE0 and up takes 3, 0xC0 and up
  // takes 2, and anything else takes 1. A sequence cut off at the end is clipped, so "é" (C3 A9)
  // gives one element.
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    const auto c = static_cast<uint8_t>(s[i]);
    if (c >= 0xF0) n = 4; else if (c >= 0xE0) n = 3; else if (c >= 0xC0) n = 2;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Accepts an optional sign followed by digits and letters for bases up to 36, in either case.
// Underscores, spaces and an empty digit string fail. "ff" in base 16 gives 255 and "-10" in base
// 2 gives -2. Magnitudes up to 2^64-1 are accepted and wrapped.
int64_t ParseInt(const std::string& s, int64_t radix) {
  if (radix < 2 || radix > 36) Fail(QStringLiteral("Die Basis %1 ist nicht möglich.").arg(radix));
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size()) Fail(QStringLiteral("„%1“ ist keine Zahl.").arg(Q(s)));
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    if (d >= radix) Fail(QStringLiteral("„%1“ ist keine Zahl.").arg(Q(s)));
    if (v > (std::numeric_limits<uint64_t>::max() - d) / radix) Fail(QStringLiteral("„%1“ ist zu groß.").arg(Q(s)));
    v = v * radix + d;
  }
  return negative ? Wrap(0 - v) : Wrap(v);
}

// Holds no state besides the scope, which supplies values for names and enum paths; recursion
// depth follows the tree, which the parser limits.
class TEvaluator {
public:
  explicit TEvaluator(TKsyScope& s) : Scope(s) {}

  // and and or short-circuit through C++ && and ||, and ?: evaluates only the chosen branch, so a
  // side that is not needed can neither fail nor touch the scope. Binary operators evaluate left
  // before right.
  TKsyValue Eval(const TKsyExprNode& n) {
    switch (n.Op) {
      case opLit: return n.Literal;
      case opName: return Scope.Lookup(n.Name);
      case opEnum: return Scope.EnumValue(n.Path);
      case opNeg: {
        const TKsyValue v = Eval(*n.Args[0]);
        if (v.Kind == TKsyValue::vkFloat) return TKsyValue::OfFloat(-v.Float);
        if (v.Kind != TKsyValue::vkInt) Fail(QStringLiteral("„-“ passt nicht zu %1.").arg(KindName(v)));
        // Negation wraps, so -INT64_MIN stays INT64_MIN.
        return TKsyValue::OfInt(Wrap(0 - static_cast<uint64_t>(v.Int)));
      }
      case opInv: {
        const TKsyValue v = Eval(*n.Args[0]);
        if (v.Kind != TKsyValue::vkInt) Fail(QStringLiteral("„~“ passt nicht zu %1.").arg(KindName(v)));
        return TKsyValue::OfInt(~v.Int);
      }
      case opNot: return TKsyValue::OfBool(!Truth(Eval(*n.Args[0]), "not"));
      case opAnd: return TKsyValue::OfBool(Truth(Eval(*n.Args[0]), "and") && Truth(Eval(*n.Args[1]), "and"));
      case opOr: return TKsyValue::OfBool(Truth(Eval(*n.Args[0]), "or") || Truth(Eval(*n.Args[1]), "or"));
      case opTernary: return Truth(Eval(*n.Args[0]), "?") ? Eval(*n.Args[1]) : Eval(*n.Args[2]);
      case opBin: {
        const TKsyValue l = Eval(*n.Args[0]);
        const TKsyValue r = Eval(*n.Args[1]);
        return BinaryOp(n.Bin, l, r);
      }
      case opIndex: return Index(Eval(*n.Args[0]), Eval(*n.Args[1]));
      case opArray: {
        // Literal lists are byte lists in practice ([0x50, 0x4b]): kept as bytes.
        std::string bytes;
        for (const auto& a : n.Args) {
          const TKsyValue v = Eval(*a);
          // Each element must be an integer from 0 to 255, and "[]" gives empty bytes.
          if (v.Kind != TKsyValue::vkInt || v.Int < 0 || v.Int > 255)
            Fail(QStringLiteral("Eine Liste in einem Ausdruck darf nur Bytes (0 bis 255) enthalten."));
          bytes += static_cast<char>(v.Int);
        }
        return TKsyValue::OfBytes(std::move(bytes));
      }
      case opMember:
      case opCall: {
        // The target is evaluated before the arguments; a plain member access has no arguments.
        const TKsyValue target = Eval(*n.Args[0]);
        std::vector<TKsyValue> args;
        for (size_t i = 1; i < n.Args.size(); ++i) args.push_back(Eval(*n.Args[i]));
        return Method(target, n.Name, args, n.Op == opCall);
      }
    }
    Fail(QStringLiteral("Unbekannter Ausdruck."));
  }

private:
  // Only integer indices from 0 to count-1 are accepted, with no negative counting from the end.
  // Bytes give their unsigned byte value, so [0x50, 0x4b][1] is 75.
  static TKsyValue Index(const TKsyValue& t, const TKsyValue& i) {
    if (i.Kind != TKsyValue::vkInt) Fail(QStringLiteral("Ein Index muss eine Zahl sein, nicht %1.").arg(KindName(i)));
    int64_t count;
    if (t.Kind == TKsyValue::vkBytes) count = static_cast<int64_t>(t.Text.size());
    else if (t.Kind == TKsyValue::vkArray) count = t.Array->Count();
    else Fail(QStringLiteral("%1 lässt sich nicht indizieren.").arg(KindName(t)));
    if (i.Int < 0 || i.Int >= count)
      Fail(QStringLiteral("Der Index %1 liegt außerhalb der %2 Elemente.").arg(i.Int).arg(count));
    if (t.Kind == TKsyValue::vkBytes) return TKsyValue::OfInt(static_cast<uint8_t>(t.Text[static_cast<size_t>(i.Int)]));
    return t.Array->At(i.Int);
  }

  // Strings count code points rather than bytes, so "é".length is 1, while the same text as bytes
  // has 2.
  static int64_t Count(const TKsyValue& t) {
    switch (t.Kind) {
      case TKsyValue::vkStr: return static_cast<int64_t>(CodePoints(t.Text).size());
      case TKsyValue::vkBytes: return static_cast<int64_t>(t.Text.size());
      case TKsyValue::vkArray: return t.Array->Count();
      default: Fail(QStringLiteral("%1 hat keine Länge.").arg(KindName(t)));
    }
  }

  // Without parentheses, a name on an object goes to Object->Member; with parentheses it falls
  // through to the built-ins. Built-ins work with or without parentheses, so "s.length" and
  // "s.length()" agree. A name that fits no case for the target's kind ends in the final failure.
  TKsyValue Method(const TKsyValue& t, const std::string& name, const std::vector<TKsyValue>& args, bool call) {
    // A structure's own members come first: a field may well be called "size".
    if (t.Kind == TKsyValue::vkObject && !call) return t.Object->Member(name);
    // Fails when argument k is missing or not an integer, and names its 1-based position.
    auto intArg = [&](size_t k) {
      if (k >= args.size() || args[k].Kind != TKsyValue::vkInt)
        Fail(QStringLiteral("„%1“ braucht eine Zahl als %2. Argument.").arg(Q(name)).arg(k + 1));
      return args[k].Int;
    };
    if (name == "length" || name == "size") return TKsyValue::OfInt(Count(t));
    // A truth value gives 0 or 1, and a float is truncated toward zero. The range test also
    // rejects NaN, because both comparisons are false for it. Strings are parsed by ParseInt, in
    // base 10 unless a base is given.
    if (name == "to_i") {
      switch (t.Kind) {
        case TKsyValue::vkInt:
        case TKsyValue::vkBool: return TKsyValue::OfInt(t.Int);
        case TKsyValue::vkFloat:
          if (!(t.Float > -9.2e18 && t.Float < 9.2e18)) Fail(QStringLiteral("Die Kommazahl passt in keine ganze Zahl."));
          return TKsyValue::OfInt(static_cast<int64_t>(t.Float));
        case TKsyValue::vkStr: return TKsyValue::OfInt(ParseInt(t.Text, args.empty() ? 10 : intArg(0)));
        default: break;
      }
    } else if (name == "to_s") {
      if (t.Kind == TKsyValue::vkInt) {
        const int64_t radix = args.empty() ? 10 : intArg(0);
        if (radix < 2 || radix > 36) Fail(QStringLiteral("Die Basis %1 ist nicht möglich.").arg(radix));
        // QString::number writes lower-case digits and a leading minus, so 255.to_s(16) is "ff"
        // and -255.to_s(16) is "-ff".
        return TKsyValue::OfStr(QString::number(t.Int, static_cast<int>(radix)).toStdString());
      }
      if (t.Kind == TKsyValue::vkStr) return t;
      if (t.Kind == TKsyValue::vkBytes) {
        if (!args.empty() && args[0].Kind != TKsyValue::vkStr)
          Fail(QStringLiteral("„to_s“ braucht den Namen einer Zeichenkodierung."));
        // Bytes are decoded with the named encoding, UTF-8 when none is given; unknown names fall
        // back as in KsyDecodeText.
        return TKsyValue::OfStr(KsyDecodeText(t.Text, args.empty() ? "UTF-8" : args[0].Text));
      }
    } else if (name == "reverse" && t.Kind == TKsyValue::vkStr) {
      std::vector<std::string> cps = CodePoints(t.Text);
      std::string out;
      for (auto it = cps.rbegin(); it != cps.rend(); ++it) out += *it;
      return TKsyValue::OfStr(out);
    } else if (name == "substring" && t.Kind == TKsyValue::vkStr) {
      const std::vector<std::string> cps = CodePoints(t.Text);
      const auto n = static_cast<int64_t>(cps.size());
      const int64_t from = std::clamp<int64_t>(intArg(0), 0, n), to = std::clamp<int64_t>(intArg(1), from, n);
      std::string out;
      for (int64_t i = from; i < to; ++i) out += cps[static_cast<size_t>(i)];
      return TKsyValue::OfStr(out);
    } else if ((name == "first" || name == "last") && (t.Kind == TKsyValue::vkArray || t.Kind == TKsyValue::vkBytes)) {
      const int64_t n = Count(t);
      if (n == 0) Fail(QStringLiteral("Die Liste ist leer."));
      // Goes through Index, so on bytes the result is an integer.
      return Index(t, TKsyValue::OfInt(name == "first" ? 0 : n - 1));
    } else if ((name == "min" || name == "max") && (t.Kind == TKsyValue::vkArray || t.Kind == TKsyValue::vkBytes)) {
      const int64_t n = Count(t);
      if (n == 0) Fail(QStringLiteral("Die Liste ist leer."));
      // Compare3 with bLt fails for elements that cannot be ordered, such as truth values. A NaN
      // gives 2 and never replaces best, and ties keep the earliest element.
      TKsyValue best = Index(t, TKsyValue::OfInt(0));
      for (int64_t i = 1; i < n; ++i) {
        const TKsyValue v = Index(t, TKsyValue::OfInt(i));
        const int c = Compare3(v, best, bLt);
        if ((name == "min" && c == -1) || (name == "max" && c == 1)) best = v;
      }
      return best;
    }
    Fail(QStringLiteral("%1 hat kein „%2“.").arg(KindName(t), Q(name)));
  }

  TKsyScope& Scope;
};

}  // namespace

// The length is checked before lexing. Any EKsyError from lexing or parsing is raised again with
// the expression text in front, while FText keeps the text for later messages.
TKsyExpr::TKsyExpr(const std::string& Text) : FText(Text) {
  try {
    if (Text.size() > kMaxText) Fail(QStringLiteral("Der Ausdruck ist zu lang."));
    TLexer lexer(Text);
    TParser parser(lexer.Run());
    FRoot = parser.Parse();
  } catch (const EKsyError& e) {
    throw EKsyError(QStringLiteral("Ausdruck „%1“: %2").arg(Q(Text), e.Message()));
  }
}

// Fails when there is no parsed tree. Errors from evaluation carry no expression prefix, unlike
// those from parsing.
TKsyValue TKsyExpr::Evaluate(TKsyScope& Scope) const {
  if (!FRoot) Fail(QStringLiteral("Ein Ausdruck fehlt."));
  TEvaluator e(Scope);
  return e.Eval(*FRoot);
}

// Floats are not converted: an expression giving 2.0 fails here.
int64_t TKsyExpr::EvaluateInt(TKsyScope& Scope) const {
  const TKsyValue v = Evaluate(Scope);
  if (v.Kind != TKsyValue::vkInt)
    Fail(QStringLiteral("„%1“ ergibt %2, gebraucht wird eine Zahl.").arg(Q(FText), KindName(v)));
  return v.Int;
}

bool TKsyExpr::EvaluateBool(TKsyScope& Scope) const {
  const TKsyValue v = Evaluate(Scope);
  if (v.Kind != TKsyValue::vkBool)
    Fail(QStringLiteral("„%1“ ergibt %2, gebraucht wird ein Wahrheitswert.").arg(Q(FText), KindName(v)));
  return v.Int != 0;
}

// Kinds that cannot be compared count as unequal instead of failing, so 1 and "1" differ, while 1
// and 1.0 are equal and NaN equals nothing.
bool KsyValuesEqual(const TKsyValue& A, const TKsyValue& B) {
  try {
    return Compare3(A, B, bEq) == 0;
  } catch (const EKsyError&) {
    return false;
  }
}

// Floats get 17 significant digits. Bytes become upper-case hex pairs separated by spaces, capped
// at the first 64 bytes with no mark that more follow. Objects, lists and empty values show their
// German kind name.
std::string KsyValueText(const TKsyValue& V) {
  switch (V.Kind) {
    case TKsyValue::vkInt: return std::to_string(V.Int);
    case TKsyValue::vkBool: return V.Int ? "true" : "false";
    case TKsyValue::vkFloat: return QString::number(V.Float, 'g', 17).toStdString();
    case TKsyValue::vkStr: return V.Text;
    case TKsyValue::vkBytes: {
      std::string out;
      static const char hex[] = "0123456789ABCDEF";
      for (size_t i = 0; i < V.Text.size() && i < 64; ++i) {
        if (i) out += ' ';
        out += hex[static_cast<uint8_t>(V.Text[i]) >> 4];
        out += hex[static_cast<uint8_t>(V.Text[i]) & 15];
      }
      return out;
    }
    default: return KindName(V).toStdString();
  }
}

// ------------------------------------------------------------------------------ text encodings

namespace {
enum TEnc { eUtf8, eAscii, eLatin1, eAnsi, eUtf16Le, eUtf16Be, eUnknown };
// Names are upper-cased and stripped of '-', '_' and spaces, so "utf-16le", "UTF_16_LE" and "Utf
// 16 LE" all match.
TEnc EncodingOf(const std::string& name) {
  QString n = QString::fromStdString(name).toUpper();
  n.remove(u'-').remove(u'_').remove(u' ');
  if (n == u"UTF8") return eUtf8;
  if (n == u"ASCII" || n == u"USASCII") return eAscii;
  if (n == u"ISO88591" || n == u"LATIN1") return eLatin1;
  if (n == u"WINDOWS1252" || n == u"CP1252") return eAnsi;
  if (n == u"UTF16LE") return eUtf16Le;
  if (n == u"UTF16BE") return eUtf16Be;
  return eUnknown;
}
}  // namespace

// Known, when given, tells whether the name was recognised. Latin-1 and unknown names decode each
// byte as the code point of the same value. ASCII turns bytes of 0x80 and above into U+FFFD. The
// result is returned as UTF-8.
std::string KsyDecodeText(const std::string& Bytes, const std::string& Encoding, bool* Known) {
  const TEnc e = EncodingOf(Encoding);
  if (Known) *Known = e != eUnknown;
  const auto* p = reinterpret_cast<const uint8_t*>(Bytes.data());
  const auto n = static_cast<qsizetype>(Bytes.size());
  QString s;
  switch (e) {
    case eUtf8: s = QString::fromUtf8(Bytes.data(), n); break;
    case eAnsi: s = AnsiBytesToString(p, static_cast<int>(n)); break;
    case eUtf16Le:
    case eUtf16Be: {
      QStringDecoder d(e == eUtf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
      s = d(QByteArrayView(Bytes.data(), n));
      break;
    }
    case eAscii:
      for (qsizetype i = 0; i < n; ++i) s += p[i] < 0x80 ? QChar(p[i]) : QChar(0xFFFD);
      break;
    default: s = QString::fromLatin1(Bytes.data(), n); break;
  }
  return s.toStdString();
}

// Returns false as soon as a character cannot be represented, leaving in Bytes the part encoded so
// far. UTF-16 writes each QChar code unit in the chosen byte order, so characters outside the
// basic plane take two units. Latin-1 and unknown names accept only code points below 0x100 and
// otherwise report true.
bool KsyEncodeText(const std::string& Utf8, const std::string& Encoding, std::string& Bytes) {
  const QString s = QString::fromStdString(Utf8);
  Bytes.clear();
  switch (EncodingOf(Encoding)) {
    case eUtf8: Bytes = Utf8; return true;
    case eUtf16Le:
    case eUtf16Be:
      for (QChar c : s) {
        const char16_t u = c.unicode();
        if (EncodingOf(Encoding) == eUtf16Le) Bytes += static_cast<char>(u & 0xFF), Bytes += static_cast<char>(u >> 8);
        else Bytes += static_cast<char>(u >> 8), Bytes += static_cast<char>(u & 0xFF);
      }
      return true;
    case eAnsi:
      for (QChar c : s) {
        uint8_t b;
        if (!UnicodeToAnsi(c.unicode(), b)) return false;
        Bytes += static_cast<char>(b);
      }
      return true;
    case eAscii:
      for (QChar c : s) {
        if (c.unicode() >= 0x80) return false;
        Bytes += static_cast<char>(c.unicode());
      }
      return true;
    default:
      for (QChar c : s) {
        if (c.unicode() >= 0x100) return false;
        Bytes += static_cast<char>(c.unicode());
      }
      return true;
  }
}
