// The data inspector: a dock window that shows the bytes at the caret of the active editor
// as numbers, characters and dates, and writes an edited value back at the caret.
#pragma once

#include <QDockWidget>
#include <QPointer>
#include <QString>

#include "app/untDataValues.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TCustomVXHexEditor;
class TVXHexEditorEx;

class TfrmInspector : public QDockWidget {
  Q_OBJECT
public:
  explicit TfrmInspector(QWidget* parent = nullptr);

  QCheckBox* cbBigEndian;
  QLabel* Caption(TInspectorField Field) const { return FCaptions[Field]; }
  QLineEdit* Edit(TInspectorField Field) const { return FEdits[Field]; }

  // The editor whose caret is shown; null empties every field. The inspector follows the
  // editor's coalesced selection notification from then on.
  void SetEditor(TVXHexEditorEx* Editor);
  TVXHexEditorEx* Editor() const { return FEditor; }
  // The byte position the fields start at: the caret's cell (the append position included),
  // -1 without an editor.
  int Position() const;
  TInspectorSettings Settings() const;

  // Reads the few bytes at the caret again and fills every field.
  void Refresh();
  // Cheap enough for every idle pass: refreshes only when the view's read-only state changed.
  void UpdateReadOnly();

  // Writes the entry of a field at the caret through the editor's editing operations, as one
  // undo step. False when the editor refuses edits (none, or a read-only view); raises
  // EConvertError with a German message when the entry is no value of the field or does not
  // fit before the end of the data; nothing is changed then.
  bool WriteField(TInspectorField Field, const QString& Text);

protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  // Fields wide enough for their longest values and the pane for its captions, in the
  // current font; a floating inspector grows to show them whole.
  void UpdateWidths();
  void EditorSelectionChanged(QObject* Sender);
  void EditReturnPressed(TInspectorField Field);

  QPointer<TVXHexEditorEx> FEditor;
  class QScrollArea* FScroll = nullptr;
  QLabel* FCaptions[InspectorFieldCount];
  QLineEdit* FEdits[InspectorFieldCount];
  QString FShown[InspectorFieldCount];  // what each field showed after the last refresh
  bool FShownReadOnly = true;
};

// Overwrites Bytes at Position with ChangeByte, byte by byte, and joins the changes into one
// undo step. Only bytes that differ are changed. Returns the number of bytes changed.
int OverwriteAsOneStep(TCustomVXHexEditor& Editor, int Position, const QByteArray& Bytes);
