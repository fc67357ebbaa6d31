// The tree of the structure dock: a model over the lazy structure parser. Rows are built when
// the view asks for them, lists grow by fetchMore, and nothing holds a widget per field.
#pragma once

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

#include "structures/KsyParser.h"

class TStructureModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TColumn { colName, colType, colOffset, colSize, colValue, ColumnCount };
  // Rows a list adds per fetchMore.
  static constexpr int FetchChunk = 1000;

  explicit TStructureModel(QObject* parent = nullptr);
  ~TStructureModel() override;

  // A new parse of Size bytes at Data (which must stay valid until the next call); null
  // Definition empties the tree.
  void SetSource(std::shared_ptr<const TKsyDefinition> Definition, const uint8_t* Data, int64_t Size);
  const TKsyDefinition* Definition() const { return FDefinition.get(); }
  // The offset column's text for a position (the window's offset format).
  std::function<QString(int64_t)> OffsetText;
  // Writes bytes for an edited value as one undo step; false when the view is read-only.
  std::function<bool(int64_t Position, const QByteArray& Bytes)> WriteBytes;
  // Whether the data handed to SetSource is still the document's; nothing is read otherwise.
  std::function<bool(const uint8_t* Data, int64_t Size)> SourceValid;
  // Whether values may be edited now (not in a read-only view).
  std::function<bool()> CanEdit;

  // The bytes a row covers: first position and count (0 for computed values).
  bool Range(const QModelIndex& Index, int64_t& Position, int64_t& Size) const;
  // The innermost row whose bytes contain Position (rows are built and lists fetched as
  // needed, within the budget); invalid when none does.
  QModelIndex IndexAt(int64_t Position);
  // The row at a path of row numbers from the top (lists are fetched as needed).
  QModelIndex IndexOfPath(const std::vector<int>& Path);
  static std::vector<int> PathOf(const QModelIndex& Index);
  // The message of the last refused edit.
  QString LastError() const { return FLastError; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
  void EditRefused(const QString& Message);

private:
  struct TNode;
  TNode* NodeOf(const QModelIndex& index) const;
  void Build(TNode& n) const;
  TKsyObject* ObjectOf(TNode& n) const;
  TKsyItem* ItemOf(TNode& n, const TKsyAttr** attr = nullptr) const;
  QString ValueText(TNode& n) const;
  QString ErrorOf(TNode& n) const;
  bool Editable(TNode& n) const;
  QByteArray EncodeValue(TNode& n, const QString& text) const;

  std::shared_ptr<const TKsyDefinition> FDefinition;
  bool Valid() const { return FParser && (!SourceValid || SourceValid(FParser->Data(), FParser->DataSize())); }
  std::unique_ptr<TKsyParser> FParser;
  std::unique_ptr<TNode> FRoot;
  QString FLastError;
};

// The value text of a field as the dock shows it (numbers as the data inspector shows them).
QString StructureValueText(TKsyObject& Owner, TKsyItem& Item, const TKsyAttr& Attr);
