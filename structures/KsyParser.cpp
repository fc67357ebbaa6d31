/*
 * Reads binary data on demand, following a parsed structure definition. The parser owns the root
 * object and enforces two limits: a per-step field budget (Tick) and a cap on nested evaluation
 * (Enter/Leave, taken through TNest). An object reads its seq fields one at a time, so an
 * expression that names a later member makes the object read up to that member first. Instances
 * are read on first access and cached, and a busy flag catches members that depend on themselves.
 * A failure inside a field is kept as text in that field and ends the sequence, while EKsyBudget
 * is always rethrown and so aborts the whole step.
 */
#include "structures/KsyParser.h"

#include <bit>
#include <cstring>

#include "structures/KsyError.h"

namespace {

// Upper bound on nested Enter calls across expression evaluation, field reads and instance reads
// together.
constexpr int kMaxNesting = 200;
// Bytes handed to an expression at most (a comparison with a magic, a length).
constexpr int64_t kMaxExpressionBytes = 16 * 1024 * 1024;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Never returns, so code after a failed check is only reached when the check passed.
[[noreturn]] void Fail(const QString& message) { throw EKsyError(message); }

// Gives expressions their names inside object O; Index is the list element index (-1 outside a
// list) and Underscore is the current element while a repeat-until condition is checked.
class TScope : public TKsyScope {
public:
  TScope(TKsyObject* o, int64_t index, const TKsyValue* underscore) : O(o), Index(index), Underscore(underscore) {}
  TKsyValue Lookup(const std::string& Name) override { return O->Lookup(Name, Index, Underscore); }
  TKsyValue EnumValue(const std::vector<std::string>& Path) override {
    // The last path entry is the label and the ones before it name the enum, so ["a","b","x"]
    // looks up enum a::b and its label x; Path must not be empty.
    const std::vector<std::string> enumPath(Path.begin(), Path.end() - 1);
    std::string name;
    for (const auto& p : enumPath) {
      if (!name.empty()) name += "::";
      name += p;
    }
    // The enum is looked up through the object's type; the joined name is only used in messages.
    const TKsyEnum* e = O->Type()->FindEnum(enumPath);
    if (!e) Fail(QStringLiteral("Die Aufzählung „%1“ ist nicht definiert.").arg(Q(name)));
    const auto it = e->Values.find(Path.back());
    if (it == e->Values.end()) Fail(QStringLiteral("„%1“ ist kein Wert der Aufzählung „%2“.").arg(Q(Path.back()), Q(name)));
    // The result keeps the enum pointer, so comparisons and texts can treat it as an enum value.
    return TKsyValue::OfInt(it->second, e);
  }

private:
  TKsyObject* O;
  int64_t Index;
  const TKsyValue* Underscore;
};

// Enter may throw inside the constructor, and then the destructor never runs, which is why Enter
// undoes its own increment before failing.
struct TNest {
  explicit TNest(TKsyParser* p) : P(p) { P->Enter(); }
  ~TNest() { P->Leave(); }
  TKsyParser* P;
};

// Builds an unsigned number from w bytes; big-endian treats p[0] as most significant, so bytes 01
// 02 give 0x0102, and little-endian gives 0x0201.
uint64_t ReadUInt(const uint8_t* p, int w, bool be) {
  uint64_t v = 0;
  if (be)
    for (int i = 0; i < w; ++i) v = (v << 8) | p[i];
  else
    for (int i = w - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Upper-case hex of at most the first 16 bytes, separated by spaces and followed by an ellipsis
// when longer: {0x4a, 0x0f} gives "4A 0F".
QString HexText(const uint8_t* p, int64_t n) {
  QString out;
  for (int64_t i = 0; i < n && i < 16; ++i) out += QStringLiteral("%1 ").arg(p[i], 2, 16, QLatin1Char('0')).toUpper();
  if (n > 16) out += QStringLiteral("… ");
  return out.trimmed();
}

}  // namespace

// ================================================================================== parser

TKsyParser::TKsyParser(std::shared_ptr<const TKsyDefinition> Definition, const uint8_t* Data, int64_t Size)
    : FDef(std::move(Definition)), FData(Data), FSize(Size) {
  // The root spans all data from offset 0, has no parent and no parameters, uses index -1 (not a
  // list element) and depth 0.
  FRoot = std::make_unique<TKsyObject>(this, &FDef->Root, nullptr, TKsyIo{0, Size}, 0, -1, std::vector<TKsyValue>(), 0);
}

TKsyParser::~TKsyParser() = default;

// The budget is counted down once per field, instance or list element; it is thrown as EKsyBudget,
// which every catch below rethrows instead of storing it as a field error.
void TKsyParser::Tick() {
  if (--FFieldsLeft < 0)
    throw EKsyBudget(QStringLiteral("Abgebrochen: mehr als %1 Felder in einem Schritt (läuft die Definition im Kreis?).").arg(FBudget));
}

void TKsyParser::Enter() {
  if (++FNesting > kMaxNesting) {
    // The increment is undone here because TNest's destructor will not run when its constructor
    // throws, and the count must stay balanced.
    --FNesting;
    Fail(QStringLiteral("Die Auswertung ist zu tief verschachtelt (mehr als %1 Stufen); verweist die Definition auf sich selbst?").arg(kMaxNesting));
  }
}

// ================================================================================== object

TKsyObject::TKsyObject(TKsyParser* Parser, const TKsyType* Type, TKsyObject* Parent, TKsyIo Io, int64_t Start,
                       int64_t Index, std::vector<TKsyValue> Params, int Depth)
    : FParser(Parser), FType(Type), FParent(Parent), FIo(Io), FStart(Start), FIndex(Index), FParams(std::move(Params)),
      FDepth(Depth), FNext(Start), FIoRef(this) {
  // One cache slot and one busy flag per instance, at the same index as in Type->Instances.
  FInstances.resize(Type->Instances.size());
  FInstanceBusy.resize(Type->Instances.size());
  // A type without seq fields has nothing left to read from the start.
  FDone = Type->Seq.empty();
}

TKsyObject::~TKsyObject() = default;

// Only the last read seq field can carry an error, because ParseNext stops after the first failing
// field; an unnamed field is reported as "contents".
QString TKsyObject::Error() const {
  if (!FSeq.empty() && !FSeq.back()->Error.isEmpty())
    return QStringLiteral("„%1“: %2").arg(Q(FSeq.back()->Attr->Id.empty() ? std::string("contents") : FSeq.back()->Attr->Id),
                                       FSeq.back()->Error);
  return QString();
}

// Walks from the object's own type out through the enclosing types: a fixed Endian wins, and an
// endian switch is only evaluated when it sits on the object's own type. A switch on an enclosing
// type ends the walk, so the order comes from the parent object instead. A negative FBigEndian
// means undecided, and ReadItem rejects that for multi-byte numbers.
void TKsyObject::DecideEndian() {
  if (FEndianDecided) return;
  // Set before the switch is evaluated, so a switch expression that reads fields (and through
  // ParseNext comes back here) does not recurse.
  FEndianDecided = true;
  for (const TKsyType* t = FType; t; t = t->Parent) {
    if (t->Endian >= 0) { FBigEndian = t->Endian; return; }
    if (!t->EndianSwitch.Empty()) {
      if (t != FType) break;
      TScope sc(this, -1, nullptr);
      const TKsyValue v = t->EndianSwitch.Evaluate(sc);
      for (const auto& [key, endian] : t->EndianCases)
        if (key.Empty() || KsyValuesEqual(key.Evaluate(sc), v)) { FBigEndian = endian; return; }
      Fail(QStringLiteral("Kein Fall von „endian“ passt zum Wert %1.").arg(Q(KsyValueText(v))));
    }
  }
  // The parent decides first, then its order is inherited.
  if (FParent) {
    FParent->DecideEndian();
    FBigEndian = FParent->FBigEndian;
  }
}

void TKsyObject::ParseAll() {
  while (!FDone) ParseNext();
}

// Reads seq attribute number FSeq.size(), that is the first one not yet read.
void TKsyObject::ParseNext() {
  if (FDone) return;
  const size_t i = FSeq.size();
  const TKsyAttr& a = FType->Seq[i];
  // Reached when an expression of the field being read names this field or a later one, because
  // Member then calls ParseNext again while FBusy is still set.
  if (FBusy) Fail(QStringLiteral("„%1“ wird gebraucht, bevor es gelesen ist.").arg(Q(a.Id)));
  TNest nest(FParser);
  FBusy = true;
  // Clears FBusy on every way out, including exceptions.
  struct TReset { bool& B; ~TReset() { B = false; } } reset{FBusy};
  auto f = std::make_unique<TKsyField>();
  f->Attr = &a;
  f->Pos = FNext;
  try {
    FParser->Tick();
    DecideEndian();
    TScope sc(this, -1, nullptr);
    // An absent field takes no bytes, so FNext stays where it was.
    if (a.If && !a.If->EvaluateBool(sc)) {
      f->Absent = true;
    } else if (a.Type.Kind == kkBits && a.Repeat == krNone) {
      ReadBits(*f);
    } else {
      // Any field that is not a bit field starts again on a whole byte at FNext.
      FInBits = false;
      ReadField(*f, FNext, -1);
      // FNext only moves past a field that was read without error.
      if (f->Error.isEmpty()) FNext = f->Pos + f->Size;
    }
  } catch (const EKsyBudget&) {
    throw;
  } catch (const EKsyError& e) {
    f->Error = e.Message();
  }
  // After the first failing field, the fields behind it are never read.
  if (!f->Error.isEmpty()) FDone = true;
  FSeq.push_back(std::move(f));
  if (FSeq.size() == FType->Seq.size()) FDone = true;
}

// Continues at FBitPos right after another bit field, otherwise at the start of byte FNext.
void TKsyObject::ReadBits(TKsyField& f) {
  const TKsyAttr& a = *f.Attr;
  const int w = a.Type.Width;
  const int64_t bitPos = FInBits ? FBitPos : FNext * 8;
  if (bitPos + w > FIo.End() * 8) Fail(QStringLiteral("Das Bitfeld reicht über das Ende der Daten hinaus."));
  bool little = false;
  // The field type's own endianness wins; otherwise the bits are little-endian if any enclosing
  // type says so.
  if (a.Type.Endian >= 0) little = a.Type.Endian == 0;
  else
    for (const TKsyType* t = FType; t; t = t->Parent)
      if (t->BitLittleEndian) { little = true; break; }
  const uint8_t* data = FParser->Data();
  uint64_t v = 0;
  // Big-endian order takes each byte's bits from the most significant one down: for byte 0xB0 and
  // w = 3 that gives bits 1,0,1, so 5. Little-endian takes bits 0,1,2 and puts bit k at value bit
  // k, which gives 0.
  for (int k = 0; k < w; ++k) {
    const int64_t b = bitPos + k;
    const uint8_t byte = data[b / 8];
    if (little) v |= static_cast<uint64_t>((byte >> (b % 8)) & 1) << k;
    else v = (v << 1) | ((byte >> (7 - b % 8)) & 1);
  }
  f.Pos = bitPos / 8;
  f.BitOffset = static_cast<int>(bitPos % 8);
  f.Bits = w;
  // Counts every byte the bits touch: offset 5 with width 6 gives (5+6+7)/8 = 2.
  f.Size = (f.BitOffset + w + 7) / 8;
  f.Type = &a.Type;
  f.BigEndian = !little;
  // A one-bit field without an enum becomes a boolean.
  f.Value = w == 1 && !a.Enum ? TKsyValue::OfBool(v != 0) : TKsyValue::OfInt(static_cast<int64_t>(v), a.Enum);
  f.ValueRead = true;
  FBitPos = bitPos + w;
  FInBits = true;
  // Rounds up, so a partly used byte counts as consumed for the next non-bit field.
  FNext = (FBitPos + 7) / 8;
}

// A list of fixed-size elements with repeat-expr only checks that its count fits, and repeat-eos
// only takes the rest of the data; in both cases elements are read later through TKsyArray. All
// other lists (repeat-until, or elements of varying size) are read here in full.
void TKsyObject::ReadField(TKsyField& f, int64_t pos, int64_t index) {
  const TKsyAttr& a = *f.Attr;
  f.Pos = pos;
  if (a.Repeat == krNone) {
    ReadItem(f, a, pos, -1, index);
    return;
  }
  if (a.Type.Kind == kkBits) Fail(QStringLiteral("Listen von Bitfeldern werden nicht unterstützt."));
  TScope sc(this, index, nullptr);
  const int64_t end = FIo.End();
  auto arr = std::make_unique<TKsyArray>(this, &a, pos, end);
  if (a.Repeat == krExpr) {
    const int64_t n = a.RepeatExpr.EvaluateInt(sc);
    if (n < 0) Fail(QStringLiteral("Die Anzahl %1 ist negativ.").arg(n));
    arr->FCountExpr = n;
    if (a.FixedSize >= 0 && a.Type.Kind != kkSwitch) {
      // Dividing instead of multiplying avoids overflow: with 10 bytes left and 4-byte elements at
      // most 2 fit, so n = 3 fails; FixedSize 0 skips the check.
      if (a.FixedSize > 0 && n > (end - pos) / a.FixedSize)
        Fail(QStringLiteral("%1 Elemente zu je %2 Bytes reichen über das Ende der Daten hinaus.").arg(n).arg(a.FixedSize));
      arr->FKnownCount = n;
      arr->FDone = n == 0;
      f.Size = n * a.FixedSize;
      f.Array = std::move(arr);
      return;
    }
  } else if (a.Repeat == krEos) {
    // Up to the end of the data: known without reading the elements, which come on demand.
    f.Size = end - pos;
    f.Array = std::move(arr);
    return;
  }
  while (!arr->FDone) arr->ReadOne();
  // On an element error the array's FNext still points just after the last good element.
  f.Size = arr->FNext - pos;
  if (!arr->FError.isEmpty()) f.Error = arr->FError;
  f.Array = std::move(arr);
}

// Cases are tried in order, and the default case is only used when no other case matches. With no
// match, a field that has a size gets null and is read as plain bytes; a field without a size
// fails.
const TKsyTypeRef* TKsyObject::Choose(const TKsyTypeRef& t, int64_t index, bool sized) {
  if (t.Kind != kkSwitch) return &t;
  TScope sc(this, index, nullptr);
  const TKsyValue v = t.SwitchOn.Evaluate(sc);
  for (size_t i = 0; i < t.Cases.size(); ++i) {
    if (static_cast<int>(i) == t.DefaultCase) continue;
    if (KsyValuesEqual(t.Cases[i].Match.Evaluate(sc), v)) return &t.Cases[i].Type;
  }
  if (t.DefaultCase >= 0) return &t.Cases[static_cast<size_t>(t.DefaultCase)].Type;
  if (!sized) Fail(QStringLiteral("Kein Fall passt zum Wert %1 von „%2“.").arg(Q(KsyValueText(v)), Q(t.SwitchOn.Text())));
  return nullptr;
}

// Arguments are evaluated in this object's scope, so they can name its fields and the element's
// _index.
std::vector<TKsyValue> TKsyObject::Arguments(const TKsyTypeRef& t, int64_t index) {
  std::vector<TKsyValue> args;
  TScope sc(this, index, nullptr);
  for (const TKsyExpr& e : t.Args) args.push_back(e.Evaluate(sc));
  return args;
}

// Reads one value at pos; limit serves as the starting size when the attribute gives none (-1
// meaning no size), and a size of -1 means the item's extent comes from its type.
void TKsyObject::ReadItem(TKsyItem& item, const TKsyAttr& a, int64_t pos, int64_t limit, int64_t index) {
  TScope sc(this, index, nullptr);
  item.Pos = pos;
  item.BigEndian = FBigEndian > 0;
  const int64_t end = FIo.End();
  const uint8_t* data = FParser->Data();
  // pos equal to end is allowed, which makes an empty field at the end of the data possible.
  if (pos < FIo.Begin || pos > end) Fail(QStringLiteral("Die Position %1 liegt außerhalb der Daten.").arg(pos));
  int64_t size = limit;
  if (a.Size) {
    size = a.Size->EvaluateInt(sc);
    if (size < 0) Fail(QStringLiteral("Die Größe %1 ist negativ.").arg(size));
    if (size > end - pos)
      Fail(QStringLiteral("Die Größe %1 reicht über das Ende der Daten hinaus (es bleiben %2 Bytes).").arg(size).arg(end - pos));
  } else if (a.SizeEos) {
    size = end - pos;
  }
  if (a.Contents) {
    const auto n = static_cast<int64_t>(a.Contents->size());
    if (n > end - pos) Fail(QStringLiteral("Erwartet %1, aber die Daten enden vorher.").arg(HexText(reinterpret_cast<const uint8_t*>(a.Contents->data()), n)));
    if (std::memcmp(data + pos, a.Contents->data(), static_cast<size_t>(n)) != 0)
      Fail(QStringLiteral("Erwartet %1, gefunden %2.")
               .arg(HexText(reinterpret_cast<const uint8_t*>(a.Contents->data()), n), HexText(data + pos, n)));
    // With an explicit size the item covers that size, but its value is only the contents bytes.
    item.Size = size >= 0 ? size : n;
    item.ValueLen = n;
    item.Value = TKsyValue::OfBytes(*a.Contents);
    item.ValueRead = true;
    return;
  }
  // A null type (an unmatched switch on a sized field) falls through to the plain-bytes branch.
  const TKsyTypeRef* t = Choose(a.Type, index, size >= 0);
  item.Type = t;
  switch (t ? t->Kind : kkBytes) {
    case kkUnsigned:
    case kkSigned:
    case kkFloat: {
      const int w = t->Width;
      if (w > end - pos)
        Fail(QStringLiteral("Das Feld braucht %1 Bytes, bis zum Ende der Daten bleiben %2.").arg(w).arg(end - pos));
      if (size >= 0 && size < w) Fail(QStringLiteral("Das Feld braucht %1 Bytes, „size“ erlaubt nur %2.").arg(w).arg(size));
      bool be = false;
      // A number type with its own endianness needs no object order, and neither does a single
      // byte.
      if (t->Endian >= 0) be = t->Endian > 0;
      else if (w > 1) {
        if (FBigEndian < 0) Fail(QStringLiteral("Die Bytereihenfolge ist nicht festgelegt (meta/endian fehlt)."));
        be = FBigEndian > 0;
      }
      item.BigEndian = be;
      const uint64_t raw = ReadUInt(data + pos, w, be);
      if (t->Kind == kkFloat) {
        // Reinterprets the raw bits as an IEEE float (4 bytes) or double (8 bytes).
        item.Value = TKsyValue::OfFloat(w == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(raw)))
                                               : std::bit_cast<double>(raw));
      } else if (t->Kind == kkSigned && w < 8) {
        // Sign extension: for w = 2 and raw 0xFFFE the shift is 48, and the arithmetic shift back
        // gives -2.
        const int shift = 64 - 8 * w;
        item.Value = TKsyValue::OfInt(static_cast<int64_t>(raw << shift) >> shift, a.Enum);
      } else {
        item.Value = TKsyValue::OfInt(static_cast<int64_t>(raw), a.Enum);
      }
      item.ValueRead = true;
      // A size larger than the width keeps the extra bytes inside the field but ignores them.
      item.Size = size >= 0 ? size : w;
      return;
    }
    // Reached for bit types in instances or list elements; only ParseNext sends bit fields to
    // ReadBits.
    case kkBits: Fail(QStringLiteral("Bitfelder sind nur direkt in „seq“ möglich."));
    case kkUser: {
      if (FDepth + 1 > TKsyParser::MaxDepth)
        Fail(QStringLiteral("Die Strukturen sind zu tief verschachtelt (mehr als %1 Ebenen); verweist ein Typ auf sich selbst?")
                 .arg(TKsyParser::MaxDepth));
      // With a size the substructure gets its own io window [pos, pos+size), so its _io.size and
      // _io.eof refer to that window; without one it shares this object's io.
      const TKsyIo io = size >= 0 ? TKsyIo{pos, size} : FIo;
      item.Object = std::make_unique<TKsyObject>(FParser, t->User, this, io, pos, index, Arguments(*t, index), FDepth + 1);
      item.Object->ParseAll();
      // Without a size, the item spans as far as the substructure read.
      item.Size = size >= 0 ? size : item.Object->End() - pos;
      // The item is kept with its substructure even when that substructure failed, so the part
      // read so far remains.
      item.Error = item.Object->Error();
      return;
    }
    // Plain bytes and strings: only the extent is settled here, and ValueOf copies or decodes the
    // value when it is needed.
    default: {
      const int64_t regionEnd = size >= 0 ? pos + size : end;
      if (a.Terminator >= 0) {
        const auto* hit = static_cast<const uint8_t*>(
            std::memchr(data + pos, a.Terminator, static_cast<size_t>(regionEnd - pos)));
        if (!hit) {
          // With a size but no terminator, the whole size is the value.
          if (size < 0) Fail(QStringLiteral("Das Endezeichen %1 fehlt bis zum Ende der Daten.").arg(a.Terminator));
          item.ValueLen = size;
          item.Size = size;
        } else {
          const int64_t at = hit - data;
          // For "AB\0" at pos 10 the terminator is found at 12: ValueLen is 2 (3 with Include),
          // Size is 3 with Consume, and an explicit size overrides Size.
          item.ValueLen = at - pos + (a.Include ? 1 : 0);
          item.Size = size >= 0 ? size : at - pos + (a.Consume ? 1 : 0);
        }
      } else {
        if (size < 0) {
          if (a.Type.Kind == kkSwitch) Fail(QStringLiteral("Kein Fall von „%1“ passt, und eine Größe fehlt.").arg(Q(a.Type.SwitchOn.Text())));
          Fail(QStringLiteral("Dem Feld fehlt „size“ oder „size-eos“."));
        }
        item.ValueLen = size;
        item.Size = size;
      }
      return;
    }
  }
}

// Turns the item into a value once and caches it through ValueRead; strings are decoded with the
// attribute's encoding, or with the type's effective encoding when the attribute names none.
TKsyValue TKsyObject::ValueOf(TKsyItem& item, const TKsyAttr& a) {
  if (!item.Error.isEmpty()) Fail(item.Error);
  if (item.Object) return TKsyValue::OfObject(item.Object.get());
  if (!item.ValueRead) {
    // Limits how many bytes are copied into one expression value.
    if (item.ValueLen > kMaxExpressionBytes)
      Fail(QStringLiteral("„%1“ ist mit %2 Bytes zu groß für einen Ausdruck.").arg(Q(a.Id)).arg(item.ValueLen));
    std::string bytes(reinterpret_cast<const char*>(FParser->Data() + item.Pos), static_cast<size_t>(item.ValueLen));
    if (item.Type && (item.Type->Kind == kkStr || item.Type->Kind == kkStrz))
      item.Value = TKsyValue::OfStr(KsyDecodeText(bytes, a.Encoding.empty() ? FType->EffectiveEncoding() : a.Encoding));
    else
      item.Value = TKsyValue::OfBytes(std::move(bytes));
    item.ValueRead = true;
  }
  return item.Value;
}

// An absent field gives a vkNone value, and a list gives its array reference.
TKsyValue TKsyObject::FieldValue(TKsyField& f) {
  if (!f.Error.isEmpty()) Fail(QStringLiteral("„%1“ ist nicht lesbar: %2").arg(Q(f.Attr->Id), f.Error));
  if (f.Absent) return TKsyValue();
  if (f.Array) return TKsyValue::OfArray(f.Array.get());
  return ValueOf(f, *f.Attr);
}

// The first result, an error included, stays in the slot and is returned on every later call.
TKsyField* TKsyObject::Instance(int Index) {
  auto& slot = FInstances[static_cast<size_t>(Index)];
  if (slot) return slot.get();
  const TKsyAttr& a = FType->Instances[static_cast<size_t>(Index)];
  // The busy flag is still set only while this same instance is being computed, which means it
  // depends on itself.
  if (FInstanceBusy[static_cast<size_t>(Index)]) Fail(QStringLiteral("„%1“ hängt von sich selbst ab.").arg(Q(a.Id)));
  TNest nest(FParser);
  FInstanceBusy[static_cast<size_t>(Index)] = 1;
  struct TReset { uint8_t& B; ~TReset() { B = 0; } } reset{FInstanceBusy[static_cast<size_t>(Index)]};
  auto f = std::make_unique<TKsyField>();
  f->Attr = &a;
  try {
    FParser->Tick();
    DecideEndian();
    TScope sc(this, -1, nullptr);
    if (a.If && !a.If->EvaluateBool(sc)) {
      f->Absent = true;
    } else if (a.Value) {
      f->Value = a.Value->Evaluate(sc);
      // The enum type is attached only to integer results.
      if (a.Enum && f->Value.Kind == TKsyValue::vkInt) f->Value.Enum = a.Enum;
      f->ValueRead = true;
    } else {
      // pos is relative to the io window's start, and without pos the instance is read at the
      // object's own start; rel equal to FIo.Size is still allowed.
      int64_t rel = 0;
      if (a.Pos) rel = a.Pos->EvaluateInt(sc);
      else rel = FStart - FIo.Begin;
      if (rel < 0 || rel > FIo.Size)
        Fail(QStringLiteral("Die Position %1 liegt außerhalb der Daten (%2 Bytes).").arg(rel).arg(FIo.Size));
      ReadField(*f, FIo.Begin + rel, -1);
    }
  } catch (const EKsyBudget&) {
    throw;
  } catch (const EKsyError& e) {
    f->Error = e.Message();
  }
  slot = std::move(f);
  return slot.get();
}

// _ and _index come from the scope arguments, and every other name goes to Member.
TKsyValue TKsyObject::Lookup(const std::string& Name, int64_t Index, const TKsyValue* Underscore) {
  if (Name == "_") {
    if (!Underscore) Fail(QStringLiteral("„_“ gibt es nur in „repeat-until“."));
    return *Underscore;
  }
  if (Name == "_index") {
    if (Index < 0) Fail(QStringLiteral("„_index“ gibt es nur in Listen."));
    return TKsyValue::OfInt(Index);
  }
  return Member(Name);
}

// Names are resolved in this order: _root/_parent/_io, then parameters, seq fields, instances; a
// parameter index beyond the arguments given falls through to the later kinds.
TKsyValue TKsyObject::Member(const std::string& Name) {
  if (Name == "_root") return TKsyValue::OfObject(FParser->Root());
  if (Name == "_parent") {
    if (!FParent) Fail(QStringLiteral("Die oberste Struktur hat kein „_parent“."));
    return TKsyValue::OfObject(FParent);
  }
  if (Name == "_io") return TKsyValue::OfObject(&FIoRef);
  if (const int p = FType->ParamIndex(Name); p >= 0 && p < static_cast<int>(FParams.size())) return FParams[static_cast<size_t>(p)];
  // Reads seq fields up to the named one; if an earlier field fails, the sequence ends before it.
  if (const int s = FType->SeqIndex(Name); s >= 0) {
    while (static_cast<int>(FSeq.size()) <= s && !FDone) ParseNext();
    if (s >= static_cast<int>(FSeq.size()))
      Fail(QStringLiteral("„%1“ fehlt, weil ein Feld davor nicht lesbar ist.").arg(Q(Name)));
    return FieldValue(*FSeq[static_cast<size_t>(s)]);
  }
  if (const int i = FType->InstanceIndex(Name); i >= 0) return FieldValue(*Instance(i));
  Fail(QStringLiteral("„%1“ ist in „%2“ nicht bekannt.").arg(Q(Name), Q(FType->Name)));
}

// pos is relative to the io window, and it uses the owner's FNext, which ReadOne points at the
// list's position while an element is read.
TKsyValue TKsyObject::TIoRef::Member(const std::string& Name) {
  if (Name == "size") return TKsyValue::OfInt(O->FIo.Size);
  if (Name == "pos") return TKsyValue::OfInt(O->FNext - O->FIo.Begin);
  if (Name == "eof") return TKsyValue::OfBool(O->FNext >= O->FIo.End());
  Fail(QStringLiteral("„_io“ hat kein „%1“.").arg(Q(Name)));
}

// ================================================================================== arrays

void TKsyArray::ReadOne() {
  // Reads one more element, or marks the list done when repeat-expr has reached its count or
  // repeat-eos has reached the limit.
  if (FDone) return;
  const auto i = static_cast<int64_t>(FItems.size());
  if ((FAttr->Repeat == krExpr && i >= FCountExpr) || (FAttr->Repeat == krEos && FNext >= FLimit)) {
    FDone = true;
    return;
  }
  FOwner->FParser->Tick();
  TNest nest(FOwner->FParser);
  // `_io.pos` and `_io.eof` inside the list speak of the list's own position.
  struct TCursor {
    // Puts the owner's FNext back when the element is done, on every way out including exceptions.
    int64_t& Next;
    int64_t Saved;
    ~TCursor() { Next = Saved; }
  } cursor{FOwner->FNext, FOwner->FNext};
  FOwner->FNext = FNext;
  TKsyItem item;
  try {
    // The element number goes into the scope, so _index works inside the element.
    FOwner->ReadItem(item, *FAttr, FNext, -1, i);
  } catch (const EKsyBudget&) {
    throw;
  } catch (const EKsyError& e) {
    item.Error = e.Message();
  }
  if (!item.Error.isEmpty()) {
    // A failing element ends the list, and its number goes into the list's error.
    FError = QStringLiteral("Element %1: %2").arg(i).arg(item.Error);
    FErrorPos = FNext;
    FDone = true;
    return;
  }
  FNext = item.Pos + item.Size;
  // The owner's FNext stays moved only until the cursor restores it, long enough for _io.pos and
  // _io.eof in the repeat-until condition to see the position after this element.
  FOwner->FNext = FNext;
  if (FAttr->Repeat == krUntil) {
    // _ is the element just read: its structure or its value.
    const TKsyValue v = item.Object ? TKsyValue::OfObject(item.Object.get()) : FOwner->ValueOf(item, *FAttr);
    TScope sc(FOwner, i, &v);
    try {
      if (FAttr->RepeatExpr.EvaluateBool(sc)) FDone = true;
    } catch (const EKsyBudget&) {
      throw;
    } catch (const EKsyError& e) {
      FError = QStringLiteral("Element %1: %2").arg(i).arg(e.Message());
      FErrorPos = FNext;
      FDone = true;
    }
    // Without an end at the data's end a list that never meets its condition breaks there.
    if (!FDone && FNext >= FLimit) {
      // Checked after the condition, so an element that ends exactly at the limit can still
      // satisfy it.
      FError = QStringLiteral("Die Bedingung von „repeat-until“ trifft bis zum Ende der Daten nicht zu.");
      FErrorPos = FNext;
      FDone = true;
    }
  } else if (FAttr->Repeat == krEos && item.Size == 0) {
    // A zero-size element in a repeat-eos list would never reach the limit, so the list stops
    // here.
    FError = QStringLiteral("Element %1 belegt kein Byte; die Liste endet hier.").arg(i);
    FErrorPos = FNext;
    FDone = true;
  }
  // Structures are let go and read again when someone looks at them: a list of 100 000 records
  // keeps only where each one is.
  item.Object.reset();
  // A structure element keeps only its position and size; ItemObject builds it again.
  FItems.push_back(std::move(item));
  if (FAttr->Repeat == krExpr && static_cast<int64_t>(FItems.size()) >= FCountExpr) FDone = true;
}

// With a known count nothing is read and only the counter moves: known 10, fetched 8, Count 5
// gives 10 and marks the list done. Otherwise up to Count more elements are read.
int64_t TKsyArray::Fetch(int64_t Count) {
  if (FKnownCount >= 0) {
    FFetched = std::min(FKnownCount, FFetched + std::max<int64_t>(Count, 0));
    FDone = FFetched >= FKnownCount;
    return FFetched;
  }
  for (int64_t k = 0; k < Count && !FDone; ++k) ReadOne();
  return Parsed();
}

// Elements of a list with a known count are read again on each call into FScratch, so the
// reference stays valid only until the next Item call on this array.
TKsyItem& TKsyArray::Item(int64_t Index) {
  if (FKnownCount < 0) return FItems[static_cast<size_t>(Index)];
  FScratch = TKsyItem();
  try {
    FOwner->ReadItem(FScratch, *FAttr, FPos + Index * FAttr->FixedSize, -1, Index);
  } catch (const EKsyBudget&) {
    throw;
  } catch (const EKsyError& e) {
    // Read errors stay in the returned item instead of being thrown, with the element's expected
    // place and size.
    FScratch.Pos = FPos + Index * FAttr->FixedSize;
    FScratch.Size = FAttr->FixedSize;
    FScratch.Error = e.Message();
  }
  return FScratch;
}

// Builds the element's structure and reads it fully; elements stored by ReadOne had theirs
// dropped, so they are rebuilt here as well.
TKsyObject* TKsyArray::ItemObject(int64_t Index) {
  TKsyItem& item = Item(Index);
  if (item.Object) return item.Object.get();
  if (!item.Type || item.Type->Kind != kkUser) return nullptr;
  // The element gets its own io window only when the attribute has a size.
  const TKsyIo io = FAttr->Size ? TKsyIo{item.Pos, item.Size} : FOwner->FIo;
  item.Object = std::make_unique<TKsyObject>(FOwner->FParser, item.Type->User, FOwner, io, item.Pos, Index,
                                             FOwner->Arguments(*item.Type, Index), FOwner->FDepth + 1);
  item.Object->ParseAll();
  return item.Object.get();
}

// Known count and repeat-eos lists give their size without reading elements; other lists are read
// to their end first.
int64_t TKsyArray::Size() {
  if (FKnownCount >= 0) return FKnownCount * FAttr->FixedSize;
  if (FAttr->Repeat == krEos) return FLimit - FPos;
  while (!FDone) ReadOne();
  return FNext - FPos;
}

int64_t TKsyArray::Count() {
  // Lists without a known count are read to their end before counting.
  if (FKnownCount >= 0) return FKnownCount;
  while (!FDone) ReadOne();
  return static_cast<int64_t>(FItems.size());
}

TKsyValue TKsyArray::At(int64_t Index) {
  // Reads only as far as the requested index needs.
  if (FKnownCount < 0)
    while (static_cast<int64_t>(FItems.size()) <= Index && !FDone) ReadOne();
  const int64_t n = FKnownCount >= 0 ? FKnownCount : static_cast<int64_t>(FItems.size());
  if (Index < 0 || Index >= n) Fail(QStringLiteral("Der Index %1 liegt außerhalb der %2 Elemente.").arg(Index).arg(n));
  if (TKsyObject* o = ItemObject(Index)) return TKsyValue::OfObject(o);
  return FOwner->ValueOf(Item(Index), *FAttr);
}

// ================================================================================== texts

QString KsyTypeText(const TKsyItem& Item, const TKsyAttr& Attr, bool Array) {
  // The type's name for display: contents, then the chosen type's text, then "value" for value
  // instances or "bytes" for an unresolved switch, then the declared text; lists get "[]".
  QString t;
  if (Attr.Contents) t = QStringLiteral("contents");
  else if (Item.Type) t = Q(Item.Type->Text);
  else if (Attr.Type.Kind == kkSwitch || Attr.Value) t = Attr.Value ? QStringLiteral("value") : QStringLiteral("bytes");
  else t = Q(Attr.Type.Text.empty() ? std::string("bytes") : Attr.Type.Text);
  if (t.isEmpty()) t = QStringLiteral("bytes");
  return Array ? t + QStringLiteral("[]") : t;
}

// Parses the expression again on each call and evaluates it in the object's scope, with no list
// index and no _.
TKsyValue KsyEvaluate(TKsyObject* Object, const std::string& Expression) {
  TScope sc(Object, -1, nullptr);
  return TKsyExpr(Expression).Evaluate(sc);
}
