// Loading a 256 MiB file into the editor against a plain read() loop into fresh memory.
#include "BenchMain.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "hexeditor/VXHexEditor.h"

namespace {
constexpr int64_t kSize = int64_t(256) << 20;

const QString& TestFile() {
  static const QString path = [] {
    const QString p = QDir::tempPath() + QStringLiteral("/zqhex-bench-256m.bin");
    QFile f(p);
    if (f.size() != kSize && f.open(QIODevice::WriteOnly)) {
      QByteArray block(1 << 20, Qt::Uninitialized);
      FillPseudoRandom(block.data(), block.size(), 1);
      for (int64_t i = 0; i < kSize; i += block.size()) f.write(block);
    }
    return p;
  }();
  return path;
}

void BM_PlainRead(benchmark::State& state) {
  const QByteArray name = QFile::encodeName(TestFile());
  for (auto _ : state) {
    const int fd = ::open(name.constData(), O_RDONLY);
    auto* p = static_cast<uint8_t*>(std::malloc(kSize));
    int64_t done = 0;
    while (done < kSize) {
      const ssize_t r = ::read(fd, p + done, std::min<int64_t>(kSize - done, 61440));
      if (r <= 0) break;
      done += r;
    }
    benchmark::DoNotOptimize(p[kSize - 1]);
    std::free(p);
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// Reads the test file into `p` with reads of `piece` bytes; false when it came up short.
bool ReadInto(uint8_t* p, int64_t piece) {
  const int fd = ::open(QFile::encodeName(TestFile()).constData(), O_RDONLY);
  int64_t done = 0;
  while (fd >= 0 && done < kSize) {
    const ssize_t r = ::read(fd, p + done, static_cast<size_t>(std::min<int64_t>(kSize - done, piece)));
    if (r <= 0) break;
    done += r;
  }
  if (fd >= 0) ::close(fd);
  return done == kSize;
}

// The same read into fresh memory advised for huge pages, as the document's buffer is.
bool ReadIntoHugePages(int64_t piece) {
  void* m = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ::madvise(m, kSize, MADV_HUGEPAGE);
  const bool ok = ReadInto(static_cast<uint8_t*>(m), piece);
  benchmark::DoNotOptimize(static_cast<uint8_t*>(m)[kSize - 1]);
  ::munmap(m, kSize);
  return ok;
}

// The baseline of a load: the best of a few reads into fresh huge-page memory.
double ReadHugeSeconds() {
  static const double best = [] {
    TRunTimes t;
    for (int i = 0; i < 5; ++i) t.Add(TimeOnce([] { ReadIntoHugePages(1 << 20); }));
    return t.Best;
  }();
  return best;
}

void BM_ReadIntoHugePages(benchmark::State& state) {
  TRunTimes t;
  bool ok = true;
  for (auto _ : state) t.Add(TimeOnce([&] { ok &= ReadIntoHugePages(state.range(0)); }));
  if (!ok) state.SkipWithError("short read");
  t.Report(state);
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_ReadIntoHugePages)->Arg(61440)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// A lower bound: memory that is already touched, so no page is faulted in while reading.
void BM_ReadIntoTouchedMemory(benchmark::State& state) {
  std::vector<uint8_t> buf(kSize, 1);
  for (auto _ : state) {
    if (!ReadInto(buf.data(), 1 << 20)) state.SkipWithError("short read");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_ReadIntoTouchedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first load of a run is what a user meets on opening a file; the best is what the code
// can do. Both are reported against the baseline's best.
void BM_LoadFromFile(benchmark::State& state) {
  TCustomVXHexEditor ed;
  TRunTimes t;
  bool ok = true;
  for (auto _ : state) {
    t.Add(TimeOnce([&] { ed.LoadFromFile(TestFile()); }));
    ok &= ed.DataSize() == kSize;
    benchmark::DoNotOptimize(ed.DataPointer()[kSize - 1]);
    state.PauseTiming();
    ed.CreateEmptyFile(QString());  // the next load starts from an empty document, as on open
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the document has the wrong size");
  state.SetBytesProcessed(state.iterations() * kSize);
  state.counters["peak_MiB"] = double(PeakResidentKiB()) / 1024.0;
  t.Report(state, ReadHugeSeconds());
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
}  // namespace

ZQ_BENCHMARK_MAIN()
