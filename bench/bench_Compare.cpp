// Comparing two documents of 256 MiB: every differing range against a memcmp-guided scan that
// finds the same ranges, and the next difference when only the last byte differs against one
// memcmp over both buffers. Each pair of timings is taken in the same run, alternately.
#include "BenchMain.h"

#include <cstring>
#include <random>
#include <vector>

#include "hexeditor/VXHCompare.h"

namespace {
// Each document pair is built once in a static TPairSetup, and its Expected ranges come from a
// byte loop over the whole buffers. Each benchmark iteration then times TVXHDiffList::Scan or
// TVXHComparePair::Next against a baseline. The results are checked against Expected only after
// the loop, so a wrong answer skips the benchmark without changing the timings. Report takes the
// baseline's best run as its reference.
constexpr int kSize = 256 << 20;
constexpr int kDifferences = 1000;

struct TPairSetup {
  std::vector<uint8_t> A, B;
  std::vector<TVXHDiffRange> Expected;
  // Sizes are narrowed to int, and 256 MiB fits, so the pair spans both whole buffers.
  TVXHComparePair Pair() const { return {A.data(), int(A.size()), B.data(), int(B.size())}; }
};

std::vector<uint8_t> RandomBytes() {
  std::vector<uint8_t> d(kSize);
  // The fixed seed gives both setups the same A on every run.
  FillPseudoRandom(d.data(), d.size(), 4711);
  return d;
}

// 1 000 differences of 1 to 8 bytes, scattered; a few close enough to merge into one range.
const TPairSetup& Scattered() {
  static const TPairSetup s = [] {
    TPairSetup p;
    p.A = RandomBytes();
    p.B = p.A;
    std::mt19937 rng(99);
    for (int k = 0; k < kDifferences; ++k) {
      // Starts are drawn below kSize - 8, so a run of up to 8 bytes never passes the end.
      const int at = int(rng() % uint32_t(kSize - 8));
      const int len = 1 + int(rng() % 8);
      // Each changed byte is XORed from A, not from B, so overlapping runs still differ from A at
      // every byte.
      for (int i = at; i < at + len; ++i) p.B[size_t(i)] = uint8_t(p.A[size_t(i)] ^ 0x5A);
    }
    for (int i = 0; i < kSize; ++i) {
      if (p.A[size_t(i)] == p.B[size_t(i)]) continue;
      // Adjacent differing bytes extend the last range. For example, runs at 100..102 and 103..104
      // become one range starting at 100 with length 5.
      if (!p.Expected.empty() && p.Expected.back().End() == i) ++p.Expected.back().Length;
      else p.Expected.push_back({i, 1});
    }
    return p;
  }();
  return s;
}

const TPairSetup& LastByteOnly() {
  static const TPairSetup s = [] {
    TPairSetup p;
    p.A = RandomBytes();
    p.B = p.A;
    p.B.back() ^= 1;
    p.Expected = {{kSize - 1, 1}};
    return p;
  }();
  return s;
}

// The baseline: memcmp over 4 KiB blocks, and a byte loop through each block that differs.
std::vector<TVXHDiffRange> MemcmpGuided(const uint8_t* a, const uint8_t* b, int n) {
  std::vector<TVXHDiffRange> out;
  constexpr int kBlock = 4096;
  for (int p = 0; p < n; p += kBlock) {
    // The last block may be short: for n = 10000, the third block covers 8192..9999, with len
    // 1808.
    const int len = std::min(kBlock, n - p);
    if (std::memcmp(a + p, b + p, size_t(len)) == 0) continue;
    for (int i = p; i < p + len; ++i) {
      if (a[i] == b[i]) continue;
      // out.back() carries over into the next block, so a range that crosses a block border is
      // merged too.
      if (!out.empty() && out.back().End() == i) ++out.back().Length;
      else out.push_back({i, 1});
    }
  }
  return out;
}

void BM_CompareAllRanges(benchmark::State& state) {
  const TPairSetup& s = Scattered();
  // Merging can leave fewer than 1000 ranges, so 90 % of them is accepted.
  if (int(s.A.size()) != kSize || s.Expected.size() < kDifferences * 9 / 10) {
    state.SkipWithError("the documents are not 256 MiB with about 1 000 differences");
    return;
  }
  TRunTimes ours, base;
  std::vector<TVXHDiffRange> found, baseline;
  int k = 0;
  for (auto _ : state) {
    auto runOurs = [&] {
      ours.Add(TimeOnce([&] {
        TVXHDiffList list;
        list.Scan(s.Pair(), kSize);
        found = list.Ranges();
      }));
    };
    auto runBase = [&] { base.Add(TimeOnce([&] { baseline = MemcmpGuided(s.A.data(), s.B.data(), kSize); })); };
    // Alternating which side runs first spreads cache and clock effects evenly over both.
    if (k++ % 2) runBase(), runOurs();
    else runOurs(), runBase();
  }
  if (found != s.Expected || baseline != s.Expected) {
    state.SkipWithError("the ranges found are not the ones made");
    return;
  }
  state.counters["ranges"] = double(found.size());
  state.counters["baseline_best_ms"] = base.Best * 1e3;
  ours.Report(state, base.Best);
}
BENCHMARK(BM_CompareAllRanges)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_NextDifferenceOnlyLastByte(benchmark::State& state) {
  const TPairSetup& s = LastByteOnly();
  TRunTimes ours, base;
  TVXHDiffRange r;
  int sign = 0, k = 0;
  for (auto _ : state) {
    auto runOurs = [&] { ours.Add(TimeOnce([&] { r = s.Pair().Next(0); })); };
    // A nonzero sign shows that memcmp reached the differing last byte.
    auto runBase = [&] { base.Add(TimeOnce([&] { sign = std::memcmp(s.A.data(), s.B.data(), kSize); })); };
    if (k++ % 2) runBase(), runOurs();
    else runOurs(), runBase();
    benchmark::DoNotOptimize(sign);
  }
  if (!(r == s.Expected.front()) || sign == 0) {
    state.SkipWithError("the difference is not the last byte");
    return;
  }
  state.counters["memcmp_best_ms"] = base.Best * 1e3;
  ours.Report(state, base.Best);
}
BENCHMARK(BM_NextDifferenceOnlyLastByte)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

ZQ_BENCHMARK_MAIN()
