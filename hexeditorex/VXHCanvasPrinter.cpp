/*
 * Renders the hex editor's data onto a painter page by page, with each row holding an offset, hex
 * bytes and a character field, plus optional header and footer lines. The constructor runs
 * CountPages, which calls RenderRows in measuring mode to fix RowsPerPage and then derives
 * PageCount from the byte count of the chosen range: the selection, the current view or
 * everything. To draw a page, RenderRows skips to that page's first row and shrinks the canvas
 * font until one row fits the area width. It then draws rows built by BuildLine, whose
 * per-character attributes DrawLine turns into pen and bold changes. ExpandMacros fills the
 * %-codes of the header and footer texts, and DrawHeaderLine splits them at '|'.
 */
#include "hexeditorex/VXHCanvasPrinter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

#include "hexeditor/VXHTranslation.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/CodePages.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"

int RoundHalfEven(double Value) {
  double r = std::round(Value);
  // An exact tie is a fractional part of exactly 0.5. std::round alone would send ties away from
  // zero.
  if (std::fabs(Value - std::trunc(Value)) == 0.5) r = 2.0 * std::round(Value / 2.0);
  // Out of range (or not a number) the conversion would be undefined; the nearest int is meant.
  if (std::isnan(r)) return 0;
  return static_cast<int>(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// ------------------------------------------------------------------ canvas

void TVXHCanvas::SetFont(const TFont& Value) {
  // Sets both the stored TFont and the painter's QFont, so Font() reports what the painter really
  // draws with.
  FFont = Value;
  Painter.setFont(Value.ToQFont());
}

int TVXHCanvas::TextWidth(const QString& Text) const {
  // Measuring against the painter's device gives widths at the printer's resolution, not the
  // screen's.
  return QFontMetrics(Painter.font(), Painter.device()).horizontalAdvance(Text);
}

int TVXHCanvas::TextHeight(const QString& /*Text*/) const {
  // The text is ignored: the height is the font's line height.
  return QFontMetrics(Painter.font(), Painter.device()).height();
}

void TVXHCanvas::TextOut(int X, int Y, const QString& Text) {
  // Y is the top of the text, but drawText expects the baseline, so the ascent is added. With Y =
  // 100 and an ascent of 12, the baseline is 112.
  Painter.drawText(QPointF(X, Y + QFontMetrics(Painter.font(), Painter.device()).ascent()), Text);
}

void TVXHPageImage::Draw(QPainter& Painter, const QRectF& Target) const {
  DrawPicture(Painter, Picture, Size, Target);
}

// ------------------------------------------------------------------ page renderer

namespace {

// Restores the canvas font however the rendering ends.
struct TFontKeeper {
  TVXHCanvas& Canvas;
  TFont Saved;
  // Copies the font when created; the destructor sets it back even when BuildLine or the drawing
  // throws.
  explicit TFontKeeper(TVXHCanvas& c) : Canvas(c), Saved(c.Font()) {}
  ~TFontKeeper() { Canvas.SetFont(Saved); }
};

}  // namespace

TVXHCanvasPrinter::TVXHCanvasPrinter(TVXHexEditorEx* Editor, TVXHCanvas& Canvas, TVXHPrintFlags Flags,
                                     const TVXHRect& Area, const QString& HeaderFormat, const QString& FooterFormat)
    : Area(Area), HeaderFormat(HeaderFormat), FooterFormat(FooterFormat), Flags(Flags), Editor(Editor),
      Canvas(Canvas) {
  CountPages();
}

void TVXHCanvasPrinter::CountPages() {
  // Rows per page do not depend on what is printed: measure over the whole document. (Measured
  // over the current view, a selection printed within it would get the view's rows per page
  // while each page is drawn to the bottom of the paper, printing rows several times.)
  const TVXHPrintFlags flags = Flags;
  // While measuring, the selection is ignored, so PrintRange covers the whole document or, without
  // pfSelectionOnly, the current view.
  Flags.Exclude(pfSelectionOnly);
  if (flags.Contains(pfSelectionOnly)) Flags.Exclude(pfCurrentViewOnly);
  // Flags is restored before the exception goes on, so a failed measurement leaves the printer's
  // flags unchanged.
  try {
    // Counts the rows that fit on page 1. The result is -1 for a missing editor or empty data,
    // which leads to PageCount 0 below.
    RowsPerPage = RenderRows(true, 1);
  } catch (...) {
    Flags = flags;
    throw;
  }
  Flags = flags;
  const bool selectionOnly = Flags.Contains(pfSelectionOnly);

  int64_t n = 0;
  if (Editor) {
    if (selectionOnly) {
      n = Editor->SelectionCount();
    } else if (Flags.Contains(pfCurrentViewOnly)) {
      const int first = Editor->FirstVisiblePosition();
      // A negative first position means nothing is visible. Visible positions 32 to 95 give 64
      // bytes.
      n = first < 0 ? 0 : int64_t(Editor->LastVisiblePosition()) - first + 1;
    } else {
      n = Editor->DataSize();
    }
  }
  // No room for a single row: nothing can be printed, rather than a division by zero.
  if (RowsPerPage < 1 || n <= 0) {
    PageCount = 0;
    return;
  }
  const int64_t bpr = Editor->BytesPerRow();
  // Both divisions round up: 100 bytes at 16 per row make 7 rows, and 7 rows at 3 rows per page
  // make 3 pages.
  const int64_t rows = (n + bpr - 1) / bpr;
  PageCount = static_cast<int>((rows + RowsPerPage - 1) / RowsPerPage);
}

void TVXHCanvasPrinter::PrintRange(int64_t& First, int64_t& Last) const {
  TVXHexEditorEx& ed = *Editor;
  // With pfSelectionOnly but an empty selection, the range falls through to the current view or
  // the whole document. min and max order a selection made backwards.
  if (Flags.Contains(pfSelectionOnly) && ed.SelectionCount() > 0) {
    First = std::min(ed.SelectionStart(), ed.SelectionEnd());
    Last = std::max(ed.SelectionStart(), ed.SelectionEnd());
  } else if (Flags.Contains(pfCurrentViewOnly)) {
    First = ed.FirstVisiblePosition();
    Last = ed.LastVisiblePosition();
  } else {
    First = 0;
    // Last is inclusive, so empty data gives First 0 and Last -1, an empty range.
    Last = int64_t(ed.DataSize()) - 1;
  }
}

// Measure counts rows without painting and always starts at the range's first row. Otherwise page
// Page, counting from 1, is drawn. Returns the number of rows, or -1 when nothing is printed.
int TVXHCanvasPrinter::RenderRows(bool Measure, int Page) {
  Header = ExpandMacros(HeaderFormat, Page);
  Footer = ExpandMacros(FooterFormat, Page);
  int result = -1;
  if (!Editor || Editor->DataSize() == 0) return result;
  TVXHexEditorEx& ed = *Editor;
  // Every offset is padded to the width of the offset text of DataSize, so the hex columns line up
  // on every row.
  const int offsetWidth = static_cast<int>(ed.GetOffsetText(static_cast<uint32_t>(ed.DataSize())).size());
  if (!Measure && RowsPerPage < 1) return result;

  int64_t first = 0, last = -1;
  PrintRange(first, last);
  const int64_t bpr = ed.BytesPerRow();
  // Page 3 with 50 rows per page and 16 bytes per row starts 1600 bytes into the range.
  if (!Measure) first += int64_t(RowsPerPage) * bpr * (Page - 1);
  // A page past the end returns -1 before anything is filled or drawn.
  if (first > last) return result;
  result = 0;
  // The first row is built before the font is fitted, because its text is what gets measured.
  TTextWithAttr line = BuildLine(first, last, offsetWidth);

  TFontKeeper keeper(Canvas);
  const bool monochrome = Flags.Contains(pfMonochrome);
  const QColor background = monochrome || !Flags.Contains(pfUseBackgroundColor)
                                ? QColor(Qt::white)
                                : ColorToQColor(ed.Colors().Background());
  const QColor textColor = monochrome ? QColor(Qt::black) : ColorToQColor(ed.Font().Color());
  QPainter& p = Canvas.Painter;
  p.setPen(textColor);
  p.setBrush(background);
  if (!Measure) p.fillRect(QRect(Area.Left, Area.Top, Area.Width(), Area.Height()), background);

  // Shrink the font until a row fits across the area. Characters stand on a grid of the
  // width of "w", so a row takes at least that many steps, whatever the font measures.
  const QString measured = AnsiBytesToString(StringToAnsiBytes(line.Text));
  auto rowWidth = [&] {
    // DrawLine advances every character by the width of "w", so 70 characters with a "w" 8 pixels
    // wide need 560 pixels even if the font measures the text narrower.
    return std::max<int64_t>(Canvas.TextWidth(measured), int64_t(line.Text.size()) * Canvas.TextWidth(QStringLiteral("w")));
  };
  // Stops at size 1 even if the row still does not fit; the check below then prints no rows.
  while (rowWidth() > Area.Width() && Canvas.Font().Size() > 1) {
    TFont smaller = Canvas.Font();
    smaller.SetSize(smaller.Size() - 1);
    Canvas.SetFont(smaller);
  }
  // Margins that leave no room for a row even in the smallest font: no rows, rather than
  // rows running off the page.
  const bool room = rowWidth() <= Area.Width();

  const int textHeight = Canvas.TextHeight(line.Text);
  // The row height is 1.2 times the text height, with at least one extra pixel. A text height of
  // 10 gives 12; a height of 2 gives 2.4, which rounds to 2 and is raised to 3.
  int h = RoundHalfEven(textHeight * 1.2);
  if (h == textHeight) ++h;

  int y = Area.Top;
  int bottom = Area.Bottom;
  Header = ExpandMacros(HeaderFormat, Page);
  Footer = ExpandMacros(FooterFormat, Page);
  if (!Header.isEmpty()) {
    if (!Measure) {
      DrawHeaderLine(Area.Left, y, Area.Right, Header);
      p.drawLine(Area.Left, y + h, Area.Right, y + h);
    }
    // The header takes two row heights: one for the text, with the rule at its lower edge, and one
    // as a gap.
    y += 2 * h;
  }
  // The footer reserves the last row height of the area.
  if (!Footer.isEmpty()) bottom -= h;

  // Example: Top 0, Bottom 600, h 12, with a header and a footer. Rows start at y = 24 and run
  // while y + 12 <= 588, so y = 24 to 576 gives 47 rows.
  while (room && y + h <= bottom) {
    if (!Measure) DrawLine(line, y, textColor);
    ++result;
    first += bpr;
    // The range can run out before the page is full. When measuring, a short document therefore
    // yields fewer rows per page than would fit.
    if (first > last) break;
    line = BuildLine(first, last, offsetWidth);
    y += h;
  }

  if (!Footer.isEmpty() && !Measure) {
    // The footer text sits in the reserved row, with its rule along the top of that row.
    DrawHeaderLine(Area.Left, Area.Bottom - h, Area.Right, Footer);
    p.drawLine(Area.Left, Area.Bottom - h, Area.Right, Area.Bottom - h);
  }
  return result;
}

void TVXHCanvasPrinter::DrawLine(const TTextWithAttr& Line, int Y, QColor TextColor) {
  TVXHexEditorEx& ed = *Editor;
  QPainter& p = Canvas.Painter;
  const bool monochrome = Flags.Contains(pfMonochrome);
  // When only the selection is printed, every byte would be selected, so bold is not used.
  const bool boldSelection = Flags.Contains(pfSelectionBold) && !Flags.Contains(pfSelectionOnly);
  const QColor classColors[5] = {ColorToQColor(ed.Colors().Offset()), ColorToQColor(ed.Colors().EvenColumn()),
                                 ColorToQColor(ed.Colors().OddColumn()), ColorToQColor(ed.Font().Color()),
                                 ColorToQColor(ed.Font().Color())};
  // Bold or not is the only style the selection changes; italic and the effects stay.
  QFont fonts[2] = {p.font(), p.font()};
  fonts[0].setBold(false);
  fonts[1].setBold(true);
  int ascent[2], step[2];
  for (int b = 0; b < 2; ++b) {
    const QFontMetrics fm(fonts[b], p.device());
    ascent[b] = fm.ascent();
    step[b] = fm.horizontalAdvance(u'w');
  }
  const QFont original = p.font();
  // bold tracks the painter's current weight, so the font changes only where the selection starts
  // or ends.
  int bold = original.bold() ? 1 : 0;
  int x = Area.Left;
  int currentClass = -1;
  for (qsizetype i = 0; i < Line.Text.size(); ++i) {
    const uint8_t attr = static_cast<uint8_t>(Line.Attr.at(i));
    // The low four bits of the attribute index classColors; any other value uses TextColor. In
    // monochrome mode the pen RenderRows set stays in use.
    if (!monochrome && (attr & 0x0F) != currentClass) {
      currentClass = attr & 0x0F;
      p.setPen(currentClass < 5 ? classColors[currentClass] : TextColor);
    }
    if (boldSelection) {
      const int wanted = (attr & acSelected) ? 1 : 0;
      if (wanted != bold) {
        bold = wanted;
        p.setFont(fonts[bold]);
      }
    }
    const QChar ch = Line.Text.at(i);
    // Spaces are not drawn but still advance x by one step, which keeps the grid.
    if (ch != u' ') p.drawText(QPointF(x, Y + ascent[bold]), QString(ch));
    x += step[bold];
  }
  p.setPen(TextColor);
  // The pen and font are reset so the next row and the footer start from the same state.
  p.setFont(original);
}

QString TVXHCanvasPrinter::ExpandMacros(const QString& Text, int Page) const {
  QString out;
  out.reserve(Text.size());
  const qsizetype n = Text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Text.at(i);
    // A '%' as the last character is copied as it is.
    if (c != u'%' || i + 1 >= n) {
      out += c;
      continue;
    }
    const QChar d = Text.at(++i);
    const bool unicode = Editor && Editor->UnicodeChars();
    const bool bigEndian = Editor && Editor->UnicodeBigEndian();
    const TVXHTranslationKind kind = Editor ? Editor->Translation() : tkAsIs;
    switch (d.unicode()) {
      case u'<':
        out += !unicode ? TranslationShortName(kind)
                        : (bigEndian ? VXHStrings::UnicodeBigEndianShortName : VXHStrings::UnicodeShortName);
        break;
      case u'>':
        out += !unicode ? TranslationName(kind)
                        : (bigEndian ? VXHStrings::UnicodeBigEndianName : VXHStrings::UnicodeName);
        break;
      case u'F': out += Editor ? Editor->FileName() : QString(); break;
      case u'f': out += Editor ? ExtractFileName(Editor->FileName()) : QString(); break;
      case u'P': out += QString::number(PageCount); break;
      case u'p': out += QString::number(Page); break;
      case u'd': out += QLocale().toString(QDate::currentDate(), ShortDateFormat()); break;
      case u't': out += QLocale().toString(QTime::currentTime(), LongTimeFormat()); break;
      // Unknown codes are copied whole, so "%%" stays "%%" and "%x" stays "%x".
      default:
        out += c;
        out += d;
        break;
    }
  }
  return out;
}

QString TVXHCanvasPrinter::ByteHexText(int64_t Position, int64_t Last) const {
  // Two spaces past the range or the data keep the hex column the same width as a byte's two
  // digits.
  if (Position > Last || Position >= Editor->DataSize()) return QStringLiteral("  ");
  const uint8_t b = Editor->DataPointer()[Position];
  QChar hi = Editor->HexDigit(b >> 4), lo = Editor->HexDigit(b & 15);
  // With SwapNibbles, byte 0x3A prints as "A3".
  if (Editor->SwapNibbles()) std::swap(hi, lo);
  const QChar digits[2] = {hi, lo};
  return QString(digits, 2);
}

// Builds one row as text plus a parallel Attr string that holds one attribute byte per character,
// which DrawLine reads by index.
TTextWithAttr TVXHCanvasPrinter::BuildLine(int64_t First, int64_t Last, int OffsetWidth) const {
  // Keeps the windows alive while a page renders. Input waits until the page is done (the
  // progress dialog takes it between pages, where its cancel button acts), so that nothing
  // can edit the document under the renderer.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  TTextWithAttr r;
  TVXHexEditorEx& ed = *Editor;
  const int bpr = ed.BytesPerRow();
  const int64_t size = ed.DataSize();
  const uint8_t* data = ed.DataPointer();
  const bool hasSelection = ed.HasSelection();
  const int64_t selLow = ed.SelLow(), selHigh = ed.SelHigh();
  // Both ends of the selection are inclusive.
  auto selected = [&](int64_t pos) { return hasSelection && pos >= selLow && pos <= selHigh; };
  auto add = [&r](QChar c, uint8_t attr) {
    r.Text += c;
    r.Attr += static_cast<char>(attr);
  };
  r.Text.reserve(OffsetWidth + 2 + bpr * 4 + 8);
  r.Attr.reserve(r.Text.capacity());

  const QString offset = ed.GetOffsetText(static_cast<uint32_t>(First));
  if (!offset.isEmpty()) {
    // The offset gets acSelected when this row's index equals ed.Row() - ed.FixedRows(). An offset
    // "1F0" with OffsetWidth 5 gets two leading spaces.
    const uint8_t attr = First / bpr == ed.Row() - ed.FixedRows() ? acOffset | acSelected : acOffset;
    for (qsizetype i = offset.size(); i < OffsetWidth; ++i) add(u' ', attr);
    for (QChar c : offset) add(c, attr);
    add(u':', attr);
    add(u' ', attr);
  }

  const int perBlock = ed.BytesPerBlock();
  const int perColumn = ed.BytesPerColumn();
  // 3 - c switches c between acOddColumn and 3 - acOddColumn at each column boundary.
  uint8_t c = acOddColumn;
  for (int i = 1; i <= bpr; ++i) {
    const int64_t pos = First + i - 1;
    const QString digits = ByteHexText(pos, Last);
    const uint8_t attr = selected(pos) ? c | acSelected : c;
    add(digits.at(0), attr);
    add(digits.at(1), attr);
    if (i < bpr) {
      // With 16 bytes per row, 4 per column and 8 per block, a space follows bytes 4, 8 and 12,
      // and byte 8 gets a second space. The last byte is followed by nothing here.
      if (perBlock > 1 && i % perBlock == 0) add(u' ', c);
      if (i % perColumn == 0) {
        add(u' ', c);
        c = static_cast<uint8_t>(3 - c);
      }
    }
  }
  // Two spaces in the last column's class separate the hex field from the character field.
  add(u' ', c);
  add(u' ', c);

  const int unit = ed.EffectiveRulerUnit();
  const bool blockGaps = perBlock > 1 && ed.SeparateBlocksInCharField();
  if (!ed.UnicodeChars()) {
    for (int i = 1; i <= bpr; ++i) {
      const int64_t pos = First + i - 1;
      const uint8_t attr = selected(pos) ? acChars | acSelected : acChars;
      add(pos > Last || pos >= size ? QChar(u' ') : QChar(AnsiToUnicode(ed.DataByteToChar(data[pos]))), attr);
      if (blockGaps && i % perBlock == 0) add(u' ', acCharSeparator);
      // Units of 4 put a gap after bytes 4, 8 and so on; a unit of 1 adds no gaps.
      if (unit != 1 && i % unit == 0) add(u' ', acCharSeparator);
    }
  } else {
    // One character per byte pair, (bpr - 1) / 2 + 1 in all, so 16 bytes give 8 characters.
    for (int k = 0; k <= (bpr - 1) / 2; ++k) {
      const int64_t q = First + 2 * k;
      if (q > Last || q >= size) {
        add(u' ', acChars);
        continue;
      }
      // A row that starts on an odd byte can end half-way through the last pair.
      const uint8_t b0 = data[q];
      const uint8_t b1 = q + 1 < size ? data[q + 1] : 0;
      // Bytes 41 00 give 0x0041 little-endian and 0x4100 big-endian.
      uint16_t w = ed.UnicodeBigEndian() ? uint16_t(b0 << 8 | b1) : uint16_t(b1 << 8 | b0);
      // Values below 0x20 show as the editor's mask character.
      const QChar ch = w < 0x20 ? QChar(AnsiToUnicode(ed.MaskChar())) : QChar(w);
      add(ch, selected(q) ? acChars | acSelected : acChars);
      // blockGaps requires perBlock > 1, so perBlock / 2 is at least 1 and the modulo never
      // divides by zero.
      if (blockGaps && (k + 1) % (perBlock / 2) == 0) add(u' ', acCharSeparator);
      if (unit != 2 && (2 * (k + 1)) % unit == 0) add(u' ', acCharSeparator);
    }
  }
  return r;
}

// Splits at the first two '|': "a|b|c" gives left a, centre b and right c, and "a|b" gives a
// centred b. Any further '|' stays in the right part. The centre part is centred on the middle of
// Left..Right, and the right part ends at Right.
void TVXHCanvasPrinter::DrawHeaderLine(int Left, int Y, int Right, const QString& Text) {
  QString left = Text, centre, right;
  const qsizetype first = Text.indexOf(u'|');
  if (first >= 0) {
    left = Text.left(first);
    const qsizetype second = Text.indexOf(u'|', first + 1);
    if (second < 0) {
      centre = Text.mid(first + 1);
    } else {
      centre = Text.mid(first + 1, second - first - 1);
      right = Text.mid(second + 1);
    }
  }
  // Text is drawn without a background of its own, whatever the painter held before.
  QPainter& p = Canvas.Painter;
  const Qt::BGMode mode = p.backgroundMode();
  p.setBackgroundMode(Qt::TransparentMode);
  if (!left.isEmpty()) Canvas.TextOut(Left, Y, left);
  if (!centre.isEmpty()) Canvas.TextOut(Left + (Right - Left) / 2 - Canvas.TextWidth(centre) / 2, Y, centre);
  if (!right.isEmpty()) Canvas.TextOut(Right - Canvas.TextWidth(right), Y, right);
  p.setBackgroundMode(mode);
}
