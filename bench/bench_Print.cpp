// Page pictures and page counts of a 256 MiB document against the same for a 64 KiB one:
// rendering a page touches one page of data, so apart from the count's arithmetic the
// document size must not show. A second baseline draws the characters of one page into a
// picture directly, one drawText per character, as the renderer must do at least.
#include "BenchMain.h"

#include <QPainter>
#include <QPicture>
#include <QPrinter>

#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Printers.h"

namespace {
constexpr int kLarge = 256 << 20;
constexpr int kSmall = 64 << 10;

// A PDF printer at 600 dpi on A4, the same for every run.
TPrinter& BenchPrinter() {
  static TPrinter* printer = [] {
    auto* p = new TPrinter;
    p->Device().setOutputFormat(QPrinter::PdfFormat);
    p->Device().setPageSize(QPageSize(QPageSize::A4));
    p->Device().setResolution(600);
    SetPrinter(p);
    return p;
  }();
  return *printer;
}

TVXHexEditorEx& Editor(int size) {
  auto make = [](int n) {
    BenchPrinter();
    auto* ed = new TVXHexEditorEx;
    ed->resize(800, 600);
    QByteArray bytes(n, Qt::Uninitialized);
    FillPseudoRandom(bytes.data(), bytes.size(), 7);
    TMemoryStream s;
    s.WriteBuffer(bytes.constData(), bytes.size());
    bytes.clear();
    ed->LoadFromStream(s);
    ed->PrintOptions().SetPageHeader(QStringLiteral("%f|Seite %p von %P|%d"));
    ed->PrintOptions().SetFlags({pfSelectionBold});  // colours and bold: the most drawing
    ed->SetSelectionRaw(0, 0, 300, false);
    return ed;
  };
  static TVXHexEditorEx* large = make(kLarge);
  static TVXHexEditorEx* small = make(kSmall);
  return size == kLarge ? *large : *small;
}

bool CheckSetup(benchmark::State& state, TVXHexEditorEx& ed, int size) {
  if (ed.DataSize() != size) {
    state.SkipWithError("document has the wrong size");
    return false;
  }
  if (ed.PrintPageCount() < 1) {
    state.SkipWithError("no pages");
    return false;
  }
  return true;
}

// Page 1 (range(1) = 0) or the last page (range(1) = 1) of a document of range(0) bytes.
void BM_CreatePageImage(benchmark::State& state) {
  const int size = int(state.range(0));
  TVXHexEditorEx& ed = Editor(size);
  if (!CheckSetup(state, ed, size)) return;
  const int pages = ed.PrintPageCount();
  const int page = state.range(1) ? pages : 1;
  std::unique_ptr<TVXHPageImage> image;
  for (auto _ : state) {
    image = ed.CreatePageImage(page);
    benchmark::DoNotOptimize(image->Picture.size());
  }
  if (image->Picture.size() < 1000) state.SkipWithError("empty page picture");
  state.counters["pages"] = pages;
  state.counters["picture_KiB"] = image->Picture.size() / 1024.0;
}
BENCHMARK(BM_CreatePageImage)
    ->ArgsProduct({{kSmall, kLarge}, {0, 1}})
    ->ArgNames({"size", "last"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PrintPageCount(benchmark::State& state) {
  const int size = int(state.range(0));
  TVXHexEditorEx& ed = Editor(size);
  if (!CheckSetup(state, ed, size)) return;
  int pages = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pages = ed.PrintPageCount());
  // Tens of rows a page (wider offsets in a larger document take a smaller font, so the count
  // does not follow the size exactly).
  const int rows = size / 16;
  if (pages < rows / 100 || pages > rows / 20) state.SkipWithError("page count off");
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintPageCount)->Arg(kSmall)->Arg(kLarge)->ArgName("size")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DataSize(benchmark::State& state) {
  TVXHexEditorEx& ed = Editor(kLarge);
  for (auto _ : state) benchmark::DoNotOptimize(ed.DataSize());
}
BENCHMARK(BM_DataSize);

// The least a page costs: its characters, one drawText each, on a fixed grid into a picture.
void BM_BaselineDrawPageCharacters(benchmark::State& state) {
  TVXHexEditorEx& ed = Editor(kSmall);
  const std::unique_ptr<TVXHPageImage> page = ed.CreatePageImage(1);
  const TVXHRect area = ed.PrintArea();
  const int rows = 45, columns = 75;
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(92);
  const QString text = QStringLiteral("0123456789ABCDEF");
  for (auto _ : state) {
    QPicture picture;
    QPainter p(&picture);
    p.setFont(font);
    p.fillRect(0, 0, page->Size.width(), page->Size.height(), Qt::white);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        p.drawText(QPointF(area.Left + c * 55, area.Top + r * 126 + 76), QString(text.at((r + c) % 16)));
    p.end();
    benchmark::DoNotOptimize(picture.size());
  }
}
BENCHMARK(BM_BaselineDrawPageCharacters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZQ_BENCHMARK_MAIN();
