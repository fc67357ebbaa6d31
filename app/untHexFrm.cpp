#include "app/untHexFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

#include "app/untFileWatch.h"
#include "app/untMain.h"
#include "app/untProgress.h"
#include "platform/SysUtils.h"

namespace {
const QString kChangedReload =
    QStringLiteral("Die Datei %s wurde von einem anderen Programm geändert. Neu laden?");
const QString kChangedUnsaved = QStringLiteral(
    "Die Datei %s wurde von einem anderen Programm geändert. Ihre Änderungen sind noch nicht gespeichert.");
const QString kDeleted = QStringLiteral(
    "Die Datei %s wurde von einem anderen Programm gelöscht oder umbenannt. Das Dokument bleibt geöffnet "
    "und kann erneut gespeichert werden.");
const QString kSaveOverChanged =
    QStringLiteral("Die Datei %s wurde von einem anderen Programm geändert. Trotzdem speichern?");
const QString kConfirmTitle = QStringLiteral("Bestätigung");
const QString kReadOnlyHint = QStringLiteral(
    "Diese Ansicht ist nur zum Lesen geöffnet. F2 (Einstellungen, Bearbeitungsmodus) schaltet das Bearbeiten ein.");
}  // namespace

// The control as the editor window lays it out; the stored settings overwrite most of it.
void TfrmDavAru::ConfigureEditor(TVXHexEditorEx& ed) {
  ed.viewport()->setCursor(Qt::IBeamCursor);
  ed.SetTranslation(tkAsIs);
  ed.SetInsertMode(true);
  ed.SetFocusFrame(true);
  ed.Colors().SetCursorFrame(clNavy);
  ed.SetBackupExtension(QStringLiteral(".bak"));
  TVXHPrintOptions print;
  print.SetMarginLeft(20);
  print.SetMarginTop(15);
  print.SetMarginRight(25);
  print.SetMarginBottom(25);
  print.SetFlags({pfSelectionBold, pfMonochrome});
  ed.SetPrintOptions(print);
  TFont font = ed.Font();
  font.SetName(QStringLiteral("Courier New"));
  font.SetHeight(-15);
  ed.SetFont(font);
  ed.SetPrintFont(font);
  ed.SetUseEditorFontForPrinting(true);
  ed.SetBytesPerRow(16);
  ed.SetOffsetFormat(QStringLiteral("-!10:0x|"));
  ed.SetDrawGridLines(false);
  ed.SetShowRuler(true);
  TVXHColors& c = ed.Colors();
  c.SetBackground(clWindow);
  c.SetChangedBackground(0x00A8FFFF);
  c.SetChangedText(clMaroon);
  c.SetOffset(clBlack);
  c.SetOddColumn(clBlue);
  c.SetEvenColumn(clNavy);
  c.SetCurrentOffsetBackground(clBtnShadow);
  c.SetOffsetBackGround(clBtnFace);
  c.SetCurrentOffset(clBtnHighlight);
  c.SetGrid(clBtnFace);
}

TfrmDavAru::TfrmDavAru(TfrmMain* owner, QWidget* parent) : QMdiSubWindow(parent), FOwner(owner) {
  setObjectName(QStringLiteral("frmDavAru"));
  // Closing always destroys the window; it is never just hidden.
  setAttribute(Qt::WA_DeleteOnClose);
  davaruMain = new TVXHexEditorEx(this);
  davaruMain->setObjectName(QStringLiteral("davaruMain"));
  ConfigureEditor(*davaruMain);
  AttachProgress(*davaruMain);
  setWidget(davaruMain);
  // A user who types into a read-only view learns once why nothing happens.
  davaruMain->OnKeyPress = [this](QObject*, uint8_t& Key) {
    if (Key >= 32 && davaruMain->ReadOnlyView() && FOwner && !FOwner->ReadOnlyHintShown) {
      FOwner->ReadOnlyHintShown = true;
      ShowReadOnlyHint();
    }
  };

  svdlgHexFrm.Title = QStringLiteral("Speichern unter");
  svdlgHexFrm.OverwritePrompt = true;

  FFileWatch = new TFileWatch(this);
  FFileWatch->OnChanged = [this] { Guarded([this] { FileChangedOnDisk(); }); };
}

void TfrmDavAru::closeEvent(QCloseEvent* e) {
  if (!FClosed) {
    TCloseAction action = caFree;
    try {
      FormClose(this, action);
    } catch (const std::exception& ex) {
      // A window whose close prompt failed keeps its document.
      action = caNone;
      HandleException(ex);
    } catch (...) {
      action = caNone;
      HandleUnknownException();
    }
    if (action == caNone) {
      e->ignore();
      return;
    }
    FClosed = true;
    if (FOwner) FOwner->StoreBookmarks(*this);
    FFileWatch->Watch(QString());  // a closing window asks nothing more
  }
  QMdiSubWindow::closeEvent(e);
}

void TfrmDavAru::showEvent(QShowEvent* e) {
  // Sized when first shown; commands that show the window before its stored font is on
  // size it once more afterwards.
  if (!FPlaced) {
    FPlaced = true;
    if (FOwner) FOwner->PlaceNewEditorWindow(*this);
  }
  QMdiSubWindow::showEvent(e);
}

QSize TfrmDavAru::SizeForRows(int Rows) const {
  TVXHexEditorEx& ed = *davaruMain;
  int width = 0;
  for (int col = 0; col < ed.ColCount(); ++col) width += ed.ColWidths(col);
  // The offsets of a small document gain digits as it grows: room for those of 64 KiB, so that
  // typing into a new document does not push the last characters out of view.
  if (ed.GutterWidth() == -1) {
    const uint32_t last = static_cast<uint32_t>(std::max(ed.RowCount() - 3, 0)) * static_cast<uint32_t>(ed.BytesPerRow());
    const qsizetype grown = ed.GetOffsetText(std::max<uint32_t>(last, 0xFFF0)).size() - ed.GetOffsetText(last).size();
    if (grown > 0) width += static_cast<int>(grown) * ed.CharWidth();
  }
  int height = ed.RowHeights(0) + ed.RowHeights(1) + Rows * ed.DefaultRowHeight();
  width += 2 * ed.frameWidth() + ed.verticalScrollBar()->sizeHint().width();
  height += 2 * ed.frameWidth() + ed.horizontalScrollBar()->sizeHint().height();
  const QMargins frame = contentsMargins();
  return {width + frame.left() + frame.right(), height + frame.top() + frame.bottom()};
}

void TfrmDavAru::ShowReadOnlyHint() {
  TVXHexEditorEx& ed = *davaruMain;
  const QRect cell = ed.CellRect(ed.Col(), ed.Row());
  const QPoint at = ed.viewport()->mapToGlobal(cell.isEmpty() ? QPoint(0, 0) : cell.bottomLeft());
  QToolTip::showText(at, kReadOnlyHint, &ed);
}

void TfrmDavAru::Release() {
  FClosed = true;
  close();
}

void TfrmDavAru::FormClose(QObject* /*Sender*/, TCloseAction& Action) {
  Action = caFree;
  if (!davaruMain->Modified()) return;
  const QString question = QStringLiteral("Möchten Sie die Änderungen an \"") +
                           ExtractFileName(davaruMain->FileName()) + QStringLiteral("\" speichern?");
  bool keepOpen = false;
  switch (Prompts().ConfirmYesNoCancel(QStringLiteral("Bestätigung"), question)) {
    case mrYes:
      // Closing after a cancelled or failed save would drop the changes unasked.
      keepOpen = !SaveFile(*davaruMain, false);
      break;
    case mrNo:
      break;
    default:
      keepOpen = true;
      break;
  }
  if (keepOpen) {
    Action = caNone;
    if (FOwner) FOwner->CloseCancelled = true;
  }
}

bool TfrmDavAru::SaveFile(TVXHexEditorEx& Editor, bool SaveAs) {
  bool result = true;
  try {
    TProgressScope progress(Editor);
    if (Editor.Modified() && Editor.HasFileName() && !Editor.ReadOnlyFile() && !SaveAs) {
      result = SaveWatched(Editor.FileName(), [&] { Editor.Save(); });
    } else {
      QString name = svdlgHexFrm.FileName;
      if (Prompts().SaveFileDialog(svdlgHexFrm, name)) {
        svdlgHexFrm.FileName = name;
        result = SaveWatched(name, [&] { Editor.SaveToFile(name, true); });
      } else {
        result = false;
      }
    }
  } catch (const std::exception& e) {
    // The user has to learn that nothing was written, or the changes may be dropped unawares.
    Editor.SetModified(true);
    HandleException(e);
    result = false;
  } catch (...) {
    Editor.SetModified(true);
    HandleUnknownException();
    result = false;
  }
  return result;
}

void TfrmDavAru::WatchDocumentFile() {
  FFileWatch->Watch(davaruMain->HasFileName() && !FClosed ? davaruMain->FileName() : QString());
}

void TfrmDavAru::LoadDocumentFile(const QString& Path) {
  const TFileStamp before = TFileStamp::Of(Path);
  try {
    TProgressScope progress(*davaruMain);
    davaruMain->LoadFromFile(Path);
  } catch (...) {
    WatchDocumentFile();  // HasFileName says what is left
    throw;
  }
  if (davaruMain->HasFileName() && !FClosed) FFileWatch->Watch(davaruMain->FileName(), before);
  else FFileWatch->Watch(QString());
}

bool TfrmDavAru::SaveWatched(const QString& Target, const std::function<void()>& Save) {
  // A file that is gone is not overwritten: nothing to ask about then.
  if (FFileWatch->Watching() && QFileInfo(Target).absoluteFilePath() == FFileWatch->Path() &&
      FFileWatch->ChangedSinceWatched() && FileExists(Target) &&
      Prompts().ConfirmYesNo(kConfirmTitle, Format(kSaveOverChanged, {Target})) != mrYes)
    return false;
  struct THold {
    TFileWatch& Watch;
    ~THold() { Watch.Release(); }
  } hold{*FFileWatch};
  FFileWatch->Hold();
  Save();
  WatchDocumentFile();
  if (FOwner) FOwner->StoreBookmarks(*this);
  return true;
}

void TfrmDavAru::FileChangedOnDisk() {
  TVXHexEditorEx& ed = *davaruMain;
  if (FClosed || !ed.HasFileName()) return;
  const QString name = ed.FileName();
  const QString caption = ApplicationTitle();
  if (!FileExists(name)) {
    // Closing asks about the document now, and saving writes the file again.
    ed.SetModified(true);
    Prompts().ShowMessageBox(Format(kDeleted, {name}), caption, mtWarning);
  } else if (ed.Modified()) {
    Prompts().ShowMessageBox(Format(kChangedUnsaved, {name}), caption, mtWarning);
  } else if (Prompts().ConfirmYesNo(kConfirmTitle, Format(kChangedReload, {name})) == mrYes) {
    // The document may have been changed while the question was open, or the file deleted:
    // the watch tells about that next.
    if (!FClosed && !ed.Modified() && FileExists(name)) ReloadFile();
  }
}

void TfrmDavAru::ReloadFile() {
  TVXHexEditorEx& ed = *davaruMain;
  const int caret = ed.CaretPosition();
  const bool inCharField = ed.CaretInCharField();
  LoadDocumentFile(QString(ed.FileName()));  // a copy: the load assigns the name
  if (caret >= 0 && caret < ed.DataSize()) {
    ed.SetCaretInCharField(inCharField);
    ed.SetSelectionStart(caret);
  }
}
