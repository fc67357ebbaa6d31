// The options dialog: settings to controls and back, the immediate actions, the preview,
// the layout, and "&Optionen ..." applying the result to the open editors.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <climits>
#include <functional>

#include "MainFixture.h"
#include "app/untOptions.h"
#include "controls/ZQColorComboBox.h"
#include "platform/IniFiles.h"

// Defines how gtest prints QString values in failure messages: as quoted UTF-8 text instead of raw
// object bytes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Step = std::function<void(TfrmOptions&)>;

// The settings record as the settings file would hold it, one "key=value" a line.
QStringList Dump(const QString& file) {
  // Removing the file first means the dump holds only what WriteSettings writes now, not keys left
  // behind by an earlier dump to the same path.
  QFile::remove(file);
  WriteSettings(file);
  QStringList lines;
  // Only the EDITOR section is read back, one "key=value" entry a line, so two dumps compare line
  // by line.
  TIniFile(file).ReadSectionValues(QStringLiteral("EDITOR"), lines);
  // UseShellExtension is appended from the in-memory options so the comparison covers it as well
  // as the EDITOR keys.
  lines << QStringLiteral("UseShellExtension=%1").arg(DavAruOptions.UseShellExtension);
  return lines;
}

class Options : public MainWindowFixture {
protected:
  // Runs "&Optionen ..." with the dialog filled and closed by step; returns the dialog's result.
  int RunOptions(const Step& step) {
    // Stays -1 if the hook never runs, so a caller can tell that apart from Accepted or Rejected.
    int result = -1;
    // RunDialog takes the place of the modal run: the hook gets the dialog, lets step act on it,
    // and hands the dialog's result back as the modal result. Capturing locals by reference only
    // works because the hook is cleared before RunOptions returns.
    Main->RunDialog = [&](QDialog& d) {
      // A reference dynamic_cast throws std::bad_cast if acOptions ever opens another dialog, so
      // such a test fails loudly instead of driving the wrong window.
      auto& dlg = dynamic_cast<TfrmOptions&>(d);
      step(dlg);
      result = d.result();
      return result;
    };
    Main->acOptions->trigger();
    // Cleared so a later dialog in the same test is not driven by a step that refers to this
    // call's locals.
    Main->RunDialog = {};
    return result;
  }
  // An empty fill means "press OK with nothing changed"; otherwise the fill runs first so every
  // change is in the controls before Button1 turns them into settings.
  static Step Ok(const Step& fill = {}) {
    return [fill](TfrmOptions& d) {
      if (fill) fill(d);
      d.Button1->click();
    };
  }
  // Every dump in a test uses the same file in the fixture directory; ::Dump deletes it first, so
  // repeated dumps never mix.
  QStringList Dump() const { return ::Dump(Dir.Path(QStringLiteral("dump.ini"))); }
  QStringList Messages() const { return Script.Messages(); }
  QStringList Errors() const { return Script.Errors(); }
};

}  // namespace

// Parses signed 32-bit integers in decimal or after a "$", "x", "X", "0x" or "0X" prefix. Leading
// blanks are allowed, trailing ones are not; a sign may precede the prefix but not follow it. Hex
// text keeps the bit pattern, so "$FFFFFFFF" gives -1 and "$80000000" gives INT_MIN, while
// "$100000000" and decimal values outside int range fail. Non-ASCII digits are refused.
TEST(OptionsNumbers, SignedIntegersInDecimalOrAfterAHexPrefix) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"16", true, 16},        {"  16", true, 16},       {"\t+16", true, 16},      {"-16", true, -16},
      {"0", true, 0},          {"007", true, 7},         {"$10", true, 16},        {"x10", true, 16},
      {"X1f", true, 31},       {"0x10", true, 16},       {"0XfF", true, 255},      {"-$10", true, -16},
      {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN}, {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT_MIN},  {"", false, 0},      {"  ", false, 0},         {"2x", false, 0},
      {"16 ", false, 0},       {"1 6", false, 0},        {"$", false, 0},          {"0x", false, 0},
      {"$1G", false, 0},       {"--1", false, 0},        {"+-1", false, 0},        {"$-1", false, 0},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"$100000000", false, 0}, {"1e3", false, 0},
      {"0b101", false, 0},     {"\u0661", false, 0},      {"１６", false, 0},
  };
  for (const auto& c : cases) {
    // A sentinel that no case produces, so the check below can see whether a failed parse touched
    // the output.
    int v = 12345;
    EXPECT_EQ(TryStrToInt32(QString::fromUtf8(c.text), v), c.ok) << c.text;
    // On failure the output must still hold 12345.
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
  }
}

TEST_F(Options, TheDialogShowsTheSettingsAndOkWithoutChangesKeepsThem) {
  TZQDavAruOptions& o = DavAruOptions;
  // Each setting is given a value the controls must show from the options rather than from their
  // own initial state.
  o.CreateBackup = false;
  o.DrawGridLines = false;
  o.Draw3DGutter = false;
  o.HexLowerCase = true;
  o.ShowRuler = false;
  o.OpenReadOnly = false;
  o.UseShellExtension = true;
  o.BytesPerRow = 1000;  // put into the file by hand: longer than the edit lets one type
  o.BytesPerColumn = 4;
  // The mask character byte 0xE9 is expected to appear in the edit as "é".
  o.MaskChar = 0xE9;
  o.BackupExt = QStringLiteral(".old");
  o.OffsetFormat = QStringLiteral("a:|");
  o.HEFontName = QStringLiteral("Liberation Mono");
  o.HEFontStyleBold = true;
  o.HEFontStyleUnderline = true;
  o.ColorChar = clMaroon;
  o.ColorOffset = clNavy;
  o.BGColorChar = 0x123456;  // no picker colour, but not the element shown first
  // Taken before the dialog runs, so the check at the end compares the whole stored record after
  // OK.
  const QStringList before = Dump();

  const int result = RunOptions(Ok([](TfrmOptions& d) {
    EXPECT_FALSE(d.cbBackup->isChecked());
    EXPECT_FALSE(d.cbShowGridLines->isChecked());
    EXPECT_FALSE(d.cbShow3DGutter->isChecked());
    EXPECT_TRUE(d.cbHexLowerCase->isChecked());
    EXPECT_FALSE(d.cbShowRuler->isChecked());
    // The check box is the inverse of OpenReadOnly: false in the options shows checked.
    EXPECT_TRUE(d.cbOpenReadOnly->isChecked());  // "Im Editier-Modus öffnen"
    EXPECT_TRUE(d.cbUseShellExtension->isChecked());
    EXPECT_EQ(d.edtBytesPerRow->text(), QStringLiteral("1000"));
    EXPECT_EQ(d.edtBytesPerColumn->text(), QStringLiteral("4"));
    EXPECT_EQ(d.edtMaskChar->text(), QStringLiteral("é"));
    EXPECT_EQ(d.edtBackupExt->text(), QStringLiteral(".old"));
    // "a:|" is the second of the three offset format presets, index 1.
    EXPECT_EQ(d.OffsetFormatIndex(), 1);
    EXPECT_EQ(d.davaruFont->Font().Name(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(d.davaruFont->Font().Style(), TFontStyles({fsBold, fsUnderline}));
    EXPECT_EQ(d.davaruFont->Font().Color(), clMaroon);
    // The preview keeps 0x123456 exactly because the element list opens on its first entry, not on
    // the background.
    EXPECT_EQ(d.davaruFont->Colors().Background(), 0x123456);
    EXPECT_EQ(d.cbElement->currentIndex(), 0);
    // The foreground picker shows the colour of element 0, the offset colour.
    EXPECT_EQ(d.cbForeGround->ColorValue(), clNavy);
  }));
  EXPECT_EQ(result, QDialog::Accepted);
  // Equal dumps show OK wrote every setting back unchanged, including the 1000 bytes per row that
  // could not have been typed into the edit.
  EXPECT_EQ(Dump(), before);
}

TEST_F(Options, CancelChangesNothingButTheOffsetFormatClicked) {
  // An open editor lets the checks on Active() show that nothing cancelled reached the editors.
  Main->acFileNew->trigger();
  const QStringList before = Dump();
  // Touches every kind of control; the offset format radio is the only one that writes into
  // DavAruOptions at once, as the check at its end confirms.
  const Step changeEverything = [this](TfrmOptions& d) {
    // Toggling flips each box whatever its starting state, so every check box differs from the
    // stored value.
    for (QCheckBox* cb : d.findChildren<QCheckBox*>()) cb->toggle();
    for (QLineEdit* e : {d.edtBackupExt, d.edtBytesPerRow, d.edtBytesPerColumn, d.edtMaskChar}) e->setText("7");
    d.cbElement->setCurrentIndex(4);
    d.cbForeGround->SetColorValue(clRed);
    TFont f = d.davaruFont->Font();
    f.SetName(QStringLiteral("Liberation Mono"));
    // Queues the font the scripted font dialog returns on the next btnFont click.
    Script.Fonts.push_back(f);
    d.btnFont->click();
    d.rdgrpOffsetFormatItems->button(0)->click();  // "Oktal": written at once
    EXPECT_EQ(DavAruOptions.OffsetFormat, QStringLiteral("0!8:o|"));
  };
  // Three routes to cancel: the Button2 button, Esc with focus in the preview, and Esc with focus
  // in a line edit.
  const std::function<void(TfrmOptions&)> cancels[] = {
      [](TfrmOptions& d) { d.Button2->click(); },
      [](TfrmOptions& d) { QTest::keyClick(d.davaruFont, Qt::Key_Escape); },
      [](TfrmOptions& d) { QTest::keyClick(d.edtBackupExt, Qt::Key_Escape); },
  };
  for (const auto& cancel : cancels) {
    // Each pass starts from the same stored format, so the octal click changes something every
    // time and the expected dump stays the same.
    DavAruOptions.OffsetFormat = QStringLiteral("-!10:0x|");
    const int result = RunOptions([&](TfrmOptions& d) {
      d.show();  // Esc goes through the shortcuts of the active window
      d.activateWindow();
      // Without an active window the Esc key events would not reach the dialog's shortcuts.
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
      changeEverything(d);
      cancel(d);
      EXPECT_FALSE(d.isVisible());  // closed, not merely left with its initial result
      // Hiding here leaves no visible dialog behind for the next pass even if a cancel route
      // failed to close it.
      d.hide();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    QStringList expected = before;
    // Cancel keeps only the offset format, which the radio click already stored.
    expected.replaceInStrings(QStringLiteral("OffsetFormat=-!10:0x|"), QStringLiteral("OffsetFormat=0!8:o|"));
    EXPECT_EQ(Dump(), expected);
    // The editor keeps 16 bytes per row and ".bak", although the edits were all set to "7".
    EXPECT_EQ(Active().BytesPerRow(), 16);
    EXPECT_EQ(Active().BackupExtension(), QStringLiteral(".bak"));
  }
}

TEST_F(Options, BackupExtensionGetsItsDot) {
  Main->acFileNew->trigger();
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"old", ".old"}, {".alt", ".alt"}, {"", ".bak"}, {"tar.gz", ".tar.gz"}};
  for (const auto& c : cases) {
    RunOptions(Ok([&](TfrmOptions& d) { d.edtBackupExt->setText(QString::fromUtf8(c.typed)); }));
    EXPECT_EQ(DavAruOptions.BackupExt, QString::fromUtf8(c.stored)) << c.typed;
    EXPECT_EQ(Active().BackupExtension(), QString::fromUtf8(c.stored)) << c.typed;
  }
}

// Row and column are parsed on their own; each failed field adds one message and keeps the value
// from the previous pass, since DavAruOptions carries over between cases. Traced: "2x" fails and
// the row stays 16; "$10" parses to 16; "8" sets 8; then "" fails and the row stays 8.
TEST_F(Options, ANonNumberIsReportedKeepsTheOldValueAndTheDialogStillCloses) {
  Main->acFileNew->trigger();
  const struct {
    const char* row;
    const char* column;
    int rowAfter;
    int columnAfter;
    int messages;
  } cases[] = {
      {"2x", "4", 16, 4, 1}, {"$10", "x2", 16, 2, 0}, {"8", "$4", 8, 4, 0},
      {"", "4", 8, 4, 1},    {"a", "b", 8, 4, 2},
  };
  for (const auto& c : cases) {
    // Cleared so Messages() counts only this pass's reports.
    Script.Log.clear();
    const int result = RunOptions(Ok([&](TfrmOptions& d) {
      d.edtBytesPerRow->setText(QString::fromUtf8(c.row));
      d.edtBytesPerColumn->setText(QString::fromUtf8(c.column));
      // Set alongside the numbers to show the rest of the dialog is still applied when a number is
      // refused.
      d.cbHexLowerCase->setChecked(true);
    }));
    EXPECT_EQ(result, QDialog::Accepted) << c.row;
    EXPECT_EQ(DavAruOptions.BytesPerRow, c.rowAfter) << c.row;
    EXPECT_EQ(DavAruOptions.BytesPerColumn, c.columnAfter) << c.row;
    EXPECT_EQ(Messages(), QStringList(c.messages, QStringLiteral("message: Bitte eine Zahl eingeben:"))) << c.row;
    // The rest of the dialog is taken and reaches the open editor.
    EXPECT_TRUE(DavAruOptions.HexLowerCase);
    // The editor shows the same bytes per row the options kept, so a refused number never reaches
    // it.
    EXPECT_EQ(Active().BytesPerRow(), c.rowAfter) << c.row;
    EXPECT_TRUE(Active().HexLowerCase());
  }
}

TEST_F(Options, ABytesPerRowTheEditorRefusesIsStoredAndStopsAtTheFirstWindow) {
  Main->acFileNew->trigger();
  Main->acFileNew->trigger();
  // Taken before the dialog so the two editors are known in creation order.
  const QList<TfrmDavAru*> windows = Main->EditorWindows();
  RunOptions(Ok([](TfrmOptions& d) {
    d.edtBytesPerRow->setText(QStringLiteral("0"));
    d.cbShowGridLines->setChecked(false);  // step 1, before the bytes per row
    d.cbHexLowerCase->setChecked(true);    // step 7, after them
  }));
  // Zero is stored although the editor refuses it.
  EXPECT_EQ(DavAruOptions.BytesPerRow, 0);
  // Exactly one error: applying stops at the first window, so the second never reports.
  EXPECT_EQ(Errors(), QStringList({QStringLiteral("error: Ungültige Anzahl Bytes per Zeile")}));
  TVXHexEditorEx& first = *windows.at(0)->davaruMain;
  TVXHexEditorEx& second = *windows.at(1)->davaruMain;
  // Steps before the refused value reached the first editor; those after it did not, and its bytes
  // per row stay at 16.
  EXPECT_FALSE(first.DrawGridLines());
  EXPECT_FALSE(first.HexLowerCase());
  EXPECT_EQ(first.BytesPerRow(), 16);
  EXPECT_TRUE(second.DrawGridLines());  // never reached
  // Every new window reports the value until it is corrected.
  Script.Log.clear();
  Main->acFileNew->trigger();
  EXPECT_EQ(Errors(), QStringList({QStringLiteral("error: Ungültige Anzahl Bytes per Zeile")}));
}

TEST_F(Options, EachColourElementEditsItsOwnSetting) {
  Main->acFileNew->trigger();
  const struct {
    const char* element;
    // A pointer to member selects which colour field of the options each case checks.
    TColor TZQDavAruOptions::* field;
    // Reads the same colour back from the editor, through its colour set or, for the text colour,
    // its font.
    std::function<TColor(const TVXHexEditorEx&)> shown;
  } cases[] = {
      {"Offset", &TZQDavAruOptions::ColorOffset, [](auto& e) { return e.Colors().Offset(); }},
      {"Hintergrund Offset", &TZQDavAruOptions::BGColorOffset, [](auto& e) { return e.Colors().OffsetBackGround(); }},
      {"Aktueller Offset", &TZQDavAruOptions::ColorActOffset, [](auto& e) { return e.Colors().CurrentOffset(); }},
      {"Hintergrund aktueller Offset", &TZQDavAruOptions::BGColorActOffset,
       [](auto& e) { return e.Colors().CurrentOffsetBackground(); }},
      {"Hintergrund", &TZQDavAruOptions::BGColorChar, [](auto& e) { return e.Colors().Background(); }},
      {"Gerade Spalten", &TZQDavAruOptions::ColorEvenColumn, [](auto& e) { return e.Colors().EvenColumn(); }},
      {"Ungerade Spalten", &TZQDavAruOptions::ColorOddColumn, [](auto& e) { return e.Colors().OddColumn(); }},
      {"Geänderte Daten", &TZQDavAruOptions::ColorChangedData, [](auto& e) { return e.Colors().ChangedText(); }},
      {"Hintergrund geänderte Daten", &TZQDavAruOptions::BGColorChangedData,
       [](auto& e) { return e.Colors().ChangedBackground(); }},
      {"Gitternetz", &TZQDavAruOptions::ColorGatter, [](auto& e) { return e.Colors().Grid(); }},
      {"Textfarbe", &TZQDavAruOptions::ColorChar, [](auto& e) { return e.Font().Color(); }},
  };
  // The loop runs over TfrmOptions::ElementCount, so cases must hold that many entries in the
  // combo's order, which the ASSERT inside checks.
  for (int i = 0; i < TfrmOptions::ElementCount; ++i) {
    const auto& c = cases[i];
    // Defaults each pass, so colours chosen for earlier elements do not count as changes here.
    SetDefaultSettings();
    const TZQDavAruOptions before = DavAruOptions;
    // A different picker entry per element, so a value written into the wrong field would show up.
    const TColor chosen = TZQColorComboBox::EntryColor(40 + i);
    RunOptions(Ok([&](TfrmOptions& d) {
      ASSERT_EQ(d.cbElement->itemText(i), QString::fromUtf8(c.element));
      d.cbElement->setCurrentIndex(i);
      d.cbForeGround->SetColorValue(chosen);
      d.cbElement->setCurrentIndex(i == 0 ? 1 : 0);  // looking at another element keeps the choice
    }));
    // The option field, not just the picker, must hold the chosen colour after OK.
    EXPECT_EQ(DavAruOptions.*c.field, chosen) << c.element;
    EXPECT_EQ(c.shown(Active()), chosen) << c.element;
    // Only the chosen element and the element looked at afterwards (which takes its
    // nearest picker colour) may differ from the defaults.
    int changed = 0;
    // Compares every colour field against the defaults taken before the dialog.
    for (const auto& other : cases)
      if (DavAruOptions.*other.field != before.*other.field) ++changed;
    EXPECT_LE(changed, 2) << c.element;
  }
}

TEST_F(Options, LookingAtASystemColourElementTurnsItWhite) {
  Main->acFileNew->trigger();
  // Precondition: the default offset background is a system colour.
  ASSERT_EQ(DavAruOptions.BGColorOffset, clBtnFace);
  // Merely selecting the element and pressing OK stores white in place of the system colour, and
  // the editor shows it.
  RunOptions(Ok([](TfrmOptions& d) { d.cbElement->setCurrentIndex(1); }));  // "Hintergrund Offset"
  EXPECT_EQ(DavAruOptions.BGColorOffset, clWhite);
  EXPECT_EQ(Active().Colors().OffsetBackGround(), clWhite);
}

TEST_F(Options, OffsetFormatPresetsAndAFormatOfItsOwn) {
  const struct {
    const char* stored;
    int item;
  } cases[] = {{"0!8:o|", 0}, {"a:|", 1}, {"-!10:0x|", 2}, {"-!10:0X|", -1}, {"", -1}};
  for (const auto& c : cases) {
    DavAruOptions.OffsetFormat = QString::fromUtf8(c.stored);
    RunOptions(Ok([&](TfrmOptions& d) { EXPECT_EQ(d.OffsetFormatIndex(), c.item) << c.stored; }));
    // OK without a pick leaves the stored string as it was, even when no preset matches it.
    EXPECT_EQ(DavAruOptions.OffsetFormat, QString::fromUtf8(c.stored));
  }
  // A pick replaces a format of its own.
  RunOptions(Ok([](TfrmOptions& d) { d.rdgrpOffsetFormatItems->button(1)->click(); }));
  EXPECT_EQ(DavAruOptions.OffsetFormat, QStringLiteral("a:|"));
}

TEST_F(Options, TheFontDialogSetsThePreviewFontAndBoldOffReachesOpenWindows) {
  DavAruOptions.HEFontStyleBold = true;
  DavAruOptions.HEFontStyleItalic = true;
  Main->acFileNew->trigger();
  Main->acFileNew->trigger();
  // Precondition: both windows start bold, so the check at the end shows bold was cleared in
  // windows that were already open.
  for (TfrmDavAru* w : Main->EditorWindows()) ASSERT_TRUE(w->davaruMain->Font().Style().Contains(fsBold));

  RunOptions([this](TfrmOptions& d) {
    // A cancelled font dialog keeps the preview font.
    const TFont before = d.davaruFont->Font();
    // A queued std::nullopt makes the scripted font dialog return no font, as when the user
    // cancels.
    Script.Fonts.push_back(std::nullopt);
    d.btnFont->click();
    EXPECT_EQ(d.davaruFont->Font(), before);
    // LastFontOptions records how the dialog was asked for; fixed pitch only is requested even for
    // a run that is cancelled.
    EXPECT_TRUE(Script.LastFontOptions.FixedPitchOnly);

    TFont regular = before;
    regular.SetName(QStringLiteral("Liberation Mono"));
    regular.SetSize(14);
    // Underline only, so bold and italic must be cleared in the options and in every open editor.
    regular.SetStyle({fsUnderline});
    Script.Fonts.push_back(regular);
    d.btnFont->click();
    EXPECT_EQ(d.davaruFont->Font().Name(), QStringLiteral("Liberation Mono"));
    d.Button1->click();
  });
  EXPECT_FALSE(DavAruOptions.HEFontStyleBold);
  EXPECT_FALSE(DavAruOptions.HEFontStyleItalic);
  EXPECT_TRUE(DavAruOptions.HEFontStyleUnderline);
  EXPECT_EQ(DavAruOptions.HEFontName, QStringLiteral("Liberation Mono"));
  EXPECT_EQ(DavAruOptions.HEFontSize, 14);
  for (TfrmDavAru* w : Main->EditorWindows()) {
    EXPECT_EQ(w->davaruMain->Font().Style(), TFontStyles({fsUnderline}));
    EXPECT_EQ(w->davaruMain->Font().Name(), QStringLiteral("Liberation Mono"));
  }
}

// The real font dialog, looked at while it is up: it opens on the face the editors show (a stored
// name that is not installed resolves as painting resolves it), with the stored size and style,
// lists fixed-pitch families only, and OK without a change changes nothing.
TEST_F(Options, TheRealFontDialogOpensOnTheFaceInUseAndOkWithoutAChangeKeepsIt) {
  // Written through a reference so each case changes the live options the dialog reads.
  TZQDavAruOptions& o = DavAruOptions;
  const struct {
    const char* name;
    int size;
    bool bold, italic;
  } cases[] = {
      {"Courier New", 11, true, false},     // the default name, rarely installed here
      {"Liberation Mono", 14, false, true},
      {"DejaVu Sans Mono", 9, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    o.HEFontName = QString::fromUtf8(c.name);
    o.HEFontSize = c.size;
    // The height is derived from the size the way a negative pixel height is: -round(size * pixels
    // per inch / 72); 11 pt at 96 dpi gives -round(14.67) = -15.
    o.HEFontHeight = -qRound(c.size * ScreenPixelsPerInch() / 72.0);
    o.HEFontStyleBold = c.bold;
    o.HEFontStyleItalic = c.italic;
    const QStringList before = Dump();
    QString shownFamily, listedFamily;
    QFont shown;
    QStringList families;
    // The hook sees the real QFontDialog while it is up, records what it shows and lists, and
    // accepts it unchanged.
    Script.OnRealFontDialog = [&](QFontDialog& dlg) {
      shown = dlg.currentFont();
      shownFamily = shown.family();
      listedFamily = SelectedFontFamily(dlg);
      families = ListedFontFamilies(dlg);
      dlg.accept();
    };
    QString used;
    RunOptions(Ok([&](TfrmOptions& d) {
      const TFont font = d.davaruFont->Font();
      // The family Qt actually resolves for the preview font, which differs from the stored name
      // when that face is not installed.
      used = QFontInfo(font.ToQFont()).family();
      d.btnFont->click();
      EXPECT_EQ(d.davaruFont->Font(), font);
    }));
    Script.OnRealFontDialog = {};
    ASSERT_FALSE(families.isEmpty());
    // Compared only when the resolved face is fixed pitch, since the dialog lists fixed-pitch
    // families alone and could not select any other.
    if (QFontDatabase::isFixedPitch(used)) {
      EXPECT_EQ(shownFamily, used);
      EXPECT_EQ(listedFamily, used);
    }
    EXPECT_EQ(shown.pointSize(), c.size);
    EXPECT_EQ(shown.bold(), c.bold);
    EXPECT_EQ(shown.italic(), c.italic);
    for (const QString& f : families) EXPECT_TRUE(QFontDatabase::isFixedPitch(f)) << f.toStdString();
    // An unchanged dump shows that accepting the unchanged dialog wrote back the same name, size,
    // height and style.
    EXPECT_EQ(Dump(), before);
  }
}

// A change in the real dialog takes only what was changed: a new size keeps the stored name.
TEST_F(Options, TheRealFontDialogTakesWhatWasChanged) {
  // The stored name may not be installed; a size-only change must keep it rather than the face it
  // resolved to.
  DavAruOptions.HEFontName = QStringLiteral("Courier New");
  DavAruOptions.HEFontStyleBold = true;
  Script.OnRealFontDialog = [](QFontDialog& dlg) {
    QFont f = dlg.currentFont();
    f.setPointSize(16);
    dlg.setCurrentFont(f);
    dlg.accept();
  };
  RunOptions(Ok([](TfrmOptions& d) { d.btnFont->click(); }));
  EXPECT_EQ(DavAruOptions.HEFontName, QStringLiteral("Courier New"));
  EXPECT_EQ(DavAruOptions.HEFontSize, 16);
  EXPECT_TRUE(DavAruOptions.HEFontStyleBold);

  // Another face is taken by its name; cancelling keeps everything.
  const QStringList mono = QFontDatabase::families().filter(QStringLiteral("Mono"));
  if (mono.isEmpty()) return;
  // DejaVu Sans Mono when present, so the choice is the same on most systems.
  const QString other = mono.contains(QStringLiteral("DejaVu Sans Mono")) ? QStringLiteral("DejaVu Sans Mono") : mono.front();
  Script.OnRealFontDialog = [&](QFontDialog& dlg) {
    QFont f = dlg.currentFont();
    f.setFamily(other);
    dlg.setCurrentFont(f);
    dlg.accept();
  };
  RunOptions(Ok([](TfrmOptions& d) { d.btnFont->click(); }));
  EXPECT_EQ(DavAruOptions.HEFontName, other);
  // The size 16 from the first change carries over.
  EXPECT_EQ(DavAruOptions.HEFontSize, 16);
  // The real dialog rejected, while the options dialog still gets OK: the name must stay.
  Script.OnRealFontDialog = [](QFontDialog& dlg) { dlg.reject(); };
  RunOptions(Ok([](TfrmOptions& d) { d.btnFont->click(); }));
  Script.OnRealFontDialog = {};
  EXPECT_EQ(DavAruOptions.HEFontName, other);
}

TEST_F(Options, MaskCharacter) {
  const struct {
    const char* typed;
    uint8_t stored;
    bool message;
  } cases[] = {{"#", '#', false}, {"", '#', false}, {"é", 0xE9, false}, {"€", 0x80, false}, {"Ω", 0x80, true}};
  for (const auto& c : cases) {
    // Cleared so each case sees only its own message.
    Script.Log.clear();
    RunOptions(Ok([&](TfrmOptions& d) { d.edtMaskChar->setText(QString::fromUtf8(c.typed)); }));
    EXPECT_EQ(DavAruOptions.MaskChar, c.stored) << c.typed;
    EXPECT_EQ(!Messages().isEmpty(), c.message) << c.typed;
  }
}

TEST_F(Options, ThePreviewShowsEveryByteValueABookmarkAndAChangedByte) {
  DavAruOptions.BytesPerRow = 32;
  DavAruOptions.ShowRuler = false;
  DavAruOptions.DrawGridLines = false;
  // Built directly, without the main window, to look at the preview SettingsToDialog fills.
  TfrmOptions d;
  d.SettingsToDialog();
  const TVXHexEditorEx& p = *d.davaruFont;
  ASSERT_EQ(p.DataSize(), 256);
  // 256 bytes, each holding its own index.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p.DataPointer()[i], i);
  // The preview carries bookmark 4 at position 2, set in the character field.
  EXPECT_EQ(p.Bookmark(4).Position, 2);
  EXPECT_TRUE(p.Bookmark(4).InCharField);
  // Exactly one byte, at index 1, is marked as changed.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p.HasChanged(i), i == 1) << i;
  EXPECT_EQ(p.CaretPosition(), 0);
  EXPECT_TRUE(p.ReadOnlyView());
  // Its layout is its own, whatever the settings say.
  EXPECT_EQ(p.BytesPerRow(), 8);
  EXPECT_TRUE(p.DrawGridLines());
  EXPECT_TRUE(p.ShowRuler());
  EXPECT_TRUE(p.FocusFrame());
  EXPECT_EQ(p.OffsetFormat(), QStringLiteral("-!10:0x|"));
  // The preview asks for at least this size whatever the options say.
  EXPECT_GE(p.minimumWidth(), 351);
  EXPECT_GE(p.minimumHeight(), 105);
}

TEST_F(Options, NothingIsClippedOnAnyTabAndTheFirstTabComesFirst) {
  // Given the main window as parent, unlike the preview test.
  TfrmOptions d(nullptr, nullptr, Main.get());
  d.SettingsToDialog();
  // A tab other than the first is chosen before showing; the check after show expects the editor
  // tab again.
  d.pgctrlOptions->setCurrentIndex(2);
  d.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(d.pgctrlOptions->currentWidget(), d.tbshtEditor);
  EXPECT_GE(d.width(), 364);
  EXPECT_GE(d.height(), 253);
  // A fixed size: nothing can be gained by resizing, so the layout must fit as it is.
  EXPECT_EQ(d.minimumSize(), d.maximumSize());  // a fixed-size dialog
  EXPECT_FALSE(d.Button1->isDefault() || d.Button1->autoDefault());
  EXPECT_FALSE(d.Button2->isDefault() || d.Button2->autoDefault());
  const QStringList tabs = {QStringLiteral("Editor"), QStringLiteral("Farben/Schriftart"), QStringLiteral("Sonstiges")};
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(d.pgctrlOptions->tabText(t), tabs.at(t));
    d.pgctrlOptions->setCurrentIndex(t);
    QCoreApplication::processEvents();
    QWidget* page = d.pgctrlOptions->widget(t);
    // Each widget that shows text, and is visible on this tab, must be at least as wide as its
    // size hint, as tall as its minimum size hint, and lie wholly inside the page.
    for (QWidget* w : page->findChildren<QWidget*>()) {
      // isVisibleTo(&d) skips widgets hidden on purpose, which need no room.
      if (!w->isVisibleTo(&d)) continue;
      const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w);
      if (!text) continue;
      EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString() << " on tab " << t;
      EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
      EXPECT_TRUE(page->rect().contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())))
          << w->objectName().toStdString();
    }
  }
  // The two buttons lie outside the tab pages, so they are checked separately.
  for (QPushButton* b : {d.Button1, d.Button2}) EXPECT_GE(b->width(), b->sizeHint().width());
}

TEST_F(Options, TheShellExtensionSwitchIsTaken) {
  DavAruOptions.UseShellExtension = false;
  RunOptions(Ok([](TfrmOptions& d) { d.cbUseShellExtension->setChecked(true); }));
  EXPECT_TRUE(DavAruOptions.UseShellExtension);
  // A second OK without changes keeps the switch, so the dialog reads it back from the options
  // too.
  RunOptions(Ok());
  EXPECT_TRUE(DavAruOptions.UseShellExtension);
}
