// Loading a 256 MiB file into the editor against a plain read() loop into fresh memory, in a
// fresh process and again within one; the largest document (2 GiB - 1) in a fresh process.
#include "BenchMain.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include <string>
#include <vector>

#include "hexeditor/VXHexEditor.h"

namespace {
constexpr int64_t kSize = int64_t(256) << 20;
constexpr int64_t kMaxSize = (int64_t(1) << 31) - 1;  // the largest document

// A file of `size` pseudo-random bytes in the temporary folder, written once.
QString MakeFile(const QString& name, int64_t size) {
  const QString p = QDir::tempPath() + QLatin1Char('/') + name;
  QFile f(p);
  if (f.size() != size && f.open(QIODevice::WriteOnly)) {
    QByteArray block(1 << 20, Qt::Uninitialized);
    FillPseudoRandom(block.data(), block.size(), 1);
    for (int64_t i = 0; i < size; i += block.size())
      f.write(block.constData(), std::min<int64_t>(block.size(), size - i));
  }
  return p;
}

const QString& TestFile() {
  static const QString path = MakeFile(QStringLiteral("zqhex-bench-256m.bin"), kSize);
  return path;
}

const QString& MaxFile() {
  static const QString path = MakeFile(QStringLiteral("zqhex-bench-2g.bin"), kMaxSize);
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

// Progress events as the program gets them: a handler that is called and looks at each.
void CountProgress(TCustomVXHexEditor& ed, int& events) {
  ed.OnLoadSaveProgress = [&events](QObject*, TVXHProgressKind, const QString&, uint8_t percent, bool&) {
    events += percent <= 100;
  };
}

// Loads within one process: the later ones are what a user meets on opening another file, the
// best is what the code can do. First and best are reported against the baseline's best.
void BM_LoadFromFile(benchmark::State& state) {
  TCustomVXHexEditor ed;
  int events = 0;
  CountProgress(ed, events);
  TRunTimes t;
  TPages pages;
  bool ok = true;
  for (auto _ : state) {
    t.Add(TimeOnce([&] { ed.LoadFromFile(TestFile()); }));
    ok &= ed.DataSize() == kSize;
    benchmark::DoNotOptimize(ed.DataPointer()[kSize - 1]);
    state.PauseTiming();
    pages = PagesOf(ed.DataPointer(), kSize);
    ed.CreateEmptyFile(QString());  // the next load starts from an empty document, as on open
    state.ResumeTiming();
  }
  if (!ok || events < 100) state.SkipWithError("the document has the wrong size or no progress was reported");
  state.SetBytesProcessed(state.iterations() * kSize);
  state.counters["peak_MiB"] = double(PeakResidentKiB()) / 1024.0;
  state.counters["huge_MiB"] = double(pages.HugeKiB) / 1024.0;  // of the last load, right after it
  t.Report(state, ReadHugeSeconds());
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// ---------------------------------------------------------------- first load in a fresh process

// What a user meets on opening a file after starting the program: a process that has touched
// no large memory yet. Each side runs in a child process of its own, with the file in the page
// cache (this system drops file pages that were not used for a minute). A virtual machine gives
// memory that was freed back to its host after about two seconds; the pause before each child
// lets both sides meet memory in that state, rather than the pages the other side just left.
void Settle(const QString& file) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
  std::vector<uint8_t> block(1 << 20);
  while (fd >= 0 && ::read(fd, block.data(), block.size()) > 0) {
  }
  if (fd >= 0) ::close(fd);
  std::this_thread::sleep_for(std::chrono::seconds(3));
}

// The baseline: a read() loop of 61440-byte pieces into freshly allocated memory.
TFigures ReadFreshChild(const QString& file, int64_t size) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
  uint8_t* p = nullptr;
  int64_t done = 0;
  const double s = TimeOnce([&] {
    p = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    while (fd >= 0 && p && done < size) {
      const ssize_t r = ::read(fd, p + done, static_cast<size_t>(std::min<int64_t>(size - done, 61440)));
      if (r <= 0) break;
      done += r;
    }
  });
  if (done == size) benchmark::DoNotOptimize(p[size - 1]);
  std::free(p);
  if (fd >= 0) ::close(fd);
  return {{"ok", done == size ? 1.0 : 0.0}, {"seconds", s}};
}

const uint8_t kAbsent[8] = {0x13, 0x37, 0xC0, 0xDE, 0x42, 0x99, 0x01, 0xFE};

// LoadFromFile with a progress handler; for the largest document also a find of an absent
// pattern and the first insert at 0 (after deleting the last byte, so it stays within the limit).
TFigures LoadFreshChild(const QString& file, int64_t size, bool edit) {
  TCustomVXHexEditor ed;
  int events = 0;
  CountProgress(ed, events);
  TFigures f;
  f["seconds"] = TimeOnce([&] { ed.LoadFromFile(file); });
  const TPages pages = PagesOf(ed.DataPointer(), size);
  f["huge_MiB"] = double(pages.HugeKiB) / 1024.0;
  f["rss_MiB"] = double(pages.RssKiB) / 1024.0;
  bool ok = ed.DataSize() == size && events >= 100;
  if (edit) {
    f["find_seconds"] = TimeOnce([&] { ok &= ed.Find(kAbsent, 8, 0, ed.DataSize() - 1, false) == -1; });
    ed.Seek(ed.DataSize() - 1, 0);
    ed.DeleteAtCaret(false, QString());
    const uint8_t b = 1;
    f["insert_seconds"] = TimeOnce([&] { ed.InsertBuffer(&b, 1, 0, QString(), false); });
    ok &= ed.DataSize() == size && ed.GetByte(0) == 1;
  }
  f["ok"] = ok;
  return f;
}

const bool kChildParts = RegisterChildPart("read", [] { return ReadFreshChild(TestFile(), kSize); }) &&
                         RegisterChildPart("load", [] { return LoadFreshChild(TestFile(), kSize, false); }) &&
                         RegisterChildPart("read-max", [] { return ReadFreshChild(MaxFile(), kMaxSize); }) &&
                         RegisterChildPart("load-max", [] { return LoadFreshChild(MaxFile(), kMaxSize, true); });

// The baseline's child first, then the load's; first and best of both, and the ratios: of the
// first pair, of the bests, and the median of the pairs' (the memory a child meets varies).
void BM_FirstLoadInFreshProcess(benchmark::State& state) {
  TestFile();  // written before any child starts
  TRunTimes read, load;
  std::vector<double> ratios;
  TFigures last;
  bool ok = kChildParts;
  for (auto _ : state) {
    Settle(TestFile());
    const TFigures r = RunChildPart("read");
    Settle(TestFile());
    last = RunChildPart("load");
    ok &= r.count("ok") && r.at("ok") && last.count("ok") && last.at("ok");
    if (!ok) break;
    read.Add(r.at("seconds"));
    load.Add(last.at("seconds"));
    ratios.push_back(last.at("seconds") / r.at("seconds"));
    state.SetIterationTime(last.at("seconds"));
  }
  if (!ok) return state.SkipWithError("a child failed");
  std::sort(ratios.begin(), ratios.end());
  state.counters["median_x"] = ratios[ratios.size() / 2];
  state.counters["read_first_ms"] = read.First * 1e3;
  state.counters["read_best_ms"] = read.Best * 1e3;
  state.counters["first_ms"] = load.First * 1e3;
  state.counters["best_ms"] = load.Best * 1e3;
  state.counters["first_x"] = load.First / read.First;
  state.counters["best_x"] = load.Best / read.Best;
  state.counters["huge_MiB"] = last.at("huge_MiB");
  state.counters["rss_MiB"] = last.at("rss_MiB");
}
BENCHMARK(BM_FirstLoadInFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The largest document: first load against the read baseline, then a find and the first insert.
void BM_MaxDocumentInFreshProcess(benchmark::State& state) {
  MaxFile();
  bool ok = kChildParts;
  for (auto _ : state) {
    Settle(MaxFile());
    const TFigures r = RunChildPart("read-max");
    Settle(MaxFile());
    const TFigures l = RunChildPart("load-max");
    ok &= r.count("ok") && r.at("ok") && l.count("ok") && l.at("ok");
    if (!ok) break;
    state.SetIterationTime(l.at("seconds"));
    state.counters["read_ms"] = r.at("seconds") * 1e3;
    state.counters["load_ms"] = l.at("seconds") * 1e3;
    state.counters["load_x"] = l.at("seconds") / r.at("seconds");
    state.counters["find_ms"] = l.at("find_seconds") * 1e3;
    state.counters["insert_ms"] = l.at("insert_seconds") * 1e3;
    state.counters["huge_MiB"] = l.at("huge_MiB");
  }
  if (!ok) state.SkipWithError("a child failed");
}
BENCHMARK(BM_MaxDocumentInFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}  // namespace

ZQ_BENCHMARK_MAIN()
