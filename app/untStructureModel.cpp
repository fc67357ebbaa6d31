/*
 * Presents a lazily parsed structure as a Qt item model, in which each TNode stands for the root,
 * a sequence field, an instance, a list element or an error row. A node's children are made by
 * Build only when index, rowCount or IndexAt first reach it. A list gets its first FetchChunk
 * elements in Build and further chunks through canFetchMore and fetchMore, with an error row added
 * once the list is done and broken. data, flags and setData reach the field behind a node through
 * ItemOf, format it with StructureValueText and write edits back through WriteBytes. Each entry
 * point that reads the parser checks Valid, calls BeginOperation first and catches EKsyError.
 */
#include "app/untStructureModel.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

#include "app/untDataValues.h"
#include "structures/KsyError.h"

namespace {

// Text values are cut after 64 characters and byte values after 64 bytes, each followed by an
// ellipsis.
constexpr int kShownChars = 64;
constexpr int kShownBytes = 64;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A null type counts as no number.
bool IsNumber(const TKsyTypeRef* t) { return t && (t->Kind == kkUnsigned || t->Kind == kkSigned || t->Kind == kkFloat); }

// Floats of width 4 map to the 32-bit field and every other float width to the 64-bit one; integer
// widths other than 1, 2 and 4 fall through to the 64-bit fields.
TInspectorField FieldFor(const TKsyTypeRef& t) {
  if (t.Kind == kkFloat) return t.Width == 4 ? ifFloat32 : ifFloat64;
  const bool s = t.Kind == kkSigned;
  switch (t.Width) {
    case 1: return s ? ifInt8 : ifUInt8;
    case 2: return s ? ifInt16 : ifUInt16;
    case 4: return s ? ifInt32 : ifUInt32;
    default: return s ? ifInt64 : ifUInt64;
  }
}

// A value 3 with the label "Blau" gives "Blau (3)"; a value without a label gives the number and a
// notice that names the enum.
QString EnumText(const TKsyValue& v) {
  const auto it = v.Enum->Labels.find(v.Int);
  if (it == v.Enum->Labels.end())
    return QStringLiteral("%1 – kein Wert der Aufzählung „%2“").arg(v.Int).arg(Q(v.Enum->Name));
  return QStringLiteral("%1 (%2)").arg(Q(it->second)).arg(v.Int);
}

// Trailing NUL characters are dropped and inner ones shown as the NUL control picture, so "AB\0\0"
// becomes „AB“; anything longer than 64 characters keeps 64 and gets an ellipsis.
QString Shorten(QString s) {
  while (s.endsWith(QChar(0))) s.chop(1);
  s.replace(QChar(0), QChar(0x2400));
  if (s.size() > kShownChars) s = s.left(kShownChars) + QStringLiteral("…");
  return QStringLiteral("„%1“").arg(s);
}

// Upper-case two-digit hex separated by spaces, so bytes 0x0A and 0xFF give "0A FF"; past 64 bytes
// only the first 64 are shown, then " …".
QString HexBytes(const uint8_t* p, int64_t n) {
  QString out;
  for (int64_t i = 0; i < n && i < kShownBytes; ++i) {
    if (i) out += u' ';
    out += QStringLiteral("%1").arg(p[i], 2, 16, QLatin1Char('0')).toUpper();
  }
  if (n > kShownBytes) out += QStringLiteral(" …");
  return out;
}

}  // namespace

// Checks in order: whole-byte numbers read straight from the data at Pos (an enum label wins),
// other read values that are neither bytes nor strings, string and byte values without a position,
// positioned strings decoded from the data, and hex for the rest.
QString StructureValueText(TKsyObject& Owner, TKsyItem& Item, const TKsyAttr& Attr) {
  const uint8_t* data = Owner.Parser()->Data();
  // Bits == 0 keeps bit fields out, since they do not start on a byte; they are shown from their
  // read value below.
  if (Item.Pos >= 0 && IsNumber(Item.Type) && Item.Bits == 0) {
    if (Item.Value.Enum) return EnumText(Item.Value);
    TInspectorSettings s;
    s.BigEndian = Item.BigEndian;
    return InspectorValueText(FieldFor(*Item.Type), data + Item.Pos, Item.Type->Width, s);
  }
  if (Item.ValueRead && Item.Value.Kind != TKsyValue::vkBytes && Item.Value.Kind != TKsyValue::vkStr) {
    const TKsyValue& v = Item.Value;
    if (v.Kind == TKsyValue::vkInt && v.Enum) return EnumText(v);
    if (v.Kind == TKsyValue::vkBool) return v.Int ? QStringLiteral("wahr") : QStringLiteral("falsch");
    if (v.Kind == TKsyValue::vkFloat) return QString::number(v.Float, 'g', 17).replace(u'.', u',');
    // Objects, lists and empty values show no text; their rows show children instead.
    if (v.Kind == TKsyValue::vkObject || v.Kind == TKsyValue::vkArray || v.Kind == TKsyValue::vkNone) return QString();
    return Q(KsyValueText(v));
  }
  if (Item.ValueRead && Item.Value.Kind == TKsyValue::vkStr && Item.Pos < 0) return Shorten(Q(Item.Value.Text));
  if (Item.ValueRead && Item.Value.Kind == TKsyValue::vkBytes && Item.Pos < 0)
    return HexBytes(reinterpret_cast<const uint8_t*>(Item.Value.Text.data()), static_cast<int64_t>(Item.Value.Text.size()));
  if (Item.Pos < 0) return QString();
  if (Item.Type && (Item.Type->Kind == kkStr || Item.Type->Kind == kkStrz)) {
    // Only the start is decoded: the column shows 64 characters at most.
    const int64_t n = std::min<int64_t>(Item.ValueLen, kShownChars * 4 + 4);
    const std::string bytes(reinterpret_cast<const char*>(data + Item.Pos), static_cast<size_t>(n));
    // The field's own encoding wins; without one the owner type's effective encoding is used.
    const std::string& enc = Attr.Encoding.empty() ? Owner.Type()->EffectiveEncoding() : Attr.Encoding;
    QString text = Q(KsyDecodeText(bytes, enc));
    // When the field was cut, 64 spaces push the text past 64 characters, so Shorten adds the
    // ellipsis even if the decoded start was shorter.
    if (n < Item.ValueLen) text += QString(kShownChars, u' ');
    return Shorten(text);
  }
  return HexBytes(data + Item.Pos, Item.ValueLen);
}

// ======================================================================================== nodes

struct TStructureModel::TNode {
  enum TKind : uint8_t { nkRoot, nkSeq, nkInstance, nkElement, nkError };
  TNode* Parent = nullptr;
  // The node's position among its parent's children, set by Add; parent() builds the parent's
  // index from it.
  int Row = 0;
  TKind Kind = nkRoot;
  TKsyObject* Owner = nullptr;  // the object a field belongs to
  int Index = 0;                // the field's index in its object
  TKsyArray* Array = nullptr;   // the list an element belongs to
  // The element's number within Array; -1 for nodes that are not elements.
  int64_t Element = -1;
  QString Error;                // nkError
  // Position shown in the offset column of an error row, -1 when it has none.
  int64_t ErrorPos = -1;
  // Set once Build has run; Build never makes the children a second time.
  bool Built = false;
  TKsyArray* ChildArray = nullptr;  // children are the elements of this list
  // True when the last child is the list's own error row, which counts of shown elements then
  // subtract.
  bool ErrorShown = false;
  std::vector<std::unique_ptr<TNode>> Children;

  // Children are only appended, or popped from the end, so Row always equals the index in
  // Children.
  TNode* Add(TKind kind) {
    auto n = std::make_unique<TNode>();
    n->Parent = this;
    n->Row = static_cast<int>(Children.size());
    n->Kind = kind;
    Children.push_back(std::move(n));
    return Children.back().get();
  }
};

TStructureModel::TStructureModel(QObject* parent) : QAbstractItemModel(parent), FRoot(std::make_unique<TNode>()) {}

TStructureModel::~TStructureModel() = default;

// Nodes hold raw pointers into the old parser's objects, so the tree is replaced before the parser
// and both happen inside the reset, which drops every index first.
void TStructureModel::SetSource(std::shared_ptr<const TKsyDefinition> Definition, const uint8_t* Data, int64_t Size) {
  beginResetModel();
  FRoot = std::make_unique<TNode>();
  FParser.reset();
  FDefinition = std::move(Definition);
  if (FDefinition) FParser = std::make_unique<TKsyParser>(FDefinition, Data, Size);
  endResetModel();
}

TStructureModel::TNode* TStructureModel::NodeOf(const QModelIndex& index) const {
  // An invalid index stands for the root; a valid one carries its TNode as the internal pointer
  // given to createIndex.
  return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

// Sequence and instance nodes give their field and its attribute, element nodes the list item and
// the list's attribute; root and error nodes give null and leave attr untouched.
TKsyItem* TStructureModel::ItemOf(TNode& n, const TKsyAttr** attr) const {
  TKsyField* f = nullptr;
  switch (n.Kind) {
    case TNode::nkSeq: f = n.Owner->Seq(n.Index); break;
    case TNode::nkInstance: f = n.Owner->Instance(n.Index); break;
    case TNode::nkElement:
      if (attr) *attr = n.Array->Attr();
      return &n.Array->Item(n.Element);
    default: return nullptr;
  }
  if (attr) *attr = f->Attr;
  return f;
}

// The object whose fields become the node's children: the parser's root for the root node, the
// element's object for elements and the field's object for fields.
TKsyObject* TStructureModel::ObjectOf(TNode& n) const {
  if (n.Kind == TNode::nkRoot) return FParser ? FParser->Root() : nullptr;
  if (n.Kind == TNode::nkElement) return n.Array->ItemObject(n.Element);
  if (n.Kind == TNode::nkError) return nullptr;
  TKsyItem* item = ItemOf(n);
  return item ? item->Object.get() : nullptr;
}

// Built is set before any parsing, so a thrown EKsyError leaves one error row and no retry.
void TStructureModel::Build(TNode& n) const {
  if (n.Built) return;
  if (!Valid()) return;
  n.Built = true;
  FParser->BeginOperation();
  try {
    if (n.Kind == TNode::nkSeq || n.Kind == TNode::nkInstance) {
      auto* f = static_cast<TKsyField*>(ItemOf(n));
      if (f->Array) {
        // The first chunk of elements comes at once, the rest by fetchMore.
        TKsyArray* a = f->Array.get();
        n.ChildArray = a;
        // With 200 elements parsed and the list not done, 800 more are fetched to reach 1000.
        if (a->Parsed() < FetchChunk && !a->Done()) a->Fetch(FetchChunk - a->Parsed());
        // Never more than FetchChunk rows here, even when earlier work parsed more elements.
        const int64_t upTo = std::min<int64_t>(a->Parsed(), FetchChunk);
        for (int64_t i = 0; i < upTo; ++i) {
          TNode* c = n.Add(TNode::nkElement);
          c->Array = a;
          c->Element = i;
        }
        // The list's error row comes only after its last parsed element is shown; otherwise
        // fetchMore adds it later.
        if (a->Done() && !a->Error().isEmpty() && upTo == a->Parsed()) {
          TNode* c = n.Add(TNode::nkError);
          c->Error = a->Error();
          c->ErrorPos = a->ErrorPos();
          n.ErrorShown = true;
        }
        return;
      }
    }
    TKsyObject* o = ObjectOf(n);
    if (!o) return;
    o->ParseAll();
    for (int i = 0; i < o->SeqCount(); ++i) {
      // Absent fields get no row; Index keeps the field's number in its object, so it may differ
      // from the row number.
      if (o->Seq(i)->Absent) continue;
      TNode* c = n.Add(TNode::nkSeq);
      c->Owner = o;
      c->Index = i;
    }
    // Instances follow the sequence only while it is whole: a broken one ends the tree there.
    if (o->Error().isEmpty())
      for (int i = 0; i < o->InstanceCount(); ++i) {
        TNode* c = n.Add(TNode::nkInstance);
        c->Owner = o;
        c->Index = i;
      }
  } catch (const EKsyError& e) {
    // A parse error becomes an error row in place of the children not yet made.
    TNode* c = n.Add(TNode::nkError);
    c->Error = e.Message();
  }
}

// Building the parent here lets a view ask for any row without calling rowCount first.
QModelIndex TStructureModel::index(int row, int column, const QModelIndex& parent) const {
  TNode* p = NodeOf(parent);
  Build(*p);
  if (row < 0 || column < 0 || column >= ColumnCount || row >= static_cast<int>(p->Children.size())) return QModelIndex();
  return createIndex(row, column, p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TStructureModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return QModelIndex();
  TNode* p = NodeOf(child)->Parent;
  // Top-level rows have the root as parent, which the view knows as the invalid index.
  if (!p || p == FRoot.get()) return QModelIndex();
  return createIndex(p->Row, 0, p);
}

// Only column 0 has children; with no parser the top is empty and nothing is built.
int TStructureModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  TNode* n = NodeOf(parent);
  if (!parent.isValid() && !FParser) return 0;
  Build(*n);
  return static_cast<int>(n->Children.size());
}

int TStructureModel::columnCount(const QModelIndex&) const { return ColumnCount; }

// Answers from the parsed item without building the node where possible, so expand arrows cost no
// parsing of the children.
bool TStructureModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return FParser != nullptr;
  if (parent.column() != 0 || !Valid()) return false;
  TNode* n = NodeOf(parent);
  // A built list node counts as having children even while none are shown, so it can still fetch.
  if (n->Built) return !n->Children.empty() || n->ChildArray;
  if (n->Kind == TNode::nkError) return false;
  try {
    FParser->BeginOperation();
    const TKsyAttr* attr = nullptr;
    TKsyItem* item = ItemOf(*n, &attr);
    if (!item) return false;
    if (n->Kind != TNode::nkElement && static_cast<TKsyField*>(item)->Array) return true;
    // A user-type field whose object is not yet parsed counts as expandable.
    return item->Object != nullptr || (item->Type && item->Type->Kind == kkUser);
  } catch (const EKsyError&) {
    return false;
  }
}

// More can be fetched when parsed elements are not yet shown, the list is not done, or its error
// row is still missing.
bool TStructureModel::canFetchMore(const QModelIndex& parent) const {
  TNode* n = NodeOf(parent);
  if (!n->Built || !n->ChildArray) return false;
  const auto shown = static_cast<int64_t>(n->Children.size()) - (n->ErrorShown ? 1 : 0);
  return shown < n->ChildArray->Parsed() || !n->ChildArray->Done() || (!n->ChildArray->Error().isEmpty() && !n->ErrorShown);
}

void TStructureModel::fetchMore(const QModelIndex& parent) {
  TNode* n = NodeOf(parent);
  if (!Valid() || !canFetchMore(parent)) return;
  TKsyArray* a = n->ChildArray;
  // fetchMore only goes on while no error row is shown, so Children holds elements only and its
  // size is the count shown.
  const auto shown = static_cast<int64_t>(n->Children.size());
  FParser->BeginOperation();
  QString budget;
  try {
    // With 1000 shown and 1200 parsed, 800 more are fetched to reach 2000.
    if (a->Parsed() < shown + FetchChunk && !a->Done()) a->Fetch(shown + FetchChunk - a->Parsed());
  } catch (const EKsyError& e) {
    budget = e.Message();
  }
  const int64_t upTo = std::min<int64_t>(a->Parsed(), shown + FetchChunk);
  const bool addError = a->Done() && !a->Error().isEmpty() && upTo == a->Parsed();
  // The last new row: with 1000 shown and upTo 2000 it is 1999, one more for the list's error row
  // and one more for a budget message.
  const int64_t last = upTo - 1 + (addError ? 1 : 0) + (budget.isEmpty() ? 0 : 1);
  // Nothing new was parsed and there is no message to show.
  if (last < shown) return;
  beginInsertRows(parent, static_cast<int>(shown), static_cast<int>(last));
  for (int64_t i = shown; i < upTo; ++i) {
    TNode* c = n->Add(TNode::nkElement);
    c->Array = a;
    c->Element = i;
  }
  if (addError) {
    TNode* c = n->Add(TNode::nkError);
    c->Error = a->Error();
    c->ErrorPos = a->ErrorPos();
    n->ErrorShown = true;
  }
  // This row is removed again right after insertion, so the list stays fetchable and ErrorShown
  // stays false.
  if (!budget.isEmpty()) {
    // Not a lasting error: the next fetch goes on where this one stopped.
    TNode* c = n->Add(TNode::nkError);
    c->Error = budget;
  }
  endInsertRows();
  if (!budget.isEmpty()) {
    beginRemoveRows(parent, static_cast<int>(last), static_cast<int>(last));
    n->Children.pop_back();
    endRemoveRows();
    // The budget message reaches listeners through EditRefused, the same signal a refused edit
    // uses.
    emit EditRefused(budget);
  }
}

QString TStructureModel::ErrorOf(TNode& n) const {
  if (n.Kind == TNode::nkError) return n.Error;
  TKsyItem* item = ItemOf(n);
  return item ? item->Error : QString();
}

// An item's error comes first, then "nicht vorhanden" for absent fields, the entry count for
// lists, no text for objects, and StructureValueText for the rest.
QString TStructureModel::ValueText(TNode& n) const {
  const TKsyAttr* attr = nullptr;
  TKsyItem* item = ItemOf(n, &attr);
  if (!item) return n.Error;
  if (!item->Error.isEmpty()) return item->Error;
  if (n.Kind != TNode::nkElement) {
    auto* f = static_cast<TKsyField*>(item);
    if (f->Absent) return QStringLiteral("nicht vorhanden");
    if (f->Array) {
      // A finished list of 12 gives "12 Einträge"; an unfinished one marks that more may follow.
      if (f->Array->Done()) return QStringLiteral("%1 Einträge").arg(f->Array->Parsed());
      return QStringLiteral("%1 Einträge gelesen …").arg(f->Array->Parsed());
    }
  }
  if (item->Object || (item->Type && item->Type->Kind == kkUser)) return QString();
  // An element takes its list's owner, which supplies the encoding for text.
  TKsyObject* owner = n.Kind == TNode::nkElement ? n.Array->Owner() : n.Owner;
  return StructureValueText(*owner, *item, *attr);
}

QVariant TStructureModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !Valid()) return QVariant();
  TNode& n = *NodeOf(index);
  // Tooltips pass through the same column texts as the display.
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)
    return QVariant();
  FParser->BeginOperation();
  try {
    if (role == Qt::ForegroundRole) {
      // Any row with an error of its own is drawn in dark red.
      if (!ErrorOf(n).isEmpty()) return QBrush(QColor(0xB0, 0, 0));
      return QVariant();
    }
    const TKsyAttr* attr = nullptr;
    TKsyItem* item = ItemOf(n, &attr);
    const bool isList = n.Kind != TNode::nkElement && item && static_cast<TKsyField*>(item)->Array;
    switch (index.column()) {
      case colName:
        if (n.Kind == TNode::nkError) return QStringLiteral("Fehler");
        if (n.Kind == TNode::nkElement) return QStringLiteral("[%1]").arg(n.Element);
        // A field without an id shows the placeholder "(Kennung)".
        return attr->Id.empty() ? QStringLiteral("(Kennung)") : Q(attr->Id);
      case colType:
        if (!item) return QVariant();
        return KsyTypeText(*item, *attr, isList);
      case colOffset: {
        // Error rows have no item and show their ErrorPos.
        const int64_t pos = item ? item->Pos : n.ErrorPos;
        if (pos < 0) return QVariant();
        QString text = OffsetText ? OffsetText(pos) : QString::number(pos);
        // A bit field not on its first bit gets a suffix: position 16 with BitOffset 3 shows as
        // "16.3".
        if (item && item->Bits > 0 && item->BitOffset > 0) text += QStringLiteral(".%1").arg(item->BitOffset);
        return text;
      }
      case colSize:
        if (!item || item->Pos < 0) return QVariant();
        if (item->Bits > 0) return QStringLiteral("%1 Bit").arg(item->Bits);
        return QString::number(item->Size);
      case colValue: {
        const QString text = ValueText(n);
        if (role == Qt::EditRole) {
          // Quotes belong to the display, not to the entry.
          if (text.startsWith(u'„') && text.endsWith(u'“')) return text.mid(1, text.size() - 2);
          // An enum is edited as its number, not its label.
          if (item && item->Value.Enum) return QString::number(item->Value.Int);
        }
        return text;
      }
    }
  } catch (const EKsyError& e) {
    // A failure shows its message in the value column and in the tooltip.
    if (index.column() == colValue || role == Qt::ToolTipRole) return e.Message();
    if (role == Qt::ForegroundRole) return QBrush(QColor(0xB0, 0, 0));
  }
  return QVariant();
}

// Only whole-byte numbers and fixed-size strings with a position, no error and no fixed contents
// are editable; lists, bit fields and computed values are not.
bool TStructureModel::Editable(TNode& n) const {
  if (n.Kind == TNode::nkError || n.Kind == TNode::nkRoot) return false;
  const TKsyAttr* attr = nullptr;
  TKsyItem* item = ItemOf(n, &attr);
  if (!item || item->Pos < 0 || !item->Error.isEmpty() || item->Bits > 0 || attr->Contents) return false;
  if (n.Kind != TNode::nkElement && static_cast<TKsyField*>(item)->Array) return false;
  if (IsNumber(item->Type)) return true;
  // Strings of a fixed size: an entry never moves what follows.
  return item->Type && (item->Type->Kind == kkStr || item->Type->Kind == kkStrz) && (attr->Size || attr->SizeEos);
}

Qt::ItemFlags TStructureModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without a CanEdit callback editing is allowed.
  if (index.column() == colValue && FParser && (!CanEdit || CanEdit())) {
    try {
      FParser->BeginOperation();
      if (Editable(*NodeOf(index))) f |= Qt::ItemIsEditable;
    } catch (const EKsyError&) {
    }
  }
  return f;
}

// Throws EConvertError when the text does not fit the encoding or the field; setData turns that
// into a refused edit.
QByteArray TStructureModel::EncodeValue(TNode& n, const QString& text) const {
  const TKsyAttr* attr = nullptr;
  TKsyItem* item = ItemOf(n, &attr);
  if (IsNumber(item->Type)) {
    QString entry = text.trimmed();
    // An enum field takes its labels as well as numbers.
    if (attr->Enum) {
      // The first word is looked up as a label, so an entry "Blau (3)" becomes the number of
      // "Blau"; anything else is read as a number.
      const auto it = attr->Enum->Values.find(entry.section(u' ', 0, 0).toStdString());
      if (it != attr->Enum->Values.end()) entry = QString::number(it->second);
    }
    TInspectorSettings s;
    s.BigEndian = item->BigEndian;
    return InspectorValueBytes(FieldFor(*item->Type), entry, s);
  }
  TKsyObject* owner = n.Kind == TNode::nkElement ? n.Array->Owner() : n.Owner;
  const std::string& enc = attr->Encoding.empty() ? owner->Type()->EffectiveEncoding() : attr->Encoding;
  std::string bytes;
  if (!KsyEncodeText(text.toStdString(), enc, bytes))
    throw EConvertError(QStringLiteral("Der Text enthält Zeichen, die die Kodierung „%1“ nicht kennt.").arg(Q(enc)));
  if (static_cast<int64_t>(bytes.size()) > item->Size)
    throw EConvertError(QStringLiteral("Der Text braucht %1 Bytes, das Feld hat aber nur %2.").arg(bytes.size()).arg(item->Size));
  QByteArray out(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // The text is padded with zero bytes to the field's size: 3 bytes in an 8-byte field gives 3
  // bytes and 5 zeros, so the whole field is written.
  out.append(QByteArray(static_cast<qsizetype>(item->Size) - out.size(), '\0'));
  return out;
}

bool TStructureModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.column() != colValue || !Valid()) return false;
  TNode& n = *NodeOf(index);
  try {
    FParser->BeginOperation();
    if (!Editable(n)) return false;
    // An entry equal to the current edit text writes nothing.
    if (data(index, Qt::EditRole).toString() == value.toString()) return false;
    const QByteArray bytes = EncodeValue(n, value.toString());
    const int64_t pos = ItemOf(n)->Pos;
    // A missing WriteBytes callback counts the same as one that refuses.
    if (!WriteBytes || !WriteBytes(pos, bytes)) {
      FLastError = QStringLiteral("Die Ansicht ist schreibgeschützt; der Wert bleibt, wie er ist.");
      emit EditRefused(FLastError);
      return false;
    }
    FLastError.clear();
    return true;
  } catch (const Exception& e) {
    FLastError = e.Message();
    emit EditRefused(FLastError);
    return false;
  }
}

QVariant TStructureModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case colName: return QStringLiteral("Name");
    case colType: return QStringLiteral("Typ");
    case colOffset: return QStringLiteral("Offset");
    case colSize: return QStringLiteral("Größe");
    case colValue: return QStringLiteral("Wert");
  }
  return QVariant();
}

// Error rows give their ErrorPos with size 0; false when the row has no position or reading fails.
bool TStructureModel::Range(const QModelIndex& Index, int64_t& Position, int64_t& Size) const {
  if (!Index.isValid() || !Valid()) return false;
  TNode& n = *NodeOf(Index);
  try {
    FParser->BeginOperation();
    TKsyItem* item = ItemOf(n);
    if (!item) {
      Position = n.ErrorPos;
      Size = 0;
      return Position >= 0;
    }
    Position = item->Pos;
    Size = item->Size;
    return Position >= 0;
  } catch (const EKsyError&) {
    return false;
  }
}

// Row numbers from the top down, such as [2, 0, 5] for the sixth child of the first child of the
// third top row.
std::vector<int> TStructureModel::PathOf(const QModelIndex& Index) {
  std::vector<int> path;
  for (QModelIndex i = Index; i.isValid(); i = i.parent()) path.insert(path.begin(), i.row());
  return path;
}

QModelIndex TStructureModel::IndexOfPath(const std::vector<int>& Path) {
  QModelIndex at;
  for (int row : Path) {
    while (row >= rowCount(at) && canFetchMore(at)) fetchMore(at);
    if (row >= rowCount(at)) return QModelIndex();
    at = index(row, 0, at);
  }
  return at;
}

// Descends one level per step, building nodes and fetching lists, and keeps the deepest row that
// contains Position.
QModelIndex TStructureModel::IndexAt(int64_t Position) {
  if (!Valid()) return QModelIndex();
  QModelIndex at;
  QModelIndex found;
  // The descent is bounded to twice the parser's MaxDepth steps.
  for (int depth = 0; depth < TKsyParser::MaxDepth * 2; ++depth) {
    TNode* n = NodeOf(at);
    Build(*n);
    QModelIndex next;
    try {
      if (n->ChildArray) {
        TKsyArray* a = n->ChildArray;
        // Fetch until the list covers the position; the budget bounds the work.
        auto covered = [&] {
          const int64_t shown = static_cast<int64_t>(n->Children.size()) - (n->ErrorShown ? 1 : 0);
          if (shown == 0) return false;
          const TKsyItem& last = a->Item(shown - 1);
          return last.Pos + last.Size > Position;
        };
        while (!covered() && canFetchMore(at)) {
          const auto before = n->Children.size();
          fetchMore(at);
          // A fetch that adds no row, such as one stopped by the budget, ends the loop.
          if (n->Children.size() == before) break;
        }
        // Elements lie in order: a binary search finds the one that may contain the position.
        int64_t lo = 0, hi = static_cast<int64_t>(n->Children.size()) - (n->ErrorShown ? 1 : 0) - 1;
        while (lo <= hi) {
          const int64_t mid = (lo + hi) / 2;
          const TKsyItem& it = a->Item(mid);
          if (Position < it.Pos) hi = mid - 1;
          else if (Position >= it.Pos + it.Size) lo = mid + 1;
          else { next = index(static_cast<int>(mid), 0, at); break; }
        }
      } else {
        for (auto& c : n->Children) {
          // Only sequence fields are searched; instances are not followed.
          if (c->Kind != TNode::nkSeq) continue;
          TKsyItem* it = ItemOf(*c);
          if (it->Pos >= 0 && Position >= it->Pos && Position < it->Pos + it->Size) {
            next = index(c->Row, 0, at);
            break;
          }
        }
      }
    } catch (const EKsyError&) {
      break;
    }
    if (!next.isValid()) break;
    found = next;
    at = next;
    // A row without children is the innermost match.
    if (!hasChildren(at)) break;
  }
  return found;
}
