/*
 * Runs the data inspector dock. It chains itself onto the active editor's selection notification,
 * and each refresh reads up to InspectorMaxBytes at the caret and asks InspectorValueText for
 * every field's text, keeping that text in FShown. An entry confirmed with Enter goes through
 * InspectorValueBytes and then OverwriteAsOneStep, so a bad entry raises before anything changes
 * and a good one becomes one undo step. Read-only views and fields without a value take no
 * entries, and Escape puts the shown text back.
 */
#include "app/untDataDock.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "hexeditor/VXHUndoStorage.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {

// Editor property marking that the chained selection handler is installed; it stays on the editor,
// so switching away and back never chains a second handler.
const char* const kHookedProperty = "inspectorHooked";

QString FieldHint(TInspectorField Field) {
  switch (Field) {
    case ifFloat32:
    case ifFloat64: return QStringLiteral("Dezimalzahl mit Komma oder Punkt, auch NaN und ∞");
    case ifBinary: return QStringLiteral("Bis zu acht Ziffern 0 und 1");
    case ifOctal: return QStringLiteral("Oktalzahl von 0 bis 377");
    case ifCharacter:
    case ifUtf8:
    case ifUtf16: return QStringLiteral("Ein Zeichen oder seine Nummer als U+XXXX");
    case ifUnixTime: return QStringLiteral("TT.MM.JJJJ hh:mm:ss (UTC) oder Sekunden seit dem 01.01.1970");
    case ifDosDateTime: return QStringLiteral("TT.MM.JJJJ hh:mm:ss, gerade Sekunden");
    default: return QStringLiteral("Ganze Zahl, dezimal oder hexadezimal mit 0x");
  }
}

}  // namespace

// Compares against the current bytes first, so unchanged bytes add no undo records: writing 00 01
// 02 03 over 00 FF 02 FF makes two ChangeByte calls, grouped into one step. With one change or
// none there is nothing to group.
int OverwriteAsOneStep(TCustomVXHexEditor& Editor, int Position, const QByteArray& Bytes) {
  const int n = static_cast<int>(Bytes.size());
  QByteArray old(n, '\0');
  Editor.ReadBuffer(old.data(), Position, n);
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    const auto before = static_cast<uint8_t>(old.at(i)), after = static_cast<uint8_t>(Bytes.at(i));
    if (before == after) continue;
    Editor.ChangeByte(Position + i, before, after, QString());
    ++changed;
  }
  // A tiny undo limit may already have dropped some of this value's own records.
  const int records = std::min(changed, Editor.UndoStorage().RecordCount());
  if (records > 1) Editor.GroupUndo(records, QString());
  return changed;
}

TfrmInspector::TfrmInspector(QWidget* parent) : QDockWidget(QStringLiteral("Dateninspektor"), parent) {
  setObjectName(QStringLiteral("frmInspector"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  cbBigEndian = new QCheckBox(QStringLiteral("Big Endian (höchstwertiges Byte zuerst)"), body);
  cbBigEndian->setObjectName(QStringLiteral("cbBigEndian"));
  column->addWidget(cbBigEndian);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Default settings only serve the first captions; the character field's caption depends on the
  // editor's character set and is replaced by Refresh.
  const TInspectorSettings settings;
  for (int i = 0; i < InspectorFieldCount; ++i) {
    const auto f = static_cast<TInspectorField>(i);
    auto* edit = new QLineEdit(body);
    edit->setObjectName(QStringLiteral("edInspector%1").arg(i));
    edit->setToolTip(FieldHint(f) + QStringLiteral("; Enter schreibt den Wert an die Cursorposition."));
    edit->setReadOnly(true);
    // Every field starts read-only and without a value until the first Refresh fills it.
    edit->setText(InspectorNoValue);
    edit->installEventFilter(this);
    auto* caption = new QLabel(InspectorFieldCaption(f, settings), body);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    FCaptions[i] = caption;
    FEdits[i] = edit;
    FShown[i] = InspectorNoValue;
    connect(edit, &QLineEdit::returnPressed, this, [this, f] { Guarded([&] { EditReturnPressed(f); }); });
  }
  column->addLayout(form);
  column->addStretch(1);

  FScroll = new QScrollArea(this);
  FScroll->setWidget(body);
  FScroll->setWidgetResizable(true);
  FScroll->setFrameShape(QFrame::NoFrame);
  FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidget(FScroll);
  UpdateWidths();

  connect(cbBigEndian, &QCheckBox::toggled, this, [this] { Refresh(); });
  connect(this, &QDockWidget::topLevelChanged, this, [this] { UpdateWidths(); });
}

void TfrmInspector::UpdateWidths() {
  // Wide enough for the longest texts: a 64-bit number, a double with its exponent, a date.
  const QFontMetrics fm = FEdits[0]->fontMetrics();
  int fieldWidth = 0;
  for (const char* widest : {"-9223372036854775808", "-2,2250738585072014e-308", "19.01.2038 03:14:07 UTC"})
    fieldWidth = std::max(fieldWidth, fm.horizontalAdvance(QString::fromLatin1(widest)));
  // Two wide letters of room beyond the widest text.
  fieldWidth += fm.horizontalAdvance(QStringLiteral("MM"));
  for (QLineEdit* edit : FEdits) edit->setMinimumWidth(fieldWidth);
  QWidget* body = FScroll->widget();
  body->adjustSize();
  // The vertical scroll bar takes its share when the pane is short.
  const int needed = body->sizeHint().width() + FScroll->verticalScrollBar()->sizeHint().width();
  FScroll->setMinimumWidth(needed);
  // A docked inspector only gets the minimum width; a floating one is widened to its size hint at
  // once.
  if (isFloating() && width() < sizeHint().width()) resize(sizeHint().width(), height());
}

void TfrmInspector::changeEvent(QEvent* e) {
  QDockWidget::changeEvent(e);
  // A new font or style changes text widths, so the minimums are computed again.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) UpdateWidths();
}

void TfrmInspector::SetEditor(TVXHexEditorEx* Editor) {
  // For the same editor nothing happens, not even a refresh.
  if (Editor == FEditor) return;
  FEditor = Editor;
  if (Editor && !Editor->property(kHookedProperty).toBool()) {
    // Chained, so that a handler the editor already has keeps running first.
    Editor->setProperty(kHookedProperty, true);
    TNotifyEvent previous = Editor->OnSelectionChanged;
    QPointer<TfrmInspector> self(this);
    Editor->OnSelectionChanged = [previous, self](QObject* Sender) {
      if (previous) previous(Sender);
      if (self) self->EditorSelectionChanged(Sender);
    };
  }
  Refresh();
}

void TfrmInspector::EditorSelectionChanged(QObject* Sender) {
  // Hooks stay on every editor ever shown, so notifications from an editor that is no longer this
  // inspector's one are ignored.
  if (FEditor && Sender == FEditor) Refresh();
}

int TfrmInspector::Position() const {
  if (!FEditor) return -1;
  // At the append position this is DataSize, which Refresh turns into zero bytes, and every field
  // then shows InspectorNoValue.
  return FEditor->CellToPosition(FEditor->Col(), FEditor->Row());
}

TInspectorSettings TfrmInspector::Settings() const {
  TInspectorSettings s;
  s.BigEndian = cbBigEndian->isChecked();
  if (FEditor) {
    s.Translation = FEditor->Translation();
    s.UnicodeChars = FEditor->UnicodeChars();
    s.UnicodeBigEndian = FEditor->UnicodeBigEndian();
  }
  return s;
}

void TfrmInspector::Refresh() {
  // A hidden inspector catches up when it is shown.
  if (isHidden()) return;
  uint8_t bytes[InspectorMaxBytes];
  int count = 0;
  const int pos = Position();
  if (FEditor && pos >= 0) {
    // Count is what remains up to the end, at most InspectorMaxBytes: with DataSize 10 and the
    // caret at 8 it is 2, so 16-bit fields show values and wider ones show InspectorNoValue.
    count = std::clamp(FEditor->DataSize() - pos, 0, InspectorMaxBytes);
    if (count > 0) FEditor->ReadBuffer(bytes, pos, count);
  }
  const TInspectorSettings s = Settings();
  // Remembered so UpdateReadOnly can tell when the view's state flips without reading the bytes
  // again.
  FShownReadOnly = !FEditor || FEditor->ReadOnlyView();
  for (int i = 0; i < InspectorFieldCount; ++i) {
    const auto f = static_cast<TInspectorField>(i);
    const QString caption = InspectorFieldCaption(f, s);
    // Only the character field's caption depends on the settings; unchanged text is not set again.
    if (FCaptions[i]->text() != caption) FCaptions[i]->setText(caption);
    FShown[i] = FEditor ? InspectorValueText(f, bytes, count, s) : InspectorNoValue;
    FEdits[i]->setText(FShown[i]);
    FEdits[i]->setCursorPosition(0);
    // A field with no value has nothing to overwrite, so it stays read-only, as every field does
    // in a read-only view.
    FEdits[i]->setReadOnly(FShownReadOnly || FShown[i] == InspectorNoValue);
  }
}

void TfrmInspector::UpdateReadOnly() {
  const bool readOnly = !FEditor || FEditor->ReadOnlyView();
  if (readOnly != FShownReadOnly) Refresh();
}

bool TfrmInspector::WriteField(TInspectorField Field, const QString& Text) {
  TVXHexEditorEx* ed = FEditor;
  // The keyboard's rule: a read-only view takes no edits.
  if (!ed || ed->ReadOnlyView()) return false;
  // Converted before anything is touched, so a parse error leaves the data as it was.
  const QByteArray bytes = InspectorValueBytes(Field, Text, Settings());
  const int pos = Position();
  // Writes never extend the data: at caret 8 of 10 bytes a 4-byte value finds room 2 and raises. A
  // negative position raises too, and room is clamped so the message never shows a negative count.
  const int room = std::max(0, ed->DataSize() - pos);
  if (pos < 0 || bytes.size() > room)
    throw EConvertError(QStringLiteral("Der Wert braucht %1 Bytes, bis zum Ende der Daten bleiben aber nur %2.")
                            .arg(bytes.size())
                            .arg(room));
  OverwriteAsOneStep(*ed, pos, bytes);
  // The fields then show the value as read back from the data, in its normalized text.
  Refresh();
  return true;
}

void TfrmInspector::EditReturnPressed(TInspectorField Field) {
  QLineEdit* edit = FEdits[Field];
  // Enter on a value left as it was writes nothing: NaN payloads and the like stay as they are.
  if (edit->isReadOnly() || edit->text() == FShown[Field]) return;
  WriteField(Field, edit->text());
}

void TfrmInspector::showEvent(QShowEvent* e) {
  QDockWidget::showEvent(e);
  // Refresh skips a hidden inspector, so showing it catches up with the caret.
  Refresh();
}

bool TfrmInspector::eventFilter(QObject* watched, QEvent* e) {
  // Only Escape in one of the value fields is consumed; other keys and other watched objects go on
  // to the base filter.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    for (int i = 0; i < InspectorFieldCount; ++i)
      if (watched == FEdits[i]) {
        // Escape drops the entry and shows the value again.
        FEdits[i]->setText(FShown[i]);
        FEdits[i]->setCursorPosition(0);
        return true;
      }
  }
  return QDockWidget::eventFilter(watched, e);
}
