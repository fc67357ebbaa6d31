// Printing of the extended control: page count, page pictures, and pages on the printer.
// Every call measures the page again; nothing of the layout is kept between pages.
#include "hexeditorex/VXHCanvasPrinter.h"

#include <algorithm>

#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Printers.h"

namespace {
// Pops the wait cursor however the rendering ends.
struct TWaitCursor {
  TCustomVXHexEditor& Editor;
  explicit TWaitCursor(TCustomVXHexEditor& e) : Editor(e) { Editor.PushWaitCursor(); }
  ~TWaitCursor() { Editor.PopCursor(); }
};
}  // namespace

int TVXHexEditorEx::PrintPageCount() {
  CreatePageImage(0);
  return FLastPageCount;
}

std::unique_ptr<TVXHPageImage> TVXHexEditorEx::CreatePageImage(int PageIndex) {
  TPrinter& printer = Printer();
  const int w = printer.PageWidth(), h = printer.PageHeight();
  auto image = std::make_unique<TVXHPageImage>();
  image->Size = QSize(w, h);
  image->SizeMM = QSizeF(w * 25.4 / std::max(1, printer.XDpi()), h * 25.4 / std::max(1, printer.YDpi()));
  {
    QPainter painter(&image->Picture);
    TVXHCanvas canvas(painter);
    TFont font = FUseEditorFontForPrinting ? Font() : FPrintFont;
    // Points at the screen's resolution, scaled to the printer's: the font keeps its size on paper.
    font.SetSize(RoundHalfEven(double(font.Size()) * printer.YDpi() / ScreenPixelsPerInch()));
    canvas.SetFont(font);
    painter.fillRect(0, 0, w, h, Qt::white);
    FLastPageCount = RenderPage(canvas, PageIndex, PrintArea());
  }
  image->Picture.setBoundingRect(QRect(0, 0, w, h));
  return image;
}

void TVXHexEditorEx::PrintPage(int PageIndex) {
  if (PageIndex <= 0) throw EVXHexEditor(VXHPrintStrings::InvalidPageIndex);
  const std::unique_ptr<TVXHPageImage> image = CreatePageImage(PageIndex);
  TPrinter& printer = Printer();
  image->Draw(printer.Canvas(), QRectF(0, 0, printer.PageWidth(), printer.PageHeight()));
}

int TVXHexEditorEx::RenderPage(TVXHCanvas& Canvas, int PageIndex, const TVXHRect& Area) {
  if (PageIndex < 0) throw EVXHexEditor(VXHPrintStrings::InvalidPageIndex);
  TWaitCursor wait(*this);
  TVXHPrintFlags flags = FPrintOptions.Flags();
  if (SelectionCount() == 0) flags.Exclude(pfSelectionOnly);
  TVXHCanvasPrinter printer(this, Canvas, flags, Area, FPrintOptions.PageHeader(), FPrintOptions.PageFooter());
  if (PageIndex > printer.PageCount) throw EVXHexEditor(VXHPrintStrings::InvalidPageIndex);
  if (PageIndex > 0 && printer.RenderRows(false, PageIndex) < 1) throw EVXHexEditor(VXHPrintStrings::PrintFailed);
  return printer.PageCount;
}

TVXHRect TVXHexEditorEx::PrintArea() const {
  TPrinter& printer = Printer();
  const double rx = printer.XDpi(), ry = printer.YDpi();
  const int pw = printer.PageWidth(), ph = printer.PageHeight();
  // A margin of metres is no use on any page; bounded, the edges stay ints however it is entered.
  static constexpr double kFar = 1e9;
  auto px = [](double v) { return RoundHalfEven(std::clamp(v, -kFar, kFar)); };
  TVXHRect r;
  r.Left = px(FPrintOptions.MarginLeft() / 25.4 * rx);
  r.Top = px(FPrintOptions.MarginTop() / 25.4 * ry);
  r.Right = pw - px(rx * FPrintOptions.MarginRight() / 25.4);
  r.Bottom = ph - px(ry * FPrintOptions.MarginBottom() / 25.4);
  return r;
}
