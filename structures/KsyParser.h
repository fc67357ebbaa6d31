// Reads a document through a structure definition, lazily: an object's fields are read when
// they are first asked for, lists of records grow as they are fetched, and nothing is read
// outside the document. Every operation runs on a budget of fields; a definition that loops or
// recurses ends in a German message instead of running away.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "structures/KsyDefinition.h"

class TKsyParser;
class TKsyObject;
class TKsyArray;
struct TKsyField;

// A window onto the document: a structure of a given size reads inside it only.
struct TKsyIo {
  int64_t Begin = 0;
  int64_t Size = 0;
  int64_t End() const { return Begin + Size; }
};

// One value read from the document (a field, or an element of a list).
struct TKsyItem {
  int64_t Pos = -1;     // absolute; -1 for a computed value
  int64_t Size = 0;     // bytes covered
  int BitOffset = 0;    // bit fields: first bit within the byte at Pos, and the number of bits
  int Bits = 0;
  bool BigEndian = false;
  const TKsyTypeRef* Type = nullptr;  // after switch-on; null for plain bytes
  TKsyValue Value;      // numbers and computed values; bytes and strings are read on demand
  bool ValueRead = false;
  int64_t ValueLen = 0;  // bytes and strings: the content's length from Pos (without terminator)
  std::unique_ptr<TKsyObject> Object;
  QString Error;        // the reason this item could not be read
};

class TKsyArray : public TKsyArrayRef {
public:
  TKsyArray(TKsyObject* Owner, const TKsyAttr* Attr, int64_t Pos, int64_t Limit) : FOwner(Owner), FAttr(Attr), FPos(Pos), FNext(Pos), FLimit(Limit) {}
  const TKsyAttr* Attr() const { return FAttr; }
  TKsyObject* Owner() const { return FOwner; }
  // Elements read so far; Done() once the list has ended (Error() tells why, when it broke).
  int64_t Parsed() const { return FKnownCount >= 0 ? FFetched : static_cast<int64_t>(FItems.size()); }
  bool Done() const { return FDone; }
  // Where the element that broke the list starts (with Error()), else -1.
  int64_t ErrorPos() const { return FErrorPos; }
  const QString& Error() const { return FError; }
  // Reads up to Count more elements; returns how many are there now.
  int64_t Fetch(int64_t Count);
  // The element (read already); its structure is read again when it was let go. For a list of
  // fixed-size values the reference holds until the next call.
  TKsyItem& Item(int64_t Index);
  TKsyObject* ItemObject(int64_t Index);
  int64_t Pos() const { return FPos; }
  // The bytes the whole list covers; reads it to the end when that is not known beforehand.
  int64_t Size();

  int64_t Count() override;
  TKsyValue At(int64_t Index) override;

private:
  friend class TKsyObject;
  void ReadOne();
  TKsyObject* FOwner;
  const TKsyAttr* FAttr;
  int64_t FPos, FNext;
  int64_t FLimit;                  // end of the list's data
  int64_t FKnownCount = -1;        // lists of fixed-size elements: computed, never stored
  int64_t FFetched = 0;
  int64_t FCountExpr = -1;         // repeat-expr: how many
  std::vector<TKsyItem> FItems;
  TKsyItem FScratch;               // the element of a fixed-size list last asked for
  bool FDone = false;
  QString FError;
  int64_t FErrorPos = -1;
};

struct TKsyField : TKsyItem {
  const TKsyAttr* Attr = nullptr;
  bool Absent = false;                 // its "if" was false
  std::unique_ptr<TKsyArray> Array;
};

class TKsyObject : public TKsyObjectRef {
public:
  TKsyObject(TKsyParser* Parser, const TKsyType* Type, TKsyObject* Parent, TKsyIo Io, int64_t Start, int64_t Index,
             std::vector<TKsyValue> Params, int Depth);
  ~TKsyObject() override;

  const TKsyType* Type() const { return FType; }
  TKsyObject* Parent() const { return FParent; }
  TKsyParser* Parser() const { return FParser; }
  const TKsyIo& Io() const { return FIo; }
  int64_t Start() const { return FStart; }
  int64_t IndexInList() const { return FIndex; }

  // Reads the whole sequence (within the budget). Fields after a broken one do not exist.
  void ParseAll();
  bool Complete() const { return FDone; }
  // The fields of the sequence read so far; the last one may carry an error.
  int SeqCount() const { return static_cast<int>(FSeq.size()); }
  TKsyField* Seq(int Index) const { return FSeq[static_cast<size_t>(Index)].get(); }
  // The first broken field's reason, or empty.
  QString Error() const;
  // Instances are computed on first use; an error stays in the field.
  int InstanceCount() const { return static_cast<int>(FType->Instances.size()); }
  TKsyField* Instance(int Index);
  // End of the sequence read so far.
  int64_t End() const { return FNext; }
  bool BigEndian() const { return FBigEndian > 0; }

  TKsyValue Member(const std::string& Name) override;
  TKsyValue Lookup(const std::string& Name, int64_t Index, const TKsyValue* Underscore);

  // Value of a field or element for expressions; raises EKsyError for a broken one.
  TKsyValue ValueOf(TKsyItem& Item, const TKsyAttr& Attr);
  TKsyValue FieldValue(TKsyField& Field);

private:
  friend class TKsyArray;
  void ParseNext();
  void ReadField(TKsyField& f, int64_t pos, int64_t index);
  void ReadItem(TKsyItem& item, const TKsyAttr& a, int64_t pos, int64_t limit, int64_t index);
  void ReadBits(TKsyField& f);
  void DecideEndian();
  std::vector<TKsyValue> Arguments(const TKsyTypeRef& t, int64_t index);
  const TKsyTypeRef* Choose(const TKsyTypeRef& t, int64_t index, bool sized);

  class TIoRef : public TKsyObjectRef {
  public:
    explicit TIoRef(TKsyObject* o) : O(o) {}
    TKsyValue Member(const std::string& Name) override;
    TKsyObject* O;
  };

  TKsyParser* FParser;
  const TKsyType* FType;
  TKsyObject* FParent;
  TKsyIo FIo;
  int64_t FStart;
  int64_t FIndex;
  std::vector<TKsyValue> FParams;
  int FDepth;
  int8_t FBigEndian = -1;
  bool FEndianDecided = false;
  std::vector<std::unique_ptr<TKsyField>> FSeq;
  int64_t FNext;
  int64_t FBitPos = 0;
  bool FInBits = false;
  bool FDone = false;
  bool FBusy = false;
  std::vector<std::unique_ptr<TKsyField>> FInstances;
  std::vector<uint8_t> FInstanceBusy;
  TIoRef FIoRef;
};

class TKsyParser {
public:
  static constexpr int64_t DefaultBudget = 2000000;
  static constexpr int MaxDepth = 64;

  // Data must stay valid and unchanged while the parser lives; an edit means a new parser.
  TKsyParser(std::shared_ptr<const TKsyDefinition> Definition, const uint8_t* Data, int64_t Size);
  ~TKsyParser();

  const TKsyDefinition& Definition() const { return *FDef; }
  TKsyObject* Root() { return FRoot.get(); }
  const uint8_t* Data() const { return FData; }
  int64_t DataSize() const { return FSize; }

  // Starts an operation with a fresh budget of parsed fields.
  void BeginOperation(int64_t Budget = DefaultBudget) { FFieldsLeft = Budget; FBudget = Budget; }
  void Tick();
  // Guards evaluation that recurses through instances and nested structures.
  void Enter();
  void Leave() { --FNesting; }

private:
  std::shared_ptr<const TKsyDefinition> FDef;
  const uint8_t* FData;
  int64_t FSize;
  std::unique_ptr<TKsyObject> FRoot;
  int64_t FFieldsLeft = DefaultBudget;
  int64_t FBudget = DefaultBudget;
  int FNesting = 0;
};

// "u4le", "chunk", "u1[]", as the type column shows it.
QString KsyTypeText(const TKsyItem& Item, const TKsyAttr& Attr, bool Array);

// Evaluates an expression as if it were written in Object's type (tests, the dock's messages).
TKsyValue KsyEvaluate(TKsyObject* Object, const std::string& Expression);
