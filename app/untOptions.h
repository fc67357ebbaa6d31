// The settings dialog: every editor setting on three tabs, the editor font and colours on a
// live preview, the reset of the recent lists and the shell-extension switch.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/Graphics.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TVXHexEditorEx;
class TZQColorComboBox;

// A signed 32-bit integer: leading blanks, an optional sign, then decimal digits or hex
// digits after "$", "x", "X", "0x" or "0X" (a hex number is taken as its 32-bit pattern).
// Nothing may follow. False (Value unchanged) for anything else.
bool TryStrToInt32(const QString& Text, int& Value);

class TfrmOptions : public QDialog {
  Q_OBJECT
public:
  // The recent-list submenus are emptied by "Letzte Dateien/Ordner zurücksetzen"; either
  // may be null.
  explicit TfrmOptions(QMenu* LastFiles = nullptr, QMenu* LastFolders = nullptr, QWidget* parent = nullptr);

  // The three offset formats of "Offset - Format", in item order.
  static const QString OffsetFormats[3];
  // The colour elements of cbElement, in list order; the last one is the font colour.
  static constexpr int ElementCount = 11;
  // One more entry after them: "Hintergrund gefundene Daten", the marks of "Alle suchen".
  static constexpr int FoundElement = ElementCount;
  // And "Hintergrund abweichende Daten", the bytes "Vergleichen ..." marks.
  static constexpr int DifferentElement = ElementCount + 1;

  QTabWidget* pgctrlOptions;
  QWidget* tbshtEditor;
  QWidget* tbshtColors;
  QWidget* tbshtShellExtension;

  // ---- "Editor"
  QCheckBox* cbBackup;
  QCheckBox* cbShowGridLines;
  QCheckBox* cbShow3DGutter;
  QCheckBox* cbHexLowerCase;
  QCheckBox* cbShowRuler;
  QCheckBox* cbOpenReadOnly;  // checked: files open editable
  QLineEdit* edtBackupExt;
  QLineEdit* edtBytesPerRow;
  QLineEdit* edtBytesPerColumn;
  QLineEdit* edtMaskChar;
  QGroupBox* rdgrpOffsetFormat;
  QButtonGroup* rdgrpOffsetFormatItems;

  // ---- "Farben/Schriftart"
  QPushButton* btnFont;
  QGroupBox* grpColors;
  QComboBox* cbElement;
  TZQColorComboBox* cbForeGround;
  TVXHexEditorEx* davaruFont;

  // ---- "Sonstiges"
  QPushButton* btnClearLastList;
  QCheckBox* cbUseShellExtension;
  QCheckBox* cbBookmarksWithFile;  // "Lesezeichen mit der Datei speichern"

  QPushButton* Button1;  // "Ok"
  QPushButton* Button2;  // "Abbrechen"

  // The selected offset-format item, -1 when none.
  int OffsetFormatIndex() const;
  void SetOffsetFormatIndex(int Index);

  // The preview colour of a colour element (10: the preview font's colour, FoundElement the
  // marks of "Alle suchen", DifferentElement those of "Vergleichen ...").
  TColor ElementColor(int Element) const;
  void SetElementColor(int Element, TColor Value);

  void FormCreate();
  void FormShow();
  void SettingsToDialog();
  void DialogToSettings();
  void Button1Click();
  void Button2Click();
  void FormKeyDown(int& Key);
  void rdgrpOffsetFormatClick(int Index);
  void cbElementChange();
  void ColChanged();
  void btnFontClick();
  void btnClearLastListClick();

protected:
  void showEvent(QShowEvent* e) override;

private:
  void CreateEditorTab();
  void CreateColorsTab();
  void CreateOtherTab();
  // Reads one of the two number edits; a text that is no number is reported, keeps Value
  // and leaves the focus in the edit.
  void ReadNumber(QLineEdit* Edit, int& Value);

  QMenu* FLastFiles;
  QMenu* FLastFolders;
};
