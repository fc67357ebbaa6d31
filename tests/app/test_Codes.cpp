// The ASCII and ANSI code tables: the grid's contents, colours and hints, and the menu commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "MainFixture.h"
#include "app/untCodes.h"

namespace {

// The grid cell of code c: group c / 32, row c % 32 + 1.
struct Cell {
  int Col, Row;
};
Cell ChrCell(int code) { return {3 * (code / 32), code % 32 + 1}; }

QString Text(const TfrmCodes& f, int col, int row) { return f.strgrdCodes->Cells(col, row); }

int ShowTable(TfrmCodes& f, int kind) {
  return f.ShowCodes(kind, [](QDialog&) { return int(QDialog::Accepted); });
}

}  // namespace

TEST(Codes, BothTablesShowTheSameNumbersInEightGroupsOfThirtyTwo) {
  struct Case {
    int Code;
    const char* Dec;
    const char* Hex;
  };
  const Case cases[] = {{0, "00", "00"}, {7, "07", "07"}, {32, "32", "20"}, {42, "42", "2a"},
                        {200, "200", "c8"}, {255, "255", "ff"}};
  for (int kind : {ckAscii, ckAnsi}) {
    TfrmCodes f;
    ShowTable(f, kind);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(Text(f, 3 * k, 0), "Chr");
      EXPECT_EQ(Text(f, 3 * k + 1, 0), "dec");
      EXPECT_EQ(Text(f, 3 * k + 2, 0), "hex");
    }
    for (const Case& c : cases) {
      const Cell cell = ChrCell(c.Code);
      EXPECT_EQ(Text(f, cell.Col + 1, cell.Row), c.Dec) << kind << " code " << c.Code;
      EXPECT_EQ(Text(f, cell.Col + 2, cell.Row), c.Hex) << kind << " code " << c.Code;
    }
    // Group 1 starts with the blank (code 32), group 7 ends with 255.
    EXPECT_EQ(Text(f, 3, 1), " ");
    EXPECT_EQ(Text(f, 23, 32), "ff");
    EXPECT_EQ(f.strgrdCodes->ColCount(), 24);
    EXPECT_EQ(f.strgrdCodes->RowCount(), 33);
  }
}

TEST(Codes, CaptionsAndCharactersDifferBetweenTheDosAndTheWindowsSet) {
  TfrmCodes dos, win;
  ShowTable(dos, ckAscii);
  ShowTable(win, ckAnsi);
  EXPECT_EQ(dos.windowTitle(), "ASCII - Code - Tabelle");
  EXPECT_EQ(win.windowTitle(), "ANSI - Code - Tabelle");

  struct Case {
    int Code;
    QString Dos, Win;
  };
  const Case cases[] = {
      {0, "", ""},                              // nothing to show in either set
      {1, QString(QChar(0x263A)), ""},          // DOS screens show a face for the control code
      {65, "A", "A"},                           // ASCII is the same in both
      {127, QString(QChar(0x2302)), ""},        // DEL: the DOS house sign
      {0x84, QStringLiteral("ä"), QStringLiteral("„")},
      {200, QString(QChar(0x255A)), QStringLiteral("È")},
      {0x81, QStringLiteral("ü"), ""},          // undefined in the Windows set
      {255, QString(QChar(0x00A0)), QStringLiteral("ÿ")},
  };
  for (const Case& c : cases) {
    const Cell cell = ChrCell(c.Code);
    EXPECT_EQ(Text(dos, cell.Col, cell.Row), c.Dos) << c.Code;
    EXPECT_EQ(Text(win, cell.Col, cell.Row), c.Win) << c.Code;
  }
  // Any kind but 1 is the Windows set.
  TfrmCodes other;
  ShowTable(other, 7);
  EXPECT_EQ(other.windowTitle(), "ANSI - Code - Tabelle");
  EXPECT_EQ(Text(other, ChrCell(0x84).Col, ChrCell(0x84).Row), QStringLiteral("„"));
}

TEST(Codes, HintsNameTheUnicodeCharacterSoUmlautsCanBeToldApart) {
  EXPECT_EQ(CodeTableHint(ckAscii, 0x84), QStringLiteral("84h = 132 im DOS-Zeichensatz (Codepage 850): ä (Unicode U+00E4)"));
  EXPECT_EQ(CodeTableHint(ckAnsi, 0xE4),
            QStringLiteral("E4h = 228 im Windows-Zeichensatz (Codepage 1252): ä (Unicode U+00E4)"));
  EXPECT_EQ(CodeTableHint(ckAnsi, 0x80),
            QStringLiteral("80h = 128 im Windows-Zeichensatz (Codepage 1252): € (Unicode U+20AC)"));
  EXPECT_EQ(CodeTableHint(ckAnsi, 0x8D), QStringLiteral("8Dh = 141 im Windows-Zeichensatz (Codepage 1252): nicht belegt"));
  EXPECT_EQ(CodeTableHint(ckAscii, 0x01),
            QStringLiteral("01h = 1 im DOS-Zeichensatz (Codepage 850): Steuerzeichen (Unicode U+0001), am "
                           "DOS-Bildschirm als ☺ dargestellt"));
  EXPECT_EQ(CodeTableHint(ckAnsi, 0x0A),
            QStringLiteral("0Ah = 10 im Windows-Zeichensatz (Codepage 1252): Steuerzeichen (Unicode U+000A)"));
  EXPECT_EQ(CodeTableHint(ckAnsi, 0x20), QStringLiteral("20h = 32 im Windows-Zeichensatz (Codepage 1252): Leerzeichen (Unicode U+0020)"));

  // The grid gives the hint of the "Chr" cells only.
  TfrmCodes f;
  ShowTable(f, ckAscii);
  const Cell cell = ChrCell(0x84);
  ASSERT_TRUE(f.strgrdCodes->OnCellHint);
  EXPECT_EQ(f.strgrdCodes->OnCellHint(cell.Col, cell.Row), CodeTableHint(ckAscii, 0x84));
  EXPECT_TRUE(f.strgrdCodes->OnCellHint(cell.Col + 1, cell.Row).isEmpty());
  EXPECT_TRUE(f.strgrdCodes->OnCellHint(cell.Col, 0).isEmpty());
}

TEST(Codes, CellsArePaintedInTheirColoursWithTheTextTwoPixelsInAndOneDown) {
  TfrmCodes f;
  ShowTable(f, ckAnsi);
  f.show();
  const QImage image = f.strgrdCodes->viewport()->grab().toImage();
  auto pixel = [&](int col, int row, int dx, int dy) {
    const QRect box = f.strgrdCodes->CellBox(col, row);
    return image.pixelColor(box.left() + dx, box.top() + dy);
  };
  // The corners of the cells show the fill; row 1 of group 2 is code 64 "@", "64", "40".
  EXPECT_EQ(pixel(0, 0, 0, 0), ColorToQColor(clBtnFace));
  EXPECT_EQ(pixel(6, 1, 0, 0), ColorToQColor(TfrmCodes::CharacterColor));
  EXPECT_EQ(pixel(7, 1, 0, 0), QColor(Qt::white));
  EXPECT_EQ(pixel(8, 1, 0, 0), QColor(Qt::white));
  EXPECT_EQ(TfrmCodes::CharacterColor, 0x00FFE6FF);

  // The text of a number cell starts two pixels right and one down: nothing is drawn left of
  // column 2 or above row 1 of the cell, and something is drawn inside.
  const QRect box = f.strgrdCodes->CellBox(7, 1);
  bool inkOutside = false, inkInside = false;
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x) {
      const bool ink = image.pixelColor(box.left() + x, box.top() + y) != QColor(Qt::white);
      if (ink && (x < 2 || y < 1)) inkOutside = true;
      if (ink && x >= 2 && y >= 1) inkInside = true;
    }
  EXPECT_FALSE(inkOutside);
  EXPECT_TRUE(inkInside);
}

TEST(Codes, CloseButtonAndEscapeCloseTheTable) {
  {
    TfrmCodes f;
    const int result = f.ShowCodes(ckAscii, [](QDialog& d) {
      dynamic_cast<TfrmCodes&>(d).Button1->click();
      return d.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(f.Button1->text(), "Schließen");
  }
  {
    TfrmCodes f;
    const int result = f.ShowCodes(ckAscii, [](QDialog& d) {
      d.show();
      QTest::keyClick(&d, Qt::Key_Escape);
      return d.result();
    });
    EXPECT_EQ(result, QDialog::Rejected);
  }
}

TEST(Codes, TheDialogHoldsTheWholeGridAtLeastAtItsDesignedSize) {
  TfrmCodes f;
  ShowTable(f, ckAscii);
  EXPECT_GE(f.width(), 627);
  EXPECT_GE(f.height(), 559);
  const QSize grid = f.strgrdCodes->FullSize();
  EXPECT_EQ(f.strgrdCodes->size(), grid);
  // 24 cells of 25 pixels and 33 of 15, each with its one-pixel line.
  EXPECT_EQ(grid.width() - 2 * f.strgrdCodes->frameWidth(), 24 * 26);
  EXPECT_EQ(grid.height() - 2 * f.strgrdCodes->frameWidth(), 33 * 16);
}

class CodesMenu : public MainWindowFixture {};

TEST_F(CodesMenu, TheHelpMenuEntriesOpenTheirTable) {
  struct Case {
    QAction* TfrmMain::*Item;
    int Kind;
    const char* Caption;
  };
  const Case cases[] = {{&TfrmMain::miHelpAsciiCodes, ckAscii, "ASCII - Code - Tabelle"},
                        {&TfrmMain::miHelpAnsiCodes, ckAnsi, "ANSI - Code - Tabelle"}};
  for (const Case& c : cases) {
    int runs = 0;
    Main->RunDialog = [&](QDialog& d) {
      ++runs;
      auto* codes = dynamic_cast<TfrmCodes*>(&d);
      EXPECT_NE(codes, nullptr);
      if (codes) {
        EXPECT_EQ(codes->Kind(), c.Kind);
        EXPECT_EQ(codes->windowTitle(), c.Caption);
      }
      return int(QDialog::Rejected);
    };
    (Main.get()->*c.Item)->trigger();
    EXPECT_EQ(runs, 1) << c.Caption;
  }
  EXPECT_TRUE(Script.Log.isEmpty());
}
