// The ASCII and ANSI code tables of the help menu: the 256 codes of the DOS or the Windows
// character set in eight groups of character, decimal and hexadecimal value.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "app/untFindDialog.h"
#include "platform/Grids.h"

class QPushButton;

// Which set a table shows: the menu entries carry 1 (ASCII, the DOS set) and 2 (ANSI,
// the Windows set); any kind but 1 is the Windows set.
enum : int { ckAscii = 1, ckAnsi = 2 };

// The Unicode character that code c stands for in the DOS set (kind 1) or the Windows set.
char16_t CodeTableCharacter(int Kind, uint8_t c);
// What the "Chr" cell shows for code c: the character, the glyph the DOS screen shows for
// a control code, or nothing for a code that has no visible character.
QString CodeTableGlyph(int Kind, uint8_t c);
// The cell's tool tip: code, set and the Unicode character.
QString CodeTableHint(int Kind, uint8_t c);

// A grid of texts that leaves painting to its owner (a string grid).
class TStringGrid : public TCustomGrid {
  Q_OBJECT
public:
  explicit TStringGrid(QWidget* parent = nullptr);

  QString Cells(int Col, int Row) const;
  void SetCells(int Col, int Row, const QString& Text);
  // Resizes the text store to ColCount × RowCount (texts that stay inside are kept).
  void SizeCells();

  int GridLineWidth() const { return 1; }
  // The cell proper, without its grid lines, in viewport coordinates.
  QRect CellBox(int Col, int Row) const;
  // The width and height that show every cell without scrolling.
  QSize FullSize() const;

  // Paints one cell (without the grid lines) on the given painter.
  std::function<void(QObject* Sender, QPainter& Canvas, int ACol, int ARow, const QRect& Rect)> OnDrawCell;
  // Tool tip of a cell; empty for none.
  std::function<QString(int ACol, int ARow)> OnCellHint;

protected:
  void DrawCell(QPainter& p, int col, int row, const QRect& rect) override;
  bool viewportEvent(QEvent* e) override;

private:
  std::vector<QString> FCells;
  int FCellCols = 0;
};

class TfrmCodes : public QDialog {
  Q_OBJECT
public:
  explicit TfrmCodes(QWidget* parent = nullptr);

  TStringGrid* strgrdCodes;
  QPushButton* Button1;

  // Fills the grid for the kind and shows the dialog modally; returns the dialog's result.
  int ShowCodes(int Kind, const TModalRunner& Runner = {});
  int Kind() const { return FKind; }

  void strgrdCodesDrawCell(QObject* Sender, QPainter& Canvas, int ACol, int ARow, const QRect& Rect);
  void Button1Click();

  // The grid's background colours.
  static constexpr TColor HeaderColor = clBtnFace;
  static constexpr TColor NumberColor = clWhite;
  static constexpr TColor CharacterColor = 0x00FFE6FF;
  // The colour of a cell by its place.
  static TColor CellColor(int ACol, int ARow);

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  int FKind = ckAscii;
};
