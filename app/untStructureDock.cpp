/*
 * Shows a tree of the active editor's bytes as parsed by a .ksy structure definition. Definition
 * files come from the program folder and a user data folder and are loaded through a process-wide
 * cache keyed by absolute path and refreshed when file time or size changes. SetEditor hooks each
 * editor once, chaining its selection and change handlers; FStates keeps per editor either the
 * applied definition or a proposal found by magic bytes or file extension, offered as a link in
 * the label. The model reaches the editor only through the callbacks set in the constructor, and
 * each change reparses while keeping expanded rows. Caret and tree row follow each other, with
 * FFollowing stopping the echo; TfrmChooseStructure lists the definitions and returns a path.
 */
#include "app/untStructureDock.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstring>

#include "app/untDataDock.h"
#include "app/untStructureModel.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "structures/KsyError.h"

namespace {

// Dynamic property marking editors whose handlers are already chained, so Hook runs its body once
// per editor.
const char* const kHookedProperty = "structureHooked";
const QString kFolderName = QStringLiteral("structures");

// One file's load result: a definition or an error message. Size -1 differs from every real file,
// so a new entry always loads.
struct TCached {
  QDateTime Modified;
  qint64 Size = -1;
  std::shared_ptr<const TKsyDefinition> Definition;
  QString Error;
};
// Function-local static, shared by all docks for the whole run.
std::map<QString, TCached>& Cache() {
  static std::map<QString, TCached> cache;
  return cache;
}

}  // namespace

// ================================================================================ the dock

TfrmStructure::TfrmStructure(QWidget* parent) : QDockWidget(QStringLiteral("Struktur"), parent) {
  setObjectName(QStringLiteral("frmStructure"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(2, 2, 2, 2);
  lblStructure = new QLabel(body);
  lblStructure->setObjectName(QStringLiteral("lblStructure"));
  lblStructure->setWordWrap(true);
  lblStructure->setTextFormat(Qt::RichText);
  column->addWidget(lblStructure);
  tvStructure = new QTreeView(body);
  tvStructure->setObjectName(QStringLiteral("tvStructure"));
  tvStructure->setUniformRowHeights(true);
  tvStructure->setAlternatingRowColors(true);
  tvStructure->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  FModel = new TStructureModel(this);
  tvStructure->setModel(FModel);
  tvStructure->header()->setStretchLastSection(true);
  column->addWidget(tvStructure, 1);
  setWidget(body);

  FModel->OffsetText = [this](int64_t pos) {
    // Offsets in the tree use the editor's offset format, or plain decimal without an editor.
    return FEditor ? FEditor->GetOffsetText(static_cast<uint32_t>(pos)) : QString::number(pos);
  };
  FModel->CanEdit = [this] { return FEditor && !FEditor->ReadOnlyView(); };
  // A document being loaded again has let go of the buffer the parse reads.
  FModel->SourceValid = [this](const uint8_t* data, int64_t size) {
    return FEditor && FEditor->DataPointer() == data && FEditor->DataSize() == size;
  };
  FModel->WriteBytes = [this](int64_t pos, const QByteArray& bytes) {
    TVXHexEditorEx* ed = FEditor;
    if (!ed || ed->ReadOnlyView()) return false;
    // The write must lie inside the buffer: 4 bytes at 998 in a 1000-byte buffer are refused.
    if (pos < 0 || pos + bytes.size() > ed->DataSize()) return false;
    // An overwrite keeps the buffer where it is, so the tree may be read again afterwards.
    FWriting = true;
    // Resets FWriting even if the overwrite throws; the change handler that runs during the
    // overwrite sees it true.
    struct TReset { bool& B; ~TReset() { B = false; } } reset{FWriting};
    OverwriteAsOneStep(*ed, static_cast<int>(pos), bytes);
    return true;
  };
  connect(FModel, &TStructureModel::EditRefused, this, [this](const QString& m) {
    // The refusal stays in the label, in red, until SetEditor or Apply clears it.
    FMessage = m;
    ShowLine();
  });
  // A new current row selects its bytes in the editor through RowActivated.
  connect(tvStructure->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { RowActivated(); });
  connect(lblStructure, &QLabel::linkActivated, this, [this](const QString&) { Guarded([this] { AcceptProposal(); }); });
  ShowLine();
}

TfrmStructure::~TfrmStructure() {
  // The model's parser reads the editor's buffer: let go of it before anything else.
  FModel->SetSource(nullptr, nullptr, 0);
}

QString TfrmStructure::UserFolder() {
  // A "structures" folder below the platform's generic writable data location.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ZQ HEXEditor/") + kFolderName;
}

QStringList TfrmStructure::DefinitionFiles() {
  std::map<QString, QString> byName;
  // The user folder comes second, so a file there replaces a program file of the same name
  // regardless of case; the list comes out sorted by lowercase name because it is read from the
  // map.
  for (const QString& folder : {ProgramFilePath(kFolderName), UserFolder()}) {
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.ksy")}, QDir::Files, QDir::Name))
      byName[f.fileName().toLower()] = f.absoluteFilePath();
  }
  QStringList out;
  for (const auto& [name, path] : byName) out << path;
  return out;
}

std::shared_ptr<const TKsyDefinition> TfrmStructure::LoadDefinition(const QString& Path) {
  const QFileInfo info(Path);
  TCached& c = Cache()[info.absoluteFilePath()];
  // Reloads when time or size differ or the entry is new; a failed load is cached as Error, so a
  // broken file is not parsed again until it changes.
  if (c.Modified != info.lastModified() || c.Size != info.size() || (!c.Definition && c.Error.isEmpty())) {
    c = TCached();
    c.Modified = info.lastModified();
    c.Size = info.size();
    try {
      c.Definition = LoadKsyDefinitionFile(Path);
    } catch (const EKsyError& e) {
      c.Error = e.Message();
    }
  }
  // Callers get the cached error as an EKsyError on every call, not only the first.
  if (!c.Definition) throw EKsyError(c.Error);
  return c.Definition;
}

QString TfrmStructure::Propose(TVXHexEditorEx* Editor) const {
  // An empty document never gets a proposal.
  if (!Editor || Editor->DataSize() == 0) return QString();
  const QString suffix = Editor->HasFileName() ? QFileInfo(Editor->FileName()).suffix().toLower() : QString();
  QString byExtension;
  for (const QString& path : DefinitionFiles()) {
    std::shared_ptr<const TKsyDefinition> def;
    try {
      def = LoadDefinition(path);
    } catch (const EKsyError&) {
      continue;  // a broken definition proposes nothing; choosing it shows why
    }
    const std::string magic = def->Magic();
    // A magic match returns at once, in DefinitionFiles order; magic longer than the data is
    // skipped.
    if (!magic.empty() && static_cast<int64_t>(magic.size()) <= Editor->DataSize() &&
        std::memcmp(Editor->DataPointer(), magic.data(), magic.size()) == 0)
      return path;
    // Only the first extension match is kept and used only when no definition's magic matched:
    // with "a.ksy" matching by extension and "b.ksy" by magic, "b.ksy" wins.
    if (byExtension.isEmpty() && !suffix.isEmpty())
      for (const std::string& ext : def->FileExtensions)
        if (QString::fromStdString(ext) == suffix) byExtension = path;
  }
  return byExtension;
}

void TfrmStructure::Hook(TVXHexEditorEx* Editor) {
  if (Editor->property(kHookedProperty).toBool()) return;
  Editor->setProperty(kHookedProperty, true);
  QPointer<TfrmStructure> self(this);
  TNotifyEvent previousSelection = Editor->OnSelectionChanged;
  // Each handler runs the editor's earlier handler first; through the QPointer a destroyed dock is
  // skipped.
  Editor->OnSelectionChanged = [previousSelection, self](QObject* Sender) {
    if (previousSelection) previousSelection(Sender);
    if (self) self->EditorSelectionChanged(Sender);
  };
  TNotifyEvent previousChange = Editor->OnChange;
  Editor->OnChange = [previousChange, self](QObject* Sender) {
    if (previousChange) previousChange(Sender);
    if (self) self->EditorChanged(Sender);
  };
  // A closed editor's state is dropped, so its definition does not carry over to a new object at
  // the same address.
  connect(Editor, &QObject::destroyed, this, [this](QObject* o) { FStates.erase(o); });
}

void TfrmStructure::SetEditor(TVXHexEditorEx* Editor) {
  // The same editor again changes nothing, and FMessage is kept.
  if (Editor == FEditor) return;
  FEditor = Editor;
  FMessage.clear();
  if (Editor) Hook(Editor);
  UpdateEditor();
  ShowSource();
}

void TfrmStructure::UpdateEditor() {
  // A window is shown before its file is read, and gets its name after the data: the proposal
  // is made again while nothing is applied and the document changed its name or got its data.
  if (!FEditor) return;
  const QString name = FEditor->HasFileName() ? FEditor->FileName() : QString();
  const bool hasData = FEditor->DataSize() > 0;
  // The state entry is created on first use.
  TState& s = FStates[FEditor];
  // Nothing is proposed once a definition is applied, or while name and presence of data match the
  // last check.
  if (s.Definition || (s.Checked && s.Name == name && s.HadData == hasData)) return;
  s.Checked = true;
  s.Name = name;
  s.HadData = hasData;
  s.Proposal = Propose(FEditor);
  ShowLine();
}

void TfrmStructure::ShowSource() {
  // Looked up without inserting, so an editor without state stays without one.
  const TState* s = FEditor && FStates.count(FEditor) ? &FStates.at(FEditor) : nullptr;
  if (s && s->Definition)
    FModel->SetSource(s->Definition, FEditor->DataPointer(), FEditor->DataSize());
  else
    FModel->SetSource(nullptr, nullptr, 0);
  if (s && s->Definition) {
    tvStructure->expandToDepth(0);
    // Every column but the last is fitted; the last one stretches.
    for (int c = 0; c < TStructureModel::ColumnCount - 1; ++c) tvStructure->resizeColumnToContents(c);
    // Nested rows are indented: the name column needs room beyond the first level's names.
    const int nameWidth = tvStructure->columnWidth(TStructureModel::colName) + 4 * tvStructure->indentation();
    tvStructure->setColumnWidth(TStructureModel::colName, nameWidth);
  }
  ShowLine();
}

void TfrmStructure::ShowLine() {
  QString text;
  QString tip;
  const TState* s = FEditor && FStates.count(FEditor) ? &FStates.at(FEditor) : nullptr;
  if (!FEditor) {
    text = QStringLiteral("Kein Dokument geöffnet.");
  } else if (s && s->Definition) {
    // The label is rich text, so names are HTML-escaped.
    text = QStringLiteral("Struktur: %1").arg(s->Definition->DisplayName().toHtmlEscaped());
    if (!s->Definition->Warnings.isEmpty()) {
      text += QStringLiteral(" – %1 Angaben der Definition übergangen").arg(s->Definition->Warnings.size());
      tip = s->Definition->Warnings.join(u'\n');
    }
  } else if (s && !s->Proposal.isEmpty()) {
    QString name = QFileInfo(s->Proposal).completeBaseName();
    try {
      // A definition that fails to load is shown by its file's base name.
      name = LoadDefinition(s->Proposal)->DisplayName();
    } catch (const EKsyError&) {
    }
    text = QStringLiteral("Passende Struktur: %1 – <a href=\"apply\">anwenden</a>").arg(name.toHtmlEscaped());
  } else {
    text = QStringLiteral("Keine Struktur angewendet (Bearbeiten | Struktur anwenden ...).");
  }
  if (!FMessage.isEmpty()) {
    text += QStringLiteral("<br><span style=\"color:#b00000\">%1</span>").arg(FMessage.toHtmlEscaped());
  }
  lblStructure->setText(text);
  lblStructure->setToolTip(tip);
}

QString TfrmStructure::ProposedFile() const {
  const auto it = FStates.find(FEditor.data());
  // Empty once a definition is applied or when the editor has no state.
  return it == FStates.end() || it->second.Definition ? QString() : it->second.Proposal;
}

void TfrmStructure::AcceptProposal() {
  const QString path = ProposedFile();
  // ApplyFile may throw EKsyError from LoadDefinition.
  if (!path.isEmpty()) ApplyFile(path);
}

void TfrmStructure::ApplyFile(const QString& Path) { Apply(LoadDefinition(Path)); }

void TfrmStructure::Apply(std::shared_ptr<const TKsyDefinition> Definition) {
  if (!FEditor) return;
  // Replaces any earlier definition and creates the state if the editor had none.
  FStates[FEditor].Definition = std::move(Definition);
  FMessage.clear();
  ShowSource();
}

void TfrmStructure::Reparse() {
  // Runs only while the model shows a definition.
  if (!FEditor || !FModel->Definition()) return;
  // The rows the user opened, the current one and the scroll position survive the new parse.
  std::vector<std::vector<int>> expanded;
  // Only the children of expanded rows are visited, so expansion inside a collapsed subtree is not
  // kept.
  std::vector<QModelIndex> stack{QModelIndex()};
  while (!stack.empty()) {
    const QModelIndex at = stack.back();
    stack.pop_back();
    const int rows = FModel->rowCount(at);
    for (int r = 0; r < rows; ++r) {
      const QModelIndex child = FModel->index(r, 0, at);
      if (tvStructure->isExpanded(child)) {
        expanded.push_back(TStructureModel::PathOf(child));
        stack.push_back(child);
      }
    }
  }
  const std::vector<int> current = TStructureModel::PathOf(tvStructure->currentIndex());
  // The parse is redone over the buffer's current address and size.
  FModel->SetSource(FStates.at(FEditor).Definition, FEditor->DataPointer(), FEditor->DataSize());
  // While paths are restored FFollowing keeps RowActivated from changing the editor's selection.
  FFollowing = true;
  for (const auto& path : expanded) {
    const QModelIndex i = FModel->IndexOfPath(path);
    if (i.isValid()) tvStructure->expand(i);
  }
  if (!current.empty()) {
    const QModelIndex i = FModel->IndexOfPath(current);
    if (i.isValid()) tvStructure->setCurrentIndex(i);
  }
  FFollowing = false;
}

void TfrmStructure::EditorChanged(QObject* Sender) {
  if (Sender != FEditor) return;
  // Without a definition a change only re-checks the proposal, e.g. once the data has arrived.
  if (!FModel->Definition()) {
    UpdateEditor();
    return;
  }
  if (FWriting) {
    // Written from the tree itself: the buffer has not moved; the view may still be committing
    // the entry, so the new parse waits for the event loop.
    QPointer<TfrmStructure> self(this);
    // The dock is the timer's context, and the QPointer check skips a dock deleted before the
    // timer fires.
    QTimer::singleShot(0, this, [self] {
      if (self) self->Reparse();
    });
    return;
  }
  // Any other change may have moved the buffer: the old parse must not read it any more.
  Reparse();
}

void TfrmStructure::EditorSelectionChanged(QObject* Sender) {
  if (Sender == FEditor) FollowCaret();
}

void TfrmStructure::FollowCaret() {
  // A hidden dock does not follow; showEvent catches up when it is shown.
  if (!FEditor || isHidden() || !FModel->Definition()) return;
  const int caret = FEditor->CaretPosition();
  int64_t pos = 0, size = 0;
  // The current row already covers the caret (it was chosen in the tree, or is a part of it).
  if (FModel->Range(tvStructure->currentIndex(), pos, size) && caret >= pos && caret < pos + size) return;
  const QModelIndex i = FModel->IndexAt(caret);
  if (!i.isValid()) return;
  // FFollowing keeps RowActivated from replacing the user's selection with the row's range.
  FFollowing = true;
  tvStructure->setCurrentIndex(i);
  tvStructure->scrollTo(i);
  FFollowing = false;
}

void TfrmStructure::RowActivated() {
  if (FFollowing || !FEditor) return;
  int64_t pos = 0, size = 0;
  // Rows without a range or of size 0 select nothing.
  if (!FModel->Range(tvStructure->currentIndex(), pos, size) || size <= 0) return;
  if (pos + size > FEditor->DataSize()) return;
  // SelectRange takes an inclusive end: position 10, size 4 selects 10 through 13.
  FEditor->SelectRange(static_cast<int>(pos), static_cast<int>(pos + size - 1));
}

void TfrmStructure::showEvent(QShowEvent* e) {
  QDockWidget::showEvent(e);
  // Syncs the tree with a caret that may have moved while the dock was hidden.
  FollowCaret();
}

// ================================================================================ chooser

TfrmChooseStructure::TfrmChooseStructure(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmChooseStructure"));
  setWindowTitle(QStringLiteral("Struktur anwenden"));
  auto* column = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("&Definitionen:"), this);
  column->addWidget(label);
  lbDefinitions = new QListWidget(this);
  lbDefinitions->setObjectName(QStringLiteral("lbDefinitions"));
  label->setBuddy(lbDefinitions);
  column->addWidget(lbDefinitions, 1);
  for (const QString& path : TfrmStructure::DefinitionFiles()) {
    QString caption;
    try {
      caption = QStringLiteral("%1 (%2)").arg(TfrmStructure::LoadDefinition(path)->DisplayName(), QFileInfo(path).fileName());
    } catch (const EKsyError&) {
      // A definition that fails to load is still listed and marked as broken.
      caption = QStringLiteral("%1 (fehlerhaft)").arg(QFileInfo(path).fileName());
    }
    auto* item = new QListWidgetItem(caption, lbDefinitions);
    // The path is kept in UserRole for ChosenFile.
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
  }
  if (lbDefinitions->count() > 0) lbDefinitions->setCurrentRow(0);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("Anwenden"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnApply"));
  QPushButton* other = buttons->addButton(QStringLiteral("Andere &Datei ..."), QDialogButtonBox::ActionRole);
  other->setObjectName(QStringLiteral("btnOtherFile"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lbDefinitions, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(other, &QPushButton::clicked, this, [this] {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Strukturdefinition öffnen");
    request.Filter = QStringLiteral("Strukturdefinitionen (*.ksy)|*.ksy|Alle Dateien (*.*)|*.*");
    QString name;
    if (Prompts().OpenFileDialog(request, name)) {
      // A file picked here takes precedence over the list's current row in ChosenFile.
      OtherFile = name;
      accept();
    }
  });
  resize(420, 320);
}

QString TfrmChooseStructure::ChosenFile() const {
  if (!OtherFile.isEmpty()) return OtherFile;
  const QListWidgetItem* item = lbDefinitions->currentItem();
  // Empty when the list has no current item, e.g. when no definitions were found.
  return item ? item->data(Qt::UserRole).toString() : QString();
}
