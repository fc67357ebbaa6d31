// Editing a 256 MiB document against a plain memmove of the same size, timed in the same run.
// Each benchmark reports its first and its best run (first_ms, best_ms) and both against the
// memmove's best (first_x, best_x).
#include "BenchMain.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hexeditor/VXHexEditor.h"
#include "hexeditor/VXHUndoStorage.h"

namespace {
constexpr int kSize = 256 << 20;

// The baseline's memory comes from the same allocator as the document's and is filled and
// advised as a load does it, so both move bytes through the same kind of pages.
struct TBaselineBuffer {
  TMemoryStream Block;
  TBaselineBuffer() {
    Block.SetSize(int64_t(kSize) + 1);
    std::memset(Block.Memory(), 0x5A, size_t(kSize) + 1);
    Block.AdviseHugePages();
  }
  void Move() { std::memmove(Block.Memory() + 1, Block.Memory(), kSize); }
};

double MemmoveSeconds() {
  static const double best = [] {
    TBaselineBuffer buf;
    TRunTimes t;
    for (int i = 0; i < 5; ++i) t.Add(TimeOnce([&] { buf.Move(); }));
    benchmark::DoNotOptimize(buf.Block.Memory());
    return t.Best;
  }();
  return best;
}

std::unique_ptr<TCustomVXHexEditor> FreshlyLoaded() {
  auto e = std::make_unique<TCustomVXHexEditor>();
  TMemoryStream s;
  s.SetSize(kSize);
  std::memset(s.Memory(), 0x5A, kSize);
  e->LoadFromStream(s);
  e->SetMaxUndo(0);
  return e;
}

TCustomVXHexEditor& Editor() {
  static TCustomVXHexEditor* ed = FreshlyLoaded().release();
  return *ed;
}

void BM_Memmove(benchmark::State& state) {
  TBaselineBuffer buf;
  TRunTimes t;
  for (auto _ : state) {
    t.Add(TimeOnce([&] { buf.Move(); }));
    benchmark::ClobberMemory();
  }
  t.Report(state);
}
BENCHMARK(BM_Memmove)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a user meets first: the first keystroke after opening a large file, at the start and
// at the end of the document. Each run loads afresh (untimed) and times one insert.
void BM_FirstInsertAfterLoad(benchmark::State& state) {
  const bool atEnd = state.range(0);
  const uint8_t b = 1;
  TRunTimes t;
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    auto ed = FreshlyLoaded();
    if (ed->DataSize() != kSize) error = "load failed";
    const int pos = atEnd ? kSize : 0;
    state.ResumeTiming();
    t.Add(TimeOnce([&] { ed->InsertBuffer(&b, 1, pos, QString(), false); }));
    state.PauseTiming();
    if (ed->DataSize() != kSize + 1 || ed->GetByte(pos) != 1) error = "insert went wrong";
    ed.reset();
    state.ResumeTiming();
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  t.Report(state, MemmoveSeconds());
}
BENCHMARK(BM_FirstInsertAfterLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Steady state: the buffer has room already.
void BM_InsertByteAtStart(benchmark::State& state) {
  TCustomVXHexEditor& ed = Editor();
  const uint8_t b = 1;
  TRunTimes t;
  std::string error;
  for (auto _ : state) {
    t.Add(TimeOnce([&] { ed.InsertBuffer(&b, 1, 0, QString(), false); }));
    state.PauseTiming();
    if (ed.DataSize() != kSize + 1) error = "insert went wrong";
    ed.Undo();
    state.ResumeTiming();
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  t.Report(state, MemmoveSeconds());
}
BENCHMARK(BM_InsertByteAtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertNibbleAtStart(benchmark::State& state) {
  TCustomVXHexEditor& ed = Editor();
  TRunTimes t;
  std::string error;
  for (auto _ : state) {
    const uint8_t b0 = ed.GetByte(0), b1 = ed.GetByte(1);
    t.Add(TimeOnce([&] { ed.InsertNibble(0, true, QString()); }));
    state.PauseTiming();
    if (ed.DataSize() != kSize + 1 || ed.GetByte(0) != b0 >> 4 || ed.GetByte(1) != uint8_t(b0 << 4 | b1 >> 4))
      error = "the half-byte shift went wrong";
    ed.UndoStorage().Reset();
    ed.SelectAll();
    ed.ResetSelection(false);
    ed.Seek(kSize, 0);
    ed.DeleteAtCaret(false, QString());  // back to the old size
    ed.UndoStorage().Reset();
    state.ResumeTiming();
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  t.Report(state, MemmoveSeconds());
}
BENCHMARK(BM_InsertNibbleAtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeleteNibbleAtStart(benchmark::State& state) {
  TCustomVXHexEditor& ed = Editor();
  TRunTimes t;
  std::string error;
  for (auto _ : state) {
    const int before = ed.DataSize();
    t.Add(TimeOnce([&] { ed.DeleteNibble(0, true, QString()); }));
    state.PauseTiming();
    if (ed.DataSize() != before) error = "the half-byte shift changed the size";
    ed.UndoStorage().Reset();
    state.ResumeTiming();
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  t.Report(state, MemmoveSeconds());
}
BENCHMARK(BM_DeleteNibbleAtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// One million overwrites with the default undo limit: the cost per change must not grow.
void BM_MillionChangeBytes(benchmark::State& state) {
  TCustomVXHexEditor ed;
  TMemoryStream s;
  s.SetSize(1 << 20);
  std::memset(s.Memory(), 0, 1 << 20);
  ed.LoadFromStream(s);
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      const int p = (i * 7919) & ((1 << 20) - 1);
      ed.ChangeByte(p, ed.GetByte(p), static_cast<uint8_t>(i + 1 == 0 ? 1 : ed.GetByte(p) + 1), QString());
    }
  }
  state.counters["ns_per_change"] =
      benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MillionChangeBytes)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}  // namespace

ZQ_BENCHMARK_MAIN()
