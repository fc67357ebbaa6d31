// The expression language of structure definitions: integers, floats, booleans, strings and
// byte arrays with the usual operators, comparisons, the ternary operator, member access,
// indexing, a few methods (.to_i, .length, .size, ...) and enum references (name::label).
// Expressions are parsed once into a tree and evaluated against a scope that knows the names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TKsyEnum;
class TKsyObjectRef;
class TKsyArrayRef;

struct TKsyValue {
  enum TKind : uint8_t { vkNone, vkInt, vkBool, vkFloat, vkStr, vkBytes, vkObject, vkArray };
  TKind Kind = vkNone;
  int64_t Int = 0;        // vkInt, vkBool (0/1)
  double Float = 0;       // vkFloat
  std::string Text;       // vkStr (UTF-8), vkBytes
  const TKsyEnum* Enum = nullptr;  // an integer of an enum type
  TKsyObjectRef* Object = nullptr;
  TKsyArrayRef* Array = nullptr;

  static TKsyValue OfInt(int64_t v, const TKsyEnum* e = nullptr) { TKsyValue r; r.Kind = vkInt; r.Int = v; r.Enum = e; return r; }
  static TKsyValue OfBool(bool v) { TKsyValue r; r.Kind = vkBool; r.Int = v ? 1 : 0; return r; }
  static TKsyValue OfFloat(double v) { TKsyValue r; r.Kind = vkFloat; r.Float = v; return r; }
  static TKsyValue OfStr(std::string v) { TKsyValue r; r.Kind = vkStr; r.Text = std::move(v); return r; }
  static TKsyValue OfBytes(std::string v) { TKsyValue r; r.Kind = vkBytes; r.Text = std::move(v); return r; }
  static TKsyValue OfObject(TKsyObjectRef* o) { TKsyValue r; r.Kind = vkObject; r.Object = o; return r; }
  static TKsyValue OfArray(TKsyArrayRef* a) { TKsyValue r; r.Kind = vkArray; r.Array = a; return r; }
};

// A structure (or the stream `_io`) whose members an expression may name.
class TKsyObjectRef {
public:
  virtual ~TKsyObjectRef() = default;
  // Raises EKsyError when there is no such member.
  virtual TKsyValue Member(const std::string& Name) = 0;
};

class TKsyArrayRef {
public:
  virtual ~TKsyArrayRef() = default;
  virtual int64_t Count() = 0;
  virtual TKsyValue At(int64_t Index) = 0;  // Index checked by the caller
};

// Where the names of an expression come from.
class TKsyScope {
public:
  virtual ~TKsyScope() = default;
  virtual TKsyValue Lookup(const std::string& Name) = 0;
  // The value of enum::label (Path holds the enum's path, then the label); raises EKsyError.
  virtual TKsyValue EnumValue(const std::vector<std::string>& Path) = 0;
};

struct TKsyExprNode;

class TKsyExpr {
public:
  TKsyExpr() = default;
  // Raises EKsyError with a German message when Text is no expression.
  explicit TKsyExpr(const std::string& Text);
  bool Empty() const { return !FRoot; }
  const std::string& Text() const { return FText; }
  // Raises EKsyError with a German message (a wrong type, division by zero, an unknown name).
  TKsyValue Evaluate(TKsyScope& Scope) const;
  // The integer value; raises EKsyError for anything else.
  int64_t EvaluateInt(TKsyScope& Scope) const;
  bool EvaluateBool(TKsyScope& Scope) const;

private:
  std::string FText;
  std::shared_ptr<const TKsyExprNode> FRoot;
};

// Value comparison as the language's == does it (numbers by value, enums as integers).
bool KsyValuesEqual(const TKsyValue& A, const TKsyValue& B);
// A short text of a value, for messages.
std::string KsyValueText(const TKsyValue& V);

// Bytes of a string field as UTF-8 text, by the definition's encoding name (UTF-8, ASCII,
// ISO-8859-1, windows-1252, UTF-16LE/BE, ...). Known tells whether the name was understood;
// unknown names read the bytes as ISO-8859-1.
std::string KsyDecodeText(const std::string& Bytes, const std::string& Encoding, bool* Known = nullptr);
// The other way round, for entries typed into a string field; false when a character has no
// code in the encoding.
bool KsyEncodeText(const std::string& Utf8, const std::string& Encoding, std::string& Bytes);
