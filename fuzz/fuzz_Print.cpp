// The page renderer on documents, selections, header and footer texts and margins from the
// input: the page count, the first and the last page, and a page beyond the last.
#include <QPageSize>
#include <QPrinter>

#include <algorithm>

#include "FuzzSupport.h"
#include "hexeditorex/VXHCanvasPrinter.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Printers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 8) return 0;
  // A small page at a low resolution: the layout rules are the same, the pictures cheap.
  static TPrinter& printer = []() -> TPrinter& {
    auto* p = new TPrinter;
    p->Device().setOutputFormat(QPrinter::PdfFormat);
    p->Device().setPageSize(QPageSize(QPageSize::A6));
    p->Device().setResolution(72);
    SetPrinter(p);
    return *p;
  }();
  (void)printer;
  static TVXHexEditorEx& ed = *new TVXHexEditorEx;

  const uint8_t flags = Data[0], layout = Data[1], margins = Data[2];
  const size_t headerLen = std::min<size_t>(Data[3] % 64, Size - 8);
  const size_t footerLen = std::min<size_t>(Data[4] % 64, Size - 8 - headerLen);
  const uint8_t* text = Data + 8;
  const QString header = QString::fromUtf8(reinterpret_cast<const char*>(text), qsizetype(headerLen));
  const QString footer = QString::fromUtf8(reinterpret_cast<const char*>(text + headerLen), qsizetype(footerLen));
  const uint8_t* doc = text + headerLen + footerLen;
  const size_t docLen = std::min<size_t>(Size - 8 - headerLen - footerLen, 4096);

  TMemoryStream s;
  if (docLen) s.WriteBuffer(doc, static_cast<int>(docLen));
  ed.LoadFromStream(s);
  try {
    ed.SetTranslation(static_cast<TVXHTranslationKind>(layout % 5));
    ed.SetBytesPerRow(1 + (layout >> 3) % 32);
    ed.SetUnicodeChars(layout & 4);
  } catch (const Exception&) {
    // Refused (an odd row length for 16-bit characters): printed as it stands.
  }
  if (docLen && (flags & 0x80)) {
    const int a = Data[5] % docLen, b = Data[6] % docLen;
    ed.SetSelectionRaw(0, a, b, false);
  }
  TVXHPrintFlags f;
  for (int i = 0; i < 5; ++i)
    if (flags & (1 << i)) f.Include(static_cast<TVXHPrintFlag>(i));
  TVXHPrintOptions& o = ed.PrintOptions();
  o.SetFlags(f);
  for (int i = 1; i <= 4; ++i) o.SetMargin(i, ((margins >> (2 * (i - 1))) & 3) * (Data[7] % 40));
  o.SetPageHeader(header);
  o.SetPageFooter(footer);

  int pages = 0;
  try {
    pages = ed.PrintPageCount();
  } catch (const Exception&) {
    return 0;
  }
  if (pages < 0) FuzzFinding("a negative page count");
  for (int page : {1, pages}) {
    if (page < 1 || page > pages) continue;
    try {
      ed.CreatePageImage(page);
    } catch (const Exception&) {
      FuzzFinding("a counted page could not be drawn");
    }
  }
  try {
    ed.CreatePageImage(pages + 1);
    FuzzFinding("a page beyond the last was drawn");
  } catch (const Exception&) {
  }
  return 0;
}
