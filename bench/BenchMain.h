// Benchmark entry with a headless QApplication, for benchmarks that need widgets.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    ::benchmark::Initialize(&argc, argv);                                         \
    ::benchmark::RunSpecifiedBenchmarks();                                        \
    ::benchmark::Shutdown();                                                      \
    return 0;                                                                     \
  }
