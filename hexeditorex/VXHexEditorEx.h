// The extended editor control of every editor window: backups when saving over a file,
// editing shortcuts, wheel zoom, double-click selection, and the state of clipboard,
// drag and drop and printing.
#pragma once

#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "hexeditor/VXHTextForms.h"
#include "hexeditor/VXHexEditor.h"
#include "hexeditorex/VXHPrintOptions.h"
#include "hexeditorex/VXHCanvasPrinter.h"
#include "platform/Clipboard.h"

class TVXHDataObject;
class TVXHDropTarget;

// Where data read from a data object goes: a drop or a paste.
enum TVXHDataTarget : uint8_t { dtDrop, dtPaste };

using TVXHQueryPublicPropertyEvent =
    std::function<void(QObject* Sender, const QString& PropertyName, bool& IsPublic)>;

class TVXHexEditorEx : public TCustomVXHexEditor {
  Q_OBJECT
public:
  explicit TVXHexEditorEx(QWidget* parent = nullptr);
  ~TVXHexEditorEx() override;

  bool CreateBackup() const { return FCreateBackup; }
  void SetCreateBackup(bool value) { FCreateBackup = value; }
  const QString& BackupExtension() const { return FBackupExtension; }
  void SetBackupExtension(const QString& value) { FBackupExtension = value; }
  bool OleDragDrop() const { return FOleDragDrop; }
  // Switches the drop target on or off at once.
  void SetOleDragDrop(bool value);
  TVXHPrintOptions& PrintOptions() { return FPrintOptions; }
  void SetPrintOptions(const TVXHPrintOptions& value) { FPrintOptions.Assign(value); }
  bool ClipboardAsHexText() const { return FClipboardAsHexText; }
  void SetClipboardAsHexText(bool value) { FClipboardAsHexText = value; }
  bool FlushClipboardAtShutDown() const { return FFlushClipboardAtShutDown; }
  void SetFlushClipboardAtShutDown(bool value) { FFlushClipboardAtShutDown = value; }
  bool SupportsOtherClipFormats() const { return FSupportsOtherClipFormats; }
  void SetSupportsOtherClipFormats(bool value) { FSupportsOtherClipFormats = value; }
  const TFont& PrintFont() const { return FPrintFont; }
  // Printing switches to this font, even when it equals the editor font.
  void SetPrintFont(const TFont& value) {
    FPrintFont = value;
    FUseEditorFontForPrinting = false;
  }
  bool UseEditorFontForPrinting() const { return FUseEditorFontForPrinting; }
  void SetUseEditorFontForPrinting(bool value) { FUseEditorFontForPrinting = value; }
  // Cleared by itself when the menu is destroyed.
  QMenu* OffsetPopupMenu() const { return FOffsetPopupMenu; }
  void SetOffsetPopupMenu(QMenu* value) { FOffsetPopupMenu = value; }
  bool ZoomOnWheel() const { return FZoomOnWheel; }
  void SetZoomOnWheel(bool value) { FZoomOnWheel = value; }
  TVXHQueryPublicPropertyEvent OnQueryPublicProperty;
  TNotifyEvent OnDblClick;

  bool CanCopy() const { return DataSize() > 0 && SelectionCount() > 0; }
  bool CanCut() const { return CanCopy() && !ReadOnlyView() && !NoSizeChange(); }
  // Cheap enough for every idle pass: the clipboard's formats are read once per change.
  bool CanPaste();
  bool CopyToClipboard();
  bool CutToClipboard();
  bool PasteFromClipboard();

  // ---- clipboard formats
  // Flush keeps the data on the clipboard when the control goes; otherwise the clipboard is
  // emptied. Nothing happens when another program has put something there since.
  void ReleaseClipboard(bool Flush);
  bool OwnsClipboard() const;
  // The accepted formats in their order of preference.
  std::vector<TClipFormat> SupportedClipFormats() const;
  // Chooses the format of Target from what DataObject offers.
  HRESULT QueryDataFormat(IDataObject* DataObject, TVXHDataTarget Target, uint32_t& Effect);
  // Reads the chosen format of Target and pastes or drops the bytes.
  HRESULT InsertFromDataObject(IDataObject* DataObject, TVXHDataTarget Target, uint32_t& Effect);
  void PasteBuffer(const uint8_t* Data, int Count, const QString& Description);
  TClipFormat DropFormat() const { return FDropFormat; }
  TClipFormat PasteFormat() const { return FPasteFormat; }
  // The data object of the last copy (empty before the first).
  const std::shared_ptr<TVXHDataObject>& ClipboardObject() const { return FClipboardObject; }

  // ---- drag and drop
  // The effect of a drop here: within a drag from this control move, or copy with Ctrl;
  // from elsewhere copy, or move with Shift, which for a file list means its names (link).
  HRESULT ComputeDropEffect(uint32_t KeyState, uint32_t& Effect);
  TVXHDropTarget& DropTarget() { return *FDropTarget; }
  bool DragPending() const { return FDragPending; }
  bool Dragging() const { return FDragging; }
  bool MovedWithinControl() const { return FMovedWithinControl; }

  // Saves the document over its own file.
  void Save();

  // ---- printing (VXHexEditorExPrint.cpp, page layout in VXHCanvasPrinter.h)
  int PrintPageCount();
  // PageIndex 1-based; 0 only counts the pages (a blank page).
  std::unique_ptr<TVXHPageImage> CreatePageImage(int PageIndex);
  void PrintPage(int PageIndex);
  int RenderPage(TVXHCanvas& Canvas, int PageIndex, const TVXHRect& Area);
  TVXHRect PrintArea() const;
  int LastPageCount() const { return FLastPageCount; }

  void WriteBuffer(const void* Buffer, int Position, int Count) override;

  // ---- text forms, saving a selection, inserting a file (VXHexEditorTransfer.cpp)
  // The bytes "Kopieren als" works on: the selection, else the byte at the caret.
  bool TextFormRange(int& Start, int& Count) const;
  // Count bytes from Start as text in Form, with this window's hex case, nibble order,
  // offsets, rows and characters.
  QByteArray TextForm(TVXHTextForm Form, int Start, int Count);
  // Puts the selection (or the byte at the caret) on the clipboard as plain text in Form;
  // false when there is no byte to copy.
  bool CopyAsTextToClipboard(TVXHTextForm Form);
  // The clipboard holds text, and a paste could place bytes here.
  bool CanPasteAsText();
  // Reads the clipboard's text as hex text (tfBase64: as Base64) and places the bytes as a
  // paste does, as one undo step. Text that cannot be read raises EVXHexEditor naming the
  // first character it could not read; nothing changes then.
  bool PasteAsTextFromClipboard(TVXHTextForm Form);
  // Writes the selection (the whole document without one) to Name, the bytes as they are or
  // as text in Form, through a scratch file that replaces Name only when it is complete.
  void SaveSelectionToFile(const QString& Name, std::optional<TVXHTextForm> Form);
  bool CanInsertFile() const { return !ReadOnlyView() && (!NoSizeChange() || DataSize() > 0); }
  // Places the contents of the file Name as a paste does (overwriting with NoSizeChange), as
  // one undo step, reading it with load progress. A file that would make the document too
  // large is refused before it is read; false when there was nothing to place.
  bool InsertFile(const QString& Name);
  // Refuses what is not a plain file: a folder has no contents, a pipe or device could block.
  static void RequirePlainFile(const QString& Name);

protected:
  void BeforeSaveOverFile() override;
  void CommitSave(TReplacingFileStream& File) override;
  void SaveFinished() noexcept override { FPendingBackup.clear(); }
  void KeyDown(int& Key, TShiftState Shift) override;
  bool WantsShortcutKey(int Key, TShiftState Shift) const override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, QPoint MousePos) override;
  void DblClick() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  class TWaitCursor {
  public:
    explicit TWaitCursor(TVXHexEditorEx& Editor);
    ~TWaitCursor();
  private:
    TVXHexEditorEx& FEditor;
  };
  // A data object over the selection, as a copy and a drag make it.
  std::shared_ptr<TVXHDataObject> MakeDataObject();
  HRESULT ReadFileList(IDataObject* DataObject, uint32_t Effect, QByteArray& Bytes);
  // Places Count pasted bytes (rounded down to whole units); false when none are left.
  bool PasteBytes(const uint8_t* Data, qsizetype Count, const QString& Description);
  // Puts dropped bytes where the drop marker shows; returns how many of them went in, -1
  // when there is no marker.
  int PlaceDroppedBytes(const uint8_t* Data, int Count, uint32_t Effect);
  // After a move out of this control: deletes the first Count selected bytes.
  void DeleteMovedBytes(int Count);
  // Runs a drag of the selection and evaluates where it went.
  void StartDrag();

  bool FCreateBackup = true;
  QString FBackupExtension = QStringLiteral(".bak");
  bool FOleDragDrop = false;
  TVXHPrintOptions FPrintOptions;
  bool FClipboardAsHexText = false;
  bool FFlushClipboardAtShutDown = false;
  bool FSupportsOtherClipFormats = true;
  TFont FPrintFont;
  bool FUseEditorFontForPrinting = true;
  QPointer<QMenu> FOffsetPopupMenu;
  bool FZoomOnWheel = true;

  QString FPendingBackup;  // backup name for the save over the own file in progress, empty for none
  bool FDragPending = false;
  bool FDragging = false;
  QPoint FDragOrigin;
  bool FMovedWithinControl = false;
  bool FDblClickSelection = false;
  int FLastPageCount = 0;
  std::shared_ptr<TVXHDataObject> FClipboardObject;
  TClipFormat FDropFormat = 0;
  TClipFormat FPasteFormat = 0;
  std::unique_ptr<TVXHDropTarget> FDropTarget;
  int FWheelRemainder = 0;
};
