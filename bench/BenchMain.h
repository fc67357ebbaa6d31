// Benchmark entry with a headless QApplication, for benchmarks that need widgets.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>

// Bytes that neither compress nor repeat, the same for the same seed (a linear congruential
// generator's high bytes).
inline void FillPseudoRandom(void* data, size_t size, uint32_t seed) {
  auto* p = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    p[i] = static_cast<uint8_t>(seed >> 24);
  }
}

inline long PeakResidentKiB() {
  rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The first and the best of a benchmark's timed runs, in seconds: the first is what a user
// meets (a cold cache, a buffer that has yet to grow), the best what the code can do.
struct TRunTimes {
  double First = -1, Best = 1e9;
  void Add(double seconds) {
    if (First < 0) First = seconds;
    Best = std::min(Best, seconds);
  }
  // Counters in milliseconds, and as ratios against a baseline's best when one is given.
  void Report(benchmark::State& state, double baselineBest = 0) const {
    state.counters["first_ms"] = First * 1e3;
    state.counters["best_ms"] = Best * 1e3;
    if (baselineBest > 0) {
      state.counters["first_x"] = First / baselineBest;
      state.counters["best_x"] = Best / baselineBest;
    }
  }
};

// Resident and huge-page kibibytes of the mappings that overlap [p, p + size): which pages a
// buffer uses.
struct TPages {
  long RssKiB = 0, HugeKiB = 0;
};
inline TPages PagesOf(const void* p, int64_t size) {
  TPages r;
  const auto lo = reinterpret_cast<uintptr_t>(p), hi = lo + static_cast<uintptr_t>(size);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long start = 0, end = 0;
    char sep = 0;
    // A mapping's header starts with its range; its fields start with a name and a colon.
    if (std::sscanf(line.c_str(), "%lx-%lx%c", &start, &end, &sep) == 3 && sep == ' ') {
      inside = start < hi && lo < end;
    } else if (inside) {
      long kib = 0;
      if (std::sscanf(line.c_str(), "Rss: %ld", &kib) == 1) r.RssKiB += kib;
      else if (std::sscanf(line.c_str(), "AnonHugePages: %ld", &kib) == 1) r.HugeKiB += kib;
    }
  }
  return r;
}

// Figures a part run in a child process hands back, by name.
using TFigures = std::map<std::string, double>;

// Parts of a benchmark that must run in a fresh process (a first load meets memory that the
// process has never touched): the program starts itself again with --child=NAME, and the
// part registered under NAME prints its figures as "name value" lines.
inline std::map<std::string, std::function<TFigures()>>& ChildParts() {
  static std::map<std::string, std::function<TFigures()>> parts;
  return parts;
}

inline bool RegisterChildPart(const std::string& name, std::function<TFigures()> part) {
  ChildParts()[name] = std::move(part);
  return true;
}

inline int RunChildPartHere(const char* name) {
  const auto it = ChildParts().find(name);
  if (it == ChildParts().end()) return 2;
  for (const auto& [key, value] : it->second()) std::printf("%s %.9g\n", key.c_str(), value);
  return 0;
}

// Runs a registered part in a fresh process of this program; empty when the child failed.
inline TFigures RunChildPart(const std::string& name) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=") + QString::fromStdString(name)});
  TFigures figures;
  if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    std::fputs(child.readAllStandardError().constData(), stderr);
    return figures;
  }
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const int blank = line.indexOf(' ');
    if (blank > 0) figures[line.left(blank).toStdString()] = line.mid(blank + 1).toDouble();
  }
  return figures;
}

// Times one call of f.
template <typename F>
double TimeOnce(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

#define ZQ_BENCHMARK_MAIN()                                                       \
  int main(int argc, char** argv) {                                               \
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);       \
    QApplication app(argc, argv);                                                 \
    if (argc == 2 && std::strncmp(argv[1], "--child=", 8) == 0)                   \
      return RunChildPartHere(argv[1] + 8);                                       \
    ::benchmark::Initialize(&argc, argv);                                         \
    ::benchmark::RunSpecifiedBenchmarks();                                        \
    ::benchmark::Shutdown();                                                      \
    return 0;                                                                     \
  }
