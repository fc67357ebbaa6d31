/*
 * Builds the three-tab settings dialog that copies DavAruOptions into its controls and back.
 * SettingsToDialog fills the check boxes, edits, offset-format radios and the preview editor
 * davaruFont. DialogToSettings reads them back when Ok is pressed; it parses numbers with
 * TryStrToInt32 and reports input it cannot read. Font and colours live only in the preview:
 * ElementColor and SetElementColor reach each colour through the kElements table, so cbElement and
 * cbForeGround edit the preview directly. The constructor must create every tab before FormCreate
 * fills the preview with sample data.
 */
#include "app/untOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <climits>

#include "app/untFindDialog.h"
#include "app/untIniFile.h"
#include "controls/ZQColorComboBox.h"
#include "hexeditor/VXHPattern.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/CodePages.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace {

// Shown by ReadNumber and DialogToSettings after they switch to the Editor tab and focus the edit
// that could not be read.
const QString kNotANumber = QStringLiteral("Bitte eine Zahl eingeben:");
const QString kNotAnAnsiChar = QStringLiteral("Bitte ein Zeichen des ANSI-Zeichensatzes eingeben:");
// The least fixed size of the dialog; the constructor grows it to the layout's size hint when the
// labels need more room.
constexpr QSize kMinimumClientSize(364, 253);
constexpr QSize kPreviewSize(351, 105);
// The number of characters a user may type into edtBytesPerRow and edtBytesPerColumn;
// SetNumberText raises this limit only for a longer stored value.
constexpr int kNumberLength = 3;

// The colour elements' preview properties, in the order of cbElement; the font colour
// (the last element) is handled apart.
using TGetter = TColor (TVXHColors::*)() const;
using TSetter = void (TVXHColors::*)(TColor);
// One row of the colour table: the combo-box caption and the TVXHColors accessor pair. A null pair
// marks the font colour, which ElementColor and SetElementColor take from the preview font
// instead.
struct TElement {
  const char* Caption;
  TGetter Get;
  TSetter Set;
};
// The array index equals the cbElement index for the first ElementCount items, so index 10 is the
// font colour. The two items added after these (FoundElement and DifferentElement) are not in the
// table; ElementColor and SetElementColor test for them first.
const std::array<TElement, TfrmOptions::ElementCount> kElements = {{
    {"Offset", &TVXHColors::Offset, &TVXHColors::SetOffset},
    {"Hintergrund Offset", &TVXHColors::OffsetBackGround, &TVXHColors::SetOffsetBackGround},
    {"Aktueller Offset", &TVXHColors::CurrentOffset, &TVXHColors::SetCurrentOffset},
    {"Hintergrund aktueller Offset", &TVXHColors::CurrentOffsetBackground,
     &TVXHColors::SetCurrentOffsetBackground},
    {"Hintergrund", &TVXHColors::Background, &TVXHColors::SetBackground},
    {"Gerade Spalten", &TVXHColors::EvenColumn, &TVXHColors::SetEvenColumn},
    {"Ungerade Spalten", &TVXHColors::OddColumn, &TVXHColors::SetOddColumn},
    {"Geänderte Daten", &TVXHColors::ChangedText, &TVXHColors::SetChangedText},
    {"Hintergrund geänderte Daten", &TVXHColors::ChangedBackground, &TVXHColors::SetChangedBackground},
    {"Gitternetz", &TVXHColors::Grid, &TVXHColors::SetGrid},
    {"Textfarbe", nullptr, nullptr},
}};

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& caption) {
  auto* cb = new QCheckBox(caption, parent);
  cb->setObjectName(QString::fromLatin1(name));
  return cb;
}

// A maxLength of 0 or less leaves the edit's default limit, which edtBackupExt relies on.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Turned off so that Enter typed in an edit does not press this button.
  b->setAutoDefault(false);
  return b;
}

// A number edit shows a stored value in full even when it is longer than the edit lets
// the user type, so a value put into the settings file by hand is not cut short.
void SetNumberText(QLineEdit* edit, int value) {
  const QString text = QString::number(value);
  // For example, 1024 gives the text "1024", so the limit becomes 4 instead of kNumberLength.
  edit->setMaxLength(std::max<int>(kNumberLength, static_cast<int>(text.size())));
  edit->setText(text);
}

// The value of one hexadecimal digit in either case; -1 tells TryStrToInt32 to fail.
int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

}  // namespace

// Reads the text left to right: blanks, then sign, then hex prefix, then digits. It accumulates in
// 64 bits, so overflow is caught after each digit instead of wrapping.
bool TryStrToInt32(const QString& Text, int& Value) {
  qsizetype i = 0;
  const qsizetype n = Text.size();
  while (i < n && (Text[i] == u' ' || Text[i] == u'\t')) ++i;
  bool negative = false;
  // Only "-" sets negative; "+" is consumed and ignored. At most one sign is accepted.
  if (i < n && (Text[i] == u'+' || Text[i] == u'-')) negative = Text[i++] == u'-';
  bool hex = false;
  // A lone "x" or "X" is also a prefix. "0x" needs both characters, so a bare "0" stays a decimal
  // zero.
  if (i < n && (Text[i] == u'$' || Text[i] == u'x' || Text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Nothing is left to read, so "", "-", "$", "0x" and a text of blanks only all fail.
  if (i == n) return false;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (hex) {
      const int d = HexDigit(Text[i]);
      if (d < 0) return false;
      v = v * 16 + d;
      // Leading zeros are fine because they do not raise v; "$100000000" fails here at its ninth
      // digit.
      if (v > 0xFFFFFFFFLL) return false;
    } else {
      const char16_t u = Text[i].unicode();
      if (u < u'0' || u > u'9') return false;
      v = v * 10 + (u - u'0');
      // The decimal limit is 2^31, not INT_MAX, so "-2147483648" can still pass; its positive form
      // is rejected by the range test below.
      if (v > 0x80000000LL) return false;
    }
  }
  if (hex) {
    const auto bits = static_cast<uint32_t>(v);
    // The 32-bit pattern is kept and negated in unsigned arithmetic: "$FFFFFFFF" gives -1, and
    // "-$1" gives 0u - 1, also -1.
    Value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  Value = static_cast<int>(v);
  return true;
}

// The index order equals the radio ids 0, 1 and 2 (Oktal, Dezimal, Hexadezimal); SettingsToDialog
// finds the radio by exact string match.
const QString TfrmOptions::OffsetFormats[3] = {QStringLiteral("0!8:o|"), QStringLiteral("a:|"),
                                               QStringLiteral("-!10:0x|")};

// Builds the three tabs and the Ok/Abbrechen row, connects the handlers, then fills the preview.
// The recent-list menus are only kept for btnClearLastListClick.
TfrmOptions::TfrmOptions(QMenu* LastFiles, QMenu* LastFolders, QWidget* parent)
    : QDialog(parent), FLastFiles(LastFiles), FLastFolders(LastFolders) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Einstellungen"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  SetDialogFont(*this);

  pgctrlOptions = new QTabWidget(this);
  pgctrlOptions->setObjectName(QStringLiteral("pgctrlOptions"));
  CreateEditorTab();
  CreateColorsTab();
  CreateOtherTab();

  Button1 = NewButton(this, "Button1", QStringLiteral("Ok"));
  Button2 = NewButton(this, "Button2", QStringLiteral("Abbrechen"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgctrlOptions);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  // The form sees Esc before any of its controls, the preview included.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Esc reaches FormKeyDown as VK_ESCAPE, which rejects the dialog the same way Abbrechen does.
  connect(esc, &QShortcut::activated, this, [this] {
    int key = VK_ESCAPE;
    FormKeyDown(key);
  });

  // Must come after CreateColorsTab, which creates the davaruFont preview that FormCreate fills.
  FormCreate();
  // A fixed-size dialog, at least as large as its documented client area and large enough
  // for its German labels in whatever font and scale the desktop uses.
  setFixedSize(sizeHint().expandedTo(kMinimumClientSize));
}

void TfrmOptions::CreateEditorTab() {
  tbshtEditor = new QWidget;
  tbshtEditor->setObjectName(QStringLiteral("tbshtEditor"));
  pgctrlOptions->addTab(tbshtEditor, QStringLiteral("Editor"));
  QWidget* p = tbshtEditor;

  cbBackup = NewCheckBox(p, "cbBackup", QStringLiteral("Backup erstellen"));
  cbShowGridLines = NewCheckBox(p, "cbShowGridLines", QStringLiteral("Gitternetzlinien anzeigen"));
  cbShow3DGutter = NewCheckBox(p, "cbShow3DGutter", QStringLiteral("3D-Gitter anzeigen"));
  cbHexLowerCase = NewCheckBox(p, "cbHexLowerCase", QStringLiteral("kleine Buchstaben"));
  cbShowRuler = NewCheckBox(p, "cbShowRuler", QStringLiteral("Spaltenbeschriftung anzeigen"));
  cbOpenReadOnly = NewCheckBox(p, "cbOpenReadOnly", QStringLiteral("Im Editier-Modus öffnen"));
  auto* checks = new QVBoxLayout;
  for (QCheckBox* cb : {cbBackup, cbShowGridLines, cbShow3DGutter, cbHexLowerCase, cbShowRuler, cbOpenReadOnly})
    checks->addWidget(cb);
  checks->addStretch();

  // A maxLength of 0 leaves the backup extension without a limit; the mask edit takes one
  // character.
  edtBackupExt = NewEdit(p, "edtBackupExt", 0);
  edtBytesPerRow = NewEdit(p, "edtBytesPerRow", kNumberLength);
  edtBytesPerColumn = NewEdit(p, "edtBytesPerColumn", kNumberLength);
  edtMaskChar = NewEdit(p, "edtMaskChar", 1);
  auto* edits = new QGridLayout;
  int row = 0;
  for (auto [edit, caption] : {std::pair{edtBackupExt, "Backup-Dateiendung"}, {edtBytesPerRow, "Bytes pro Zeile"},
                               {edtBytesPerColumn, "Bytes pro Spalte"}, {edtMaskChar, "Maskierzeichen"}}) {
    auto* label = new QLabel(QString::fromUtf8(caption), p);
    label->setBuddy(edit);
    edits->addWidget(label, row, 0);
    edits->addWidget(edit, row, 1);
    ++row;
  }
  // Room for a few characters more than the edits take.
  const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12;
  for (QLineEdit* e : {edtBytesPerRow, edtBytesPerColumn, edtMaskChar}) e->setFixedWidth(numberWidth);
  edtBackupExt->setMinimumWidth(numberWidth * 2);

  rdgrpOffsetFormat = new QGroupBox(QStringLiteral("Offset - Format"), p);
  rdgrpOffsetFormat->setObjectName(QStringLiteral("rdgrpOffsetFormat"));
  // Owned by the dialog, not by the group box. The ids 0 to 2 given below are the OffsetFormats
  // indexes that OffsetFormatIndex returns.
  rdgrpOffsetFormatItems = new QButtonGroup(this);
  auto* radios = new QVBoxLayout(rdgrpOffsetFormat);
  int id = 0;
  for (const char* caption : {"Oktal", "Dezimal", "Hexadezimal"}) {
    auto* rb = new QRadioButton(QString::fromUtf8(caption), rdgrpOffsetFormat);
    rdgrpOffsetFormatItems->addButton(rb, id++);
    radios->addWidget(rb);
  }
  // idClicked comes only from a user click, so SetOffsetFormatIndex checking a radio does not call
  // rdgrpOffsetFormatClick.
  connect(rdgrpOffsetFormatItems, &QButtonGroup::idClicked, this, [this](int index) { rdgrpOffsetFormatClick(index); });

  auto* right = new QVBoxLayout;
  right->addLayout(edits);
  right->addWidget(rdgrpOffsetFormat);
  right->addStretch();
  auto* layout = new QHBoxLayout(p);
  layout->addLayout(checks);
  layout->addSpacing(8);
  layout->addLayout(right);
}

void TfrmOptions::CreateColorsTab() {
  tbshtColors = new QWidget;
  tbshtColors->setObjectName(QStringLiteral("tbshtColors"));
  pgctrlOptions->addTab(tbshtColors, QStringLiteral("Farben/Schriftart"));
  QWidget* p = tbshtColors;

  btnFont = NewButton(p, "btnFont", QStringLiteral("Schriftart"));
  grpColors = new QGroupBox(QStringLiteral("Farbeinstellungen"), p);
  grpColors->setObjectName(QStringLiteral("grpColors"));
  cbElement = new QComboBox(grpColors);
  cbElement->setObjectName(QStringLiteral("cbElement"));
  // The caption order fixes each item's index: kElements first, then FoundElement and
  // DifferentElement, 13 items in all.
  for (const TElement& e : kElements) cbElement->addItem(QString::fromUtf8(e.Caption));
  cbElement->addItem(QStringLiteral("Hintergrund gefundene Daten"));
  cbElement->addItem(QStringLiteral("Hintergrund abweichende Daten"));
  cbForeGround = new TZQColorComboBox(grpColors);
  cbForeGround->setObjectName(QStringLiteral("cbForeGround"));
  cbForeGround->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* lblElement = new QLabel(QStringLiteral("Element:"), grpColors);
  lblElement->setBuddy(cbElement);
  auto* lblColor = new QLabel(QStringLiteral("Farbe"), grpColors);
  lblColor->setBuddy(cbForeGround);
  auto* colors = new QGridLayout(grpColors);
  colors->addWidget(lblElement, 0, 0);
  colors->addWidget(cbElement, 1, 0);
  colors->addWidget(lblColor, 0, 1);
  colors->addWidget(cbForeGround, 1, 1);
  colors->setColumnStretch(0, 1);

  davaruFont = new TVXHexEditorEx(p);
  davaruFont->setObjectName(QStringLiteral("davaruFont"));
  davaruFont->setMinimumSize(kPreviewSize);
  davaruFont->SetBytesPerRow(8);
  davaruFont->SetDrawGridLines(true);
  davaruFont->SetShowRuler(true);
  davaruFont->SetFocusFrame(true);
  davaruFont->SetOffsetFormat(QStringLiteral("-!10:0x|"));

  auto* top = new QHBoxLayout;
  top->addWidget(btnFont);
  top->addStretch();
  auto* layout = new QVBoxLayout(p);
  layout->addLayout(top);
  layout->addWidget(grpColors);
  layout->addWidget(davaruFont, 1);

  connect(btnFont, &QPushButton::clicked, this, [this] { Guarded([this] { btnFontClick(); }); });
  // Selecting an element loads its colour into cbForeGround; changing that colour writes it back
  // to the same element through ColChanged.
  connect(cbElement, &QComboBox::currentIndexChanged, this, [this] { cbElementChange(); });
  cbForeGround->OnChange = [this](QObject*) { ColChanged(); };
}

void TfrmOptions::CreateOtherTab() {
  tbshtShellExtension = new QWidget;
  tbshtShellExtension->setObjectName(QStringLiteral("tbshtShellExtension"));
  pgctrlOptions->addTab(tbshtShellExtension, QStringLiteral("Sonstiges"));
  QWidget* p = tbshtShellExtension;

  btnClearLastList = NewButton(p, "btnClearLastList", QStringLiteral("Letzte Dateien/Ordner zurücksetzen"));
  cbUseShellExtension =
      NewCheckBox(p, "cbUseShellExtension", QStringLiteral("Shell-Erweiterung im Explorer aktivieren"));
  cbBookmarksWithFile =
      NewCheckBox(p, "cbBookmarksWithFile", QStringLiteral("Lesezeichen mit der Datei speichern"));
  auto* button = new QHBoxLayout;
  button->addWidget(btnClearLastList);
  button->addStretch();
  auto* layout = new QVBoxLayout(p);
  layout->addLayout(button);
  layout->addWidget(cbUseShellExtension);
  layout->addWidget(cbBookmarksWithFile);
  layout->addStretch();

  connect(btnClearLastList, &QPushButton::clicked, this, [this] { btnClearLastListClick(); });
}

// The preview shows every byte value, bookmark 4 beside the first row and the byte at
// position 1 in the changed-data colours.
void TfrmOptions::FormCreate() {
  // codes holds the byte values 0 to 255 in order; the hidden copy below reuses the array after
  // the preview has its text.
  uint8_t codes[256];
  for (int i = 0; i < 256; ++i) codes[i] = static_cast<uint8_t>(i);
  davaruFont->SetAsText(AnsiBytesToString(codes, 256));
  davaruFont->Seek(0, 0);
  davaruFont->SetBookmarkEntry(4, TVXHBookmarkEntry{2, true});
  davaruFont->SetReadOnlyView(true);
  davaruFont->SetChanged(1, true);
  // Three bytes as "Alle suchen" marks them, so the colour can be seen.
  davaruFont->SetMatchMarks(std::make_shared<const std::vector<TVXHMatch>>(std::vector<TVXHMatch>{{4, 3}}));
  // Compared with a hidden copy in which two bytes differ, so the comparison colour shows too.
  auto* other = new TCustomVXHexEditor(this);
  other->setObjectName(QStringLiteral("davaruCompared"));
  other->hide();
  // Set after the preview got its text, so only the copy differs, at positions 9 and 10.
  codes[9] = codes[10] = 0xFF;
  other->SetAsText(AnsiBytesToString(codes, 256));
  davaruFont->SetCompareWith(other);
}

// Runs FormShow on every show, so the dialog always opens on the Editor tab.
void TfrmOptions::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TfrmOptions::FormShow() { pgctrlOptions->setCurrentWidget(tbshtEditor); }

int TfrmOptions::OffsetFormatIndex() const { return rdgrpOffsetFormatItems->checkedId(); }

// Unchecks every radio when Index matches no id, for example -1 from SettingsToDialog when the
// stored format is none of the three.
void TfrmOptions::SetOffsetFormatIndex(int Index) {
  // An exclusive group cannot be emptied by unchecking its button.
  rdgrpOffsetFormatItems->setExclusive(false);
  for (QAbstractButton* b : rdgrpOffsetFormatItems->buttons())
    b->setChecked(rdgrpOffsetFormatItems->id(b) == Index);
  rdgrpOffsetFormatItems->setExclusive(true);
}

// Routes by index. 11 and 12 return the found-data and compared-data backgrounds, and 0 to 9 call
// the table getter on the preview's colours. 10 has no getter and returns the preview font's
// colour; any other index gives black.
TColor TfrmOptions::ElementColor(int Element) const {
  if (Element == FoundElement) return davaruFont->Colors().FoundBackground();
  if (Element == DifferentElement) return davaruFont->Colors().DifferentBackground();
  if (Element < 0 || Element >= ElementCount) return clBlack;
  if (!kElements[Element].Get) return davaruFont->Font().Color();
  return (davaruFont->Colors().*kElements[Element].Get)();
}

// Uses the same routing as ElementColor. For the font colour the preview font is copied,
// recoloured and set back; an index out of range is ignored.
void TfrmOptions::SetElementColor(int Element, TColor Value) {
  if (Element == FoundElement) return davaruFont->Colors().SetFoundBackground(Value);
  if (Element == DifferentElement) return davaruFont->Colors().SetDifferentBackground(Value);
  if (Element < 0 || Element >= ElementCount) return;
  if (!kElements[Element].Set) {
    TFont font = davaruFont->Font();
    font.SetColor(Value);
    davaruFont->SetFont(font);
    return;
  }
  (davaruFont->Colors().*kElements[Element].Set)(Value);
}

// Copies DavAruOptions into the controls and the preview; no other method here loads the settings.
void TfrmOptions::SettingsToDialog() {
  const TZQDavAruOptions& o = DavAruOptions;
  cbBackup->setChecked(o.CreateBackup);
  cbShowGridLines->setChecked(o.DrawGridLines);
  cbShow3DGutter->setChecked(o.Draw3DGutter);
  cbHexLowerCase->setChecked(o.HexLowerCase);
  cbShowRuler->setChecked(o.ShowRuler);
  // DialogToSettings inverts it again, so the setting comes back unchanged.
  cbOpenReadOnly->setChecked(!o.OpenReadOnly);
  cbUseShellExtension->setChecked(o.UseShellExtension);
  cbBookmarksWithFile->setChecked(o.SaveBookmarksWithFile);

  SetNumberText(edtBytesPerColumn, o.BytesPerColumn);
  SetNumberText(edtBytesPerRow, o.BytesPerRow);
  // The stored mask is one ANSI byte, shown as its Unicode character.
  edtMaskChar->setText(QString(QChar(AnsiToUnicode(o.MaskChar))));
  edtBackupExt->setText(o.BackupExt);

  // Stays -1 when the stored format matches none of OffsetFormats, which leaves every radio
  // unchecked.
  int format = -1;
  for (int i = 0; i < 3; ++i)
    if (OffsetFormats[i] == o.OffsetFormat) format = i;
  SetOffsetFormatIndex(format);

  TFont font = davaruFont->Font();
  font.SetHeight(o.HEFontHeight);
  font.SetName(o.HEFontName);
  // A stored pitch outside fpDefault..fpFixed falls back to fpDefault instead of being cast
  // unchecked.
  font.SetPitch(o.HEFontPitch >= fpDefault && o.HEFontPitch <= fpFixed ? static_cast<TFontPitch>(o.HEFontPitch)
                                                                        : fpDefault);
  font.SetSize(o.HEFontSize);  // after the height: the size decides
  font.SetColor(o.ColorChar);
  davaruFont->SetFont(font);
  TVXHColors& c = davaruFont->Colors();
  c.SetOffset(o.ColorOffset);
  c.SetOffsetBackGround(o.BGColorOffset);
  c.SetCurrentOffset(o.ColorActOffset);
  c.SetCurrentOffsetBackground(o.BGColorActOffset);
  c.SetBackground(o.BGColorChar);
  c.SetEvenColumn(o.ColorEvenColumn);
  c.SetOddColumn(o.ColorOddColumn);
  c.SetChangedText(o.ColorChangedData);
  c.SetChangedBackground(o.BGColorChangedData);
  c.SetGrid(o.ColorGatter);
  c.SetFoundBackground(o.BGColorFoundData);
  c.SetDifferentBackground(o.BGColorDifferentData);

  // When cbElement is already at 0, no currentIndexChanged arrives, so the colour combo is set
  // explicitly to element 0's colour.
  cbElement->setCurrentIndex(0);
  cbForeGround->SetColorValue(c.Offset());

  TFontStyles style;
  if (o.HEFontStyleBold) style.Include(fsBold);
  if (o.HEFontStyleItalic) style.Include(fsItalic);
  if (o.HEFontStyleUnderline) style.Include(fsUnderline);
  if (o.HEFontStyleStrikeout) style.Include(fsStrikeOut);
  // The styles go onto a fresh copy of the font that SetFont has just taken, so the height, size,
  // name and colour set above are kept.
  font = davaruFont->Font();
  font.SetStyle(style);
  davaruFont->SetFont(font);
}

// On a parse failure Value is left alone, and the edit is focused on the Editor tab before the
// message. The caller goes on with the next field.
void TfrmOptions::ReadNumber(QLineEdit* Edit, int& Value) {
  int v = 0;
  if (TryStrToInt32(Edit->text(), v)) {
    Value = v;
    return;
  }
  pgctrlOptions->setCurrentWidget(tbshtEditor);
  Edit->setFocus();
  Prompts().ShowMessage(kNotANumber);
}

// Copies the controls and the preview back into DavAruOptions; an edit that cannot be read leaves
// its setting as it was.
void TfrmOptions::DialogToSettings() {
  TZQDavAruOptions& o = DavAruOptions;
  o.CreateBackup = cbBackup->isChecked();
  o.HexLowerCase = cbHexLowerCase->isChecked();
  o.OpenReadOnly = !cbOpenReadOnly->isChecked();
  o.Draw3DGutter = cbShow3DGutter->isChecked();
  o.DrawGridLines = cbShowGridLines->isChecked();
  o.ShowRuler = cbShowRuler->isChecked();
  o.UseShellExtension = cbUseShellExtension->isChecked();
  o.SaveBookmarksWithFile = cbBookmarksWithFile->isChecked();

  const QString ext = edtBackupExt->text();
  // Normalized to start with a dot: empty gives ".bak", "old" gives ".old", and ".tmp" stays as it
  // is.
  if (ext.isEmpty())
    o.BackupExt = QStringLiteral(".bak");
  else if (ext.startsWith(u'.'))
    o.BackupExt = ext;
  else
    o.BackupExt = u'.' + ext;

  ReadNumber(edtBytesPerColumn, o.BytesPerColumn);
  ReadNumber(edtBytesPerRow, o.BytesPerRow);

  // An empty field keeps the old mask character.
  const QString mask = edtMaskChar->text();
  if (!mask.isEmpty()) {
    uint8_t c = 0;
    // Only the first character counts; a character with no ANSI byte keeps the old MaskChar.
    if (UnicodeToAnsi(mask.at(0).unicode(), c)) {
      o.MaskChar = c;
    } else {
      pgctrlOptions->setCurrentWidget(tbshtEditor);
      edtMaskChar->setFocus();
      Prompts().ShowMessage(kNotAnAnsiChar);
    }
  }

  const int format = OffsetFormatIndex();
  // An index of -1 (no radio checked) keeps the stored format.
  if (format >= 0 && format < 3) o.OffsetFormat = OffsetFormats[format];

  // Height and Size are both stored; SettingsToDialog applies the size after the height, so the
  // size wins on reload.
  const TFont& font = davaruFont->Font();
  o.HEFontHeight = font.Height();
  o.HEFontName = font.Name();
  o.HEFontPitch = font.Pitch();
  o.HEFontSize = font.Size();
  o.HEFontStyleBold = font.Style().Contains(fsBold);
  o.HEFontStyleItalic = font.Style().Contains(fsItalic);
  o.HEFontStyleUnderline = font.Style().Contains(fsUnderline);
  o.HEFontStyleStrikeout = font.Style().Contains(fsStrikeOut);

  const TVXHColors& c = davaruFont->Colors();
  o.ColorOffset = c.Offset();
  o.BGColorOffset = c.OffsetBackGround();
  o.ColorActOffset = c.CurrentOffset();
  o.BGColorActOffset = c.CurrentOffsetBackground();
  o.BGColorChar = c.Background();
  o.ColorEvenColumn = c.EvenColumn();
  o.ColorOddColumn = c.OddColumn();
  o.ColorChangedData = c.ChangedText();
  o.BGColorChangedData = c.ChangedBackground();
  o.ColorGatter = c.Grid();
  // The text colour comes from the font, because its table row has no accessors.
  o.ColorChar = font.Color();
  o.BGColorFoundData = c.FoundBackground();
  o.BGColorDifferentData = c.DifferentBackground();
}

void TfrmOptions::Button1Click() {
  DialogToSettings();
  accept();
}

void TfrmOptions::Button2Click() { reject(); }

void TfrmOptions::FormKeyDown(int& Key) {
  if (Key == VK_ESCAPE) Button2Click();
}

// Writes the chosen format into DavAruOptions at once, on the click, before Ok.
void TfrmOptions::rdgrpOffsetFormatClick(int Index) {
  if (Index >= 0 && Index < 3) DavAruOptions.OffsetFormat = OffsetFormats[Index];
}

void TfrmOptions::cbElementChange() { cbForeGround->SetColorValue(ElementColor(cbElement->currentIndex())); }

void TfrmOptions::ColChanged() { SetElementColor(cbElement->currentIndex(), cbForeGround->ColorValue()); }

// The font dialog edits chosen; when the dialog is cancelled, the unchanged copy is set back, so
// the preview keeps its font.
void TfrmOptions::btnFontClick() {
  const TFont copy = davaruFont->Font();
  TFont chosen = copy;
  TFontDialogOptions options;
  options.FixedPitchOnly = true;
  options.Effects = true;
  davaruFont->SetFont(Prompts().FontDialog(chosen, options) ? chosen : copy);
}

// Clears only when both menus were given to the constructor.
void TfrmOptions::btnClearLastListClick() {
  if (FLastFiles && FLastFolders) ClearRecentLists(FLastFiles, FLastFolders);
}
