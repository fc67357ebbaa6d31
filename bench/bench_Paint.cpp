// A full repaint of a 1920 x 1080 editor full of data, against the same cells drawn the
// straightforward way: one QPainter::drawText per cell.
#include "BenchMain.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <vector>

#include "hexeditor/VXHPattern.h"
#include "hexeditor/VXHexEditor.h"

namespace {

struct TEditorSetup {
  TCustomVXHexEditor Editor;
  TEditorSetup() {
    // Shown, so the viewport is laid out at the window's size as on a screen.
    Editor.show();
    Editor.resize(1920, 1080);
    QCoreApplication::processEvents();
    Editor.SetBytesPerRow(48);  // wide enough for the grid to fill the window
    Editor.SetShowRuler(true);
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    FillPseudoRandom(bytes.data(), bytes.size(), 7);
    TMemoryStream s;
    s.WriteBuffer(bytes.constData(), bytes.size());
    Editor.LoadFromStream(s);
    for (int p = 0; p < 3000; p += 7) Editor.SetChanged(p, true);
    Editor.SetSelectionRaw(100, 100, 900, false);
    QCoreApplication::processEvents();
  }
  // The benchmark paints what its name says: a visible editor of nearly 1920 x 1080 pixels.
  bool Valid(benchmark::State& state) const {
    const QSize v = Editor.viewport()->size();
    state.counters["viewport_w"] = v.width();
    state.counters["viewport_h"] = v.height();
    if (!Editor.isVisible() || v.width() < 1850 || v.height() < 1000) {
      state.SkipWithError("the editor is not shown at 1920 x 1080");
      return false;
    }
    return true;
  }
  QImage Target() const { return QImage(Editor.viewport()->size(), QImage::Format_ARGB32_Premultiplied); }
};

TEditorSetup& Setup() {
  static TEditorSetup setup;
  return setup;
}

void BM_PaintEditor(benchmark::State& state) {
  TEditorSetup& s = Setup();
  if (!s.Valid(state)) return;
  QImage image = s.Target();
  for (auto _ : state) {
    s.Editor.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  // A painted frame shows the document: the cells differ from the background somewhere.
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  const QRect cell = s.Editor.CellRect(3, 3);
  bool drawn = false;
  for (int y = cell.top(); y <= cell.bottom() && !drawn; ++y)
    for (int x = cell.left(); x <= cell.right() && !drawn; ++x) drawn = image.pixel(x, y) != background;
  if (!drawn) state.SkipWithError("nothing was painted");
}
BENCHMARK(BM_PaintEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline gets every cell's rectangle, text and colours ready-made, so only the
// drawing is timed.
struct TBaselineCell {
  QRect Rect;
  QString Text;
  QColor Fg, Bg;
};

std::vector<TBaselineCell> BaselineCells(TCustomVXHexEditor& ed) {
  std::vector<TBaselineCell> cells;
  const int h = ed.HexColumnCount();
  auto add = [&](int col, int row) {
    const QRect r = ed.CellRect(col, row);
    if (r.isEmpty()) return;
    const QColor bg = col == 0 || row == 0 ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::white);
    const QColor fg = col > h + 2 ? QColor(Qt::black) : QColor(Qt::blue);
    cells.push_back({r, ed.CellText(col, row), fg, bg});
  };
  for (int col = ed.LeftCol(); col < ed.ColCount(); ++col) add(col, 0);
  for (int row = ed.TopRow(); row < ed.RowCount(); ++row) {
    if (ed.CellRect(0, row).isEmpty()) break;
    add(0, row);
    for (int col = ed.LeftCol(); col < ed.ColCount(); ++col) add(col, row);
  }
  return cells;
}

void BM_PaintBaselineDrawText(benchmark::State& state) {
  TEditorSetup& s = Setup();
  if (!s.Valid(state)) return;
  QImage image = s.Target();
  const std::vector<TBaselineCell> cells = BaselineCells(s.Editor);
  const QFont font = s.Editor.Font().ToQFont();
  const int cw = s.Editor.CharWidth();
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.setFont(font);
    for (const TBaselineCell& c : cells) {
      p.fillRect(c.Rect, c.Bg);
      p.setPen(c.Fg);
      p.drawText(QRect(c.Rect.left(), c.Rect.top(), c.Rect.left() == 0 ? c.Rect.width() : cw, c.Rect.height()),
                 Qt::AlignLeft | Qt::AlignTop, c.Text);
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["cells"] = double(cells.size());
}
BENCHMARK(BM_PaintBaselineDrawText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same repaint with a screen full of find-all marks (three bytes of every four), against
// the repaint without marks in the same run.
double RepaintSeconds(TEditorSetup& s, QImage& image) {
  s.Editor.viewport()->render(&image);  // glyph tiles for new colours are made once, not timed
  double best = 1e9;
  for (int i = 0; i < 20; ++i) best = std::min(best, TimeOnce([&] { s.Editor.viewport()->render(&image); }));
  return best;
}

// Whether the character cell of a byte shows the colour somewhere in the rendered image.
bool CellShows(TEditorSetup& s, const QImage& image, int Position, TColor Colour) {
  const TGridCoord cell = s.Editor.PositionToCell(Position, true);
  const QRect r = s.Editor.CellRect(cell.X, cell.Y);
  const QRgb want = ColorToQColor(Colour).rgb() & 0xFFFFFF;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == want) return true;
  return false;
}

void BM_PaintFoundMarks(benchmark::State& state) {
  TEditorSetup& s = Setup();
  if (!s.Valid(state)) return;
  auto marks = std::make_shared<std::vector<TVXHMatch>>();
  for (int p = 0; p + 3 <= s.Editor.DataSize(); p += 4) marks->push_back({p, 3});
  QImage image = s.Target();
  double marked = 0, plain = 0;
  for (auto _ : state) {
    s.Editor.SetMatchMarks(nullptr);
    plain = RepaintSeconds(s, image);
    s.Editor.SetMatchMarks(marks);
    marked = RepaintSeconds(s, image);
  }
  // The marks are painted: the character cell of byte 2000 (marked, unchanged, unselected)
  // shows the mark colour.
  const bool seen = CellShows(s, image, 2000, s.Editor.Colors().FoundBackground());
  s.Editor.SetMatchMarks(nullptr);
  if (!seen) state.SkipWithError("no mark was painted");
  state.counters["plain_ms"] = plain * 1e3;
  state.counters["marked_ms"] = marked * 1e3;
  state.counters["x_plain"] = marked / plain;
}
BENCHMARK(BM_PaintFoundMarks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same with the editor compared against a document whose every byte on the screen
// differs, against the repaint of the editor compared with nothing.
void BM_PaintCompareMarks(benchmark::State& state) {
  TEditorSetup& s = Setup();
  if (!s.Valid(state)) return;
  TCustomVXHexEditor other;
  QByteArray bytes(reinterpret_cast<const char*>(s.Editor.DataPointer()), s.Editor.DataSize());
  for (int i = 0; i < 256 * 1024; ++i) bytes[i] = char(~uint8_t(bytes[i]));
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  other.LoadFromStream(stream);
  if (s.Editor.LastVisiblePosition() >= 256 * 1024) {
    state.SkipWithError("the screen shows bytes that do not differ");
    return;
  }
  QImage image = s.Target();
  double marked = 0, plain = 0, first = 0;
  for (auto _ : state) {
    s.Editor.SetCompareWith(nullptr);
    plain = RepaintSeconds(s, image);
    s.Editor.SetCompareWith(&other);
    // What the user meets when the comparison starts: glyphs on the new colour are made then.
    first = TimeOnce([&] { s.Editor.viewport()->render(&image); });
    marked = RepaintSeconds(s, image);
  }
  const bool seen = CellShows(s, image, 2000, s.Editor.Colors().DifferentBackground());
  s.Editor.SetCompareWith(nullptr);
  if (!seen) state.SkipWithError("no mark was painted");
  state.counters["plain_ms"] = plain * 1e3;
  state.counters["marked_ms"] = marked * 1e3;
  state.counters["x_plain"] = marked / plain;
  state.counters["first_marked_ms"] = first * 1e3;
  state.counters["first_x_plain"] = first / plain;
}
BENCHMARK(BM_PaintCompareMarks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

ZQ_BENCHMARK_MAIN()
