// The page renderer: lays a document out as pages of text rows like those on screen (offset,
// hex digits in column groups, characters) with header, footer and margins.
#pragma once

#include <QByteArray>
#include <QPainter>
#include <QPicture>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>

#include "hexeditorex/VXHPrintOptions.h"
#include "platform/Graphics.h"

class TVXHexEditorEx;

// The messages of printing.
namespace VXHPrintStrings {
inline const QString InvalidPageIndex = QStringLiteral("Ungültiger Seitenindex");
inline const QString PrintFailed = QStringLiteral("Drucken fehlgeschlagen");
}  // namespace VXHPrintStrings

// A rectangle as the print engine measures it: Right and Bottom are the edges, not the last
// pixels inside, so Width is Right - Left.
struct TVXHRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TVXHRect&) const = default;
};

// The target of a page: a painter and its font as the editor describes fonts (a size in
// points at the screen's resolution), so that the renderer can shrink it point by point.
class TVXHCanvas {
public:
  explicit TVXHCanvas(QPainter& Painter) : Painter(Painter) {}
  QPainter& Painter;
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value);
  int TextWidth(const QString& Text) const;
  int TextHeight(const QString& Text) const;
  // Text with its top-left corner at (X, Y).
  void TextOut(int X, int Y, const QString& Text);

private:
  TFont FFont;
};

// One page as a device-independent picture at the printer's resolution.
struct TVXHPageImage {
  QPicture Picture;
  QSize Size;     // pixels of the printable area
  QSizeF SizeMM;  // the same in millimetres
  // Draws the page stretched into Target of any device.
  void Draw(QPainter& Painter, const QRectF& Target) const;
};

// One printed row. Attr holds one byte per character of Text: the colour class in the low
// four bits, 0x10 for selected (bold).
struct TTextWithAttr {
  QString Text;
  QByteArray Attr;
};

// Colour classes of TTextWithAttr::Attr.
enum : uint8_t { acOffset = 0, acEvenColumn = 1, acOddColumn = 2, acChars = 3, acCharSeparator = 4,
                 acSelected = 0x10 };

// Renders at most one page of one editor onto one canvas; it counts the pages when created.
class TVXHCanvasPrinter {
public:
  TVXHCanvasPrinter(TVXHexEditorEx* Editor, TVXHCanvas& Canvas, TVXHPrintFlags Flags, const TVXHRect& Area,
                    const QString& HeaderFormat, const QString& FooterFormat);

  TVXHRect Area;
  QString HeaderFormat, FooterFormat;
  QString Header, Footer;  // expanded for the current page
  int RowsPerPage = 0;
  TVXHPrintFlags Flags;
  int PageCount = 0;
  TVXHexEditorEx* Editor;
  TVXHCanvas& Canvas;

  void CountPages();
  // Draws the rows of Page (1-based), or with Measure only counts the rows that fit on a
  // page. -1 when there is nothing to print.
  int RenderRows(bool Measure, int Page);
  QString ExpandMacros(const QString& Text, int Page) const;
  TTextWithAttr BuildLine(int64_t First, int64_t Last, int OffsetWidth) const;
  QString ByteHexText(int64_t Position, int64_t Last) const;
  // Splits Text at "|" into a left, a centred and a right-aligned part.
  void DrawHeaderLine(int Left, int Y, int Right, const QString& Text);

private:
  // The bytes to print: [First, Last], empty when First > Last.
  void PrintRange(int64_t& First, int64_t& Last) const;
  void DrawLine(const TTextWithAttr& Line, int Y, QColor TextColor);
};

// Round as the print engine rounds: to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double Value);
