// The data inspector's refresh on a 128 MiB document against the same refresh on a
// 16-byte one: it reads only the bytes at the caret, so the ratio should stay near 1.
#include "BenchMain.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <memory>

#include "app/untDataDock.h"
#include "hexeditorex/VXHexEditorEx.h"

namespace {

struct TInspectorSetup {
  TVXHexEditorEx Editor;
  TfrmInspector Dock;
  TInspectorSetup(int size) {
    Editor.resize(800, 600);
    Editor.show();
    Dock.show();  // a hidden inspector skips its refresh
    QByteArray bytes(size, '\0');
    bytes[size - 4] = 0x2A;
    Editor.AppendBuffer(bytes.constData(), size, QString(), false);
    Editor.Seek(size - 4, 0);
    Dock.SetEditor(&Editor);
    QCoreApplication::processEvents();
  }
  // What the benchmark claims: a shown inspector that reads the right byte of a document
  // of the right size.
  bool Valid(benchmark::State& state, int size) {
    Dock.Refresh();
    state.counters["size"] = Editor.DataSize();
    if (Editor.DataSize() != size || Dock.isHidden() ||
        Dock.Edit(ifUInt32)->text() != QStringLiteral("42")) {
      state.SkipWithError("the inspector does not show the value at the caret");
      return false;
    }
    return true;
  }
};

constexpr int kSmall = 16;
constexpr int kLarge = 128 << 20;

void BM_InspectorRefresh(benchmark::State& state) {
  auto small = std::make_unique<TInspectorSetup>(kSmall);
  auto large = std::make_unique<TInspectorSetup>(kLarge);
  if (!small->Valid(state, kSmall) || !large->Valid(state, kLarge)) return;
  constexpr int kRounds = 200;
  TRunTimes baseline, measured;
  for (auto _ : state) {
    baseline.Add(TimeOnce([&] {
      for (int i = 0; i < kRounds; ++i) small->Dock.Refresh();
    }));
    measured.Add(TimeOnce([&] {
      for (int i = 0; i < kRounds; ++i) large->Dock.Refresh();
    }));
  }
  measured.Report(state, baseline.Best);
  state.counters["baseline_best_ms"] = baseline.Best * 1e3;
}
BENCHMARK(BM_InspectorRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

ZQ_BENCHMARK_MAIN()
