// Saving a 256 MiB document against a plain write() loop plus fsync of the same bytes into a
// new file in the same folder. The save includes what a user's save does: progress events,
// the temporary file beside the target, flushing it and renaming it over the old file.
#include "BenchMain.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "hexeditor/VXHexEditor.h"

namespace {
constexpr int64_t kSize = int64_t(256) << 20;

QString Folder() { return QDir::tempPath() + QStringLiteral("/zqhex-bench-save"); }

TCustomVXHexEditor& Editor() {
  static TCustomVXHexEditor* ed = [] {
    QDir().mkpath(Folder());
    auto* e = new TCustomVXHexEditor;
    TMemoryStream s;
    s.SetSize(kSize);
    FillPseudoRandom(s.Memory(), kSize, 7);
    e->LoadFromStream(s);
    return e;
  }();
  return *ed;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The baseline: the document's bytes written in 1 MiB pieces to a new file, then fsync.
double PlainWriteSeconds() {
  const uint8_t* data = Editor().DataPointer();
  const QByteArray name = QFile::encodeName(Folder() + QStringLiteral("/plain.bin"));
  const auto t0 = std::chrono::steady_clock::now();
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int64_t done = 0;
  while (fd >= 0 && done < kSize) {
    const ssize_t w = ::write(fd, data + done, static_cast<size_t>(std::min<int64_t>(kSize - done, 1 << 20)));
    if (w <= 0) break;
    done += w;
  }
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  const double s = Seconds(t0);
  ::unlink(name.constData());
  return done == kSize ? s : -1;
}

void BM_PlainWriteFsync(benchmark::State& state) {
  double best = 1e9;
  for (auto _ : state) {
    const double s = PlainWriteSeconds();
    if (s < 0) state.SkipWithError("write failed");
    best = std::min(best, s);
  }
  state.counters["best_ms"] = best * 1e3;
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_PlainWriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Over an existing file, as Ctrl+S does; the first save of the run is reported on its own.
// Each save is timed against the plain write taken right before it, which shares its disk state.
void BM_SaveToFile(benchmark::State& state) {
  TCustomVXHexEditor& ed = Editor();
  const QString target = Folder() + QStringLiteral("/document.bin");
  int events = 0;
  ed.OnLoadSaveProgress = [&](QObject*, TVXHProgressKind, const QString&, uint8_t, bool&) { ++events; };
  double best = 1e9, bestRatio = 1e9, first = -1, firstRatio = -1;
  bool wrong = false;
  for (auto _ : state) {
    state.PauseTiming();
    const double plain = PlainWriteSeconds();
    events = 0;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    ed.SaveToFile(target, false);
    const double s = Seconds(t0);
    state.PauseTiming();
    if (QFileInfo(target).size() != kSize || events < 100) wrong = true;
    if (first < 0) {
      first = s;
      firstRatio = s / plain;
    }
    best = std::min(best, s);
    bestRatio = std::min(bestRatio, s / plain);
    state.ResumeTiming();
  }
  ed.OnLoadSaveProgress = nullptr;
  QFile::remove(target);
  if (wrong) state.SkipWithError("the save went wrong");
  state.counters["first_ms"] = first * 1e3;
  state.counters["first_x_plain"] = firstRatio;
  state.counters["best_ms"] = best * 1e3;
  state.counters["best_x_plain"] = bestRatio;
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}  // namespace

ZQ_BENCHMARK_MAIN()
