// Find on 256 MiB of random data against glibc memmem and the plain scan, and replace-all
// of a million matches in 64 MiB. Ratios are taken against baselines timed in the same run.
#include "BenchMain.h"

#include <cstring>
#include <random>
#include <vector>

#include "hexeditor/VXHFind.h"
#include "hexeditor/VXHPattern.h"
#include "hexeditor/VXHexEditor.h"

namespace {
constexpr int kFindSize = 256 << 20;
constexpr int kReplaceSize = 64 << 20;
constexpr int kMatches = 1000000;
const uint8_t kAbsent[8] = {0x13, 0x37, 0xC0, 0xDE, 0x42, 0x99, 0x01, 0xFE};
// Lower-case letters: the pattern of an ignore-case search is given in lower case.
const uint8_t kAbsentLower[8] = {'q', 'x', 'z', 'j', 'v', 'k', 'w', 'y'};

const std::vector<uint8_t>& RandomData() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(kFindSize);
    std::mt19937_64 rng(12345);
    for (size_t i = 0; i < d.size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(d.data() + i, &v, 8);
    }
    return d;
  }();
  return data;
}

TCustomVXHexEditor& FindEditor() {
  static TCustomVXHexEditor* ed = [] {
    auto* e = new TCustomVXHexEditor;
    TMemoryStream s;
    s.WriteBuffer(RandomData().data(), kFindSize);
    e->LoadFromStream(s);
    return e;
  }();
  return *ed;
}

template <typename F>
double SecondsOf(F&& f, int runs = 3) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

double MemmemSeconds() {
  static const double s = SecondsOf([] {
    benchmark::DoNotOptimize(memmem(RandomData().data(), kFindSize, kAbsent, 8));
  });
  return s;
}

double NaiveSeconds(bool ignoreCase) {
  static const TVXHFoldTable fold = MakeFoldTable(tkAsIs);
  static double s[2] = {0, 0};
  double& r = s[ignoreCase];
  if (r == 0)
    r = SecondsOf(
        [&] {
          benchmark::DoNotOptimize(NaiveFind(RandomData().data(), kFindSize, ignoreCase ? kAbsentLower : kAbsent, 8,
                                             0, kFindSize - 1, ignoreCase ? &fold : nullptr));
        },
        1);
  return r;
}

// The straightforward ignore-case search: fold the whole document, then memmem over it.
double FoldMemmemSeconds() {
  static const double s = [] {
    static const TVXHFoldTable fold = MakeFoldTable(tkAsIs);
    std::vector<uint8_t> folded(kFindSize, 1);
    return SecondsOf([&] {
      FoldBuffer(fold, RandomData().data(), folded.data(), folded.size());
      benchmark::DoNotOptimize(memmem(folded.data(), folded.size(), kAbsentLower, 8));
    });
  }();
  return s;
}

void Report(benchmark::State& state, double seconds, bool ignoreCase) {
  state.SetBytesProcessed(int64_t(state.iterations()) * kFindSize);
  state.counters["GB_per_s"] = double(kFindSize) / seconds / 1e9;
  if (!ignoreCase) state.counters["x_memmem"] = MemmemSeconds() / seconds;
  else state.counters["x_fold_memmem"] = FoldMemmemSeconds() / seconds;
  state.counters["x_naive"] = NaiveSeconds(ignoreCase) / seconds;
}

void BM_Memmem(benchmark::State& state) {
  RandomData();  // made before the clock runs
  double best = 1e9;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(memmem(RandomData().data(), kFindSize, kAbsent, 8));
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFindSize);
  state.counters["GB_per_s"] = double(kFindSize) / best / 1e9;
}
BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NaiveScan(benchmark::State& state) {
  const bool ignoreCase = state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(NaiveSeconds(ignoreCase));
  state.counters["GB_per_s"] = double(kFindSize) / NaiveSeconds(ignoreCase) / 1e9;
}
BENCHMARK(BM_NaiveScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Find(benchmark::State& state) {
  const bool ignoreCase = state.range(0);
  TCustomVXHexEditor& ed = FindEditor();
  TRunTimes t;
  for (auto _ : state) {
    int r = 0;
    t.Add(TimeOnce([&] { r = ed.Find(ignoreCase ? kAbsentLower : kAbsent, 8, 0, kFindSize - 1, ignoreCase); }));
    if (r != -1) state.SkipWithError("the absent pattern was found");
  }
  state.counters["first_ms"] = t.First * 1e3;
  Report(state, t.Best, ignoreCase);
}
BENCHMARK(BM_Find)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An exact search right after an ignore-case one must run at the speed it has on its own:
// the wide-vector folding must not leave a penalty behind for the code that follows.
void BM_FindAfterIgnoreCase(benchmark::State& state) {
  TCustomVXHexEditor& ed = FindEditor();
  double best = 1e9;
  bool found = false;
  for (auto _ : state) {
    state.PauseTiming();
    found |= ed.Find(kAbsentLower, 8, 0, kFindSize - 1, true) != -1;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const int r = ed.Find(kAbsent, 8, 0, kFindSize - 1, false);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    found |= r != -1;
  }
  if (found) state.SkipWithError("the absent pattern was found");
  Report(state, best, false);
}
BENCHMARK(BM_FindAfterIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The folding kernels alone (0 scalar, 1 AVX2, 2 AVX-512), 64 KiB blocks as the search uses them.
void BM_FoldKernel(benchmark::State& state) {
  const int kernel = static_cast<int>(state.range(0));
  if (!FoldKernelAvailable(kernel)) {
    state.SkipWithError("not available on this processor");
    return;
  }
  const TVXHFoldTable fold = MakeFoldTable(tkAsIs);
  std::vector<uint8_t> block(1 << 16);
  const uint8_t* data = RandomData().data();
  for (auto _ : state) {
    for (size_t off = 0; off < size_t(kFindSize); off += block.size())
      FoldBuffer(fold, data + off, block.data(), block.size(), kernel);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFindSize);
}
BENCHMARK(BM_FoldKernel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 MiB of bytes below 40h with Needle planted a million times.
std::vector<uint8_t> PlantedDocument(uint32_t seed, const char* needle) {
  std::vector<uint8_t> d(kReplaceSize);
  std::mt19937 rng(seed);
  for (uint8_t& b : d) b = static_cast<uint8_t>(rng() & 0x3F);
  const int step = kReplaceSize / kMatches;
  for (int i = 0; i < kMatches; ++i) std::memcpy(d.data() + size_t(i) * step, needle, std::strlen(needle));
  return d;
}

const std::vector<uint8_t>& ReplaceDocument() {
  static const std::vector<uint8_t> doc = PlantedDocument(7, "WXYZ");
  return doc;
}

void LoadReplaceDocument(TCustomVXHexEditor& ed) {
  const std::vector<uint8_t>& doc = ReplaceDocument();
  TMemoryStream s;
  s.WriteBuffer(doc.data(), doc.size());
  ed.LoadFromStream(s);
}

// The copy baseline of a replace-all, without any undo: every match found with the exact
// search and the document copied once into memory that is already there, the replacement in
// place of each match.
const std::vector<uint8_t>& ReplaceDocument();

double CopyReplaceSeconds(int replLength) {
  static double s[8] = {};
  if (s[replLength] == 0) {
    const std::vector<uint8_t>& doc = ReplaceDocument();
    std::vector<uint8_t> out(doc.size() + doc.size() / 2, 1);
    const uint8_t repl[] = {'w', 'x', 'y', 'z', '!', '!'};
    s[replLength] = SecondsOf([&] {
      const uint8_t* p = doc.data();
      const uint8_t* end = p + doc.size();
      uint8_t* o = out.data();
      while (const uint8_t* m = SearchBytes(p, static_cast<size_t>(end - p), reinterpret_cast<const uint8_t*>("WXYZ"), 4)) {
        std::memcpy(o, p, static_cast<size_t>(m - p));
        o += m - p;
        std::memcpy(o, repl, static_cast<size_t>(replLength));
        o += replLength;
        p = m + 4;
      }
      std::memcpy(o, p, static_cast<size_t>(end - p));
      benchmark::DoNotOptimize(out.data());
    });
  }
  return s[replLength];
}

void BM_ReplaceAll(benchmark::State& state) {
  const int replLength = static_cast<int>(state.range(0));
  const uint8_t repl[] = {'w', 'x', 'y', 'z', '!', '!'};
  TCustomVXHexEditor ed;
  int count = 0;
  TRunTimes t;
  for (auto _ : state) {
    state.PauseTiming();
    LoadReplaceDocument(ed);
    state.ResumeTiming();
    t.Add(TimeOnce([&] { count = ed.ReplaceAll("WXYZ", 4, repl, replLength, false); }));
  }
  if (count != kMatches || ed.DataSize() != kReplaceSize + kMatches * (replLength - 4))
    state.SkipWithError("wrong number of replacements");
  state.counters["replacements"] = count;
  t.Report(state, CopyReplaceSeconds(replLength));
}
BENCHMARK(BM_ReplaceAll)->Arg(4)->Arg(6)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ------------------------------------------------------------------ patterns

// The scan a prefix filter costs: memmem finding every "PK" of the document in turn.
double PrefixMemmemSeconds() {
  static const double s = SecondsOf([] {
    const uint8_t* p = RandomData().data();
    const uint8_t* end = p + kFindSize;
    size_t hits = 0;
    while (const void* r = memmem(p, size_t(end - p), "PK", 2)) {
      ++hits;
      p = static_cast<const uint8_t*>(r) + 1;
    }
    benchmark::DoNotOptimize(hits);
  });
  return s;
}

// Patterns absent from 256 MiB of random bytes: "50 4B ?? ?? 14 00" against memmem finding
// every "PK" (what a filter on the fixed prefix alone costs), and the regular expression with a
// literal start "PK\x03\x04.{26}" against memmem of an absent 8-byte pattern.
void BM_PatternAbsent(benchmark::State& state) {
  const bool regex = state.range(0);
  const TVXHSearchPattern p = regex ? TVXHSearchPattern::FromRegex("PK\\x03\\x04.{26}", nullptr)
                                    : TVXHSearchPattern::FromHex(ParseHexPattern("50 4B ?? ?? 14 00", false), nullptr);
  const std::vector<uint8_t>& data = RandomData();
  TRunTimes t;
  for (auto _ : state) {
    TVXHMatch m;
    TVXHSearchStatus r = ssFound;
    t.Add(TimeOnce([&] { r = p.Next(data.data(), kFindSize, 0, m); }));
    if (r != ssNotFound) state.SkipWithError("the absent pattern was found");
  }
  state.counters["GB_per_s"] = double(kFindSize) / t.Best / 1e9;
  state.counters["first_GB_per_s"] = double(kFindSize) / t.First / 1e9;
  t.Report(state, regex ? MemmemSeconds() : PrefixMemmemSeconds());
}
BENCHMARK(BM_PatternAbsent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<uint8_t>& FindAllDocument() {
  static const std::vector<uint8_t> doc = PlantedDocument(11, "WXYZ1234");
  return doc;
}

double MemmemCollectSeconds() {
  static const double s = SecondsOf([] {
    const std::vector<uint8_t>& doc = FindAllDocument();
    std::vector<int> positions;
    const uint8_t* p = doc.data();
    const uint8_t* end = p + doc.size();
    while (const void* r = memmem(p, size_t(end - p), "WXYZ1234", 8)) {
      positions.push_back(int(static_cast<const uint8_t*>(r) - doc.data()));
      p = static_cast<const uint8_t*>(r) + 8;
    }
    if (positions.size() != size_t(kMatches)) std::abort();
    benchmark::DoNotOptimize(positions.data());
  });
  return s;
}

// Find all of an 8-byte pattern (plain, and with a wildcard in the middle) with a million
// matches, against a memmem loop collecting the same positions.
void BM_FindAll(benchmark::State& state) {
  const bool wildcard = state.range(0);
  const TVXHSearchPattern p =
      wildcard ? TVXHSearchPattern::FromHex(ParseHexPattern("57 58 59 5A ?? 32 33 34", false), nullptr)
               : TVXHSearchPattern::FromBytes("WXYZ1234", nullptr);
  const std::vector<uint8_t>& doc = FindAllDocument();
  TRunTimes t;
  size_t found = 0;
  for (auto _ : state) {
    std::vector<TVXHMatch> out;
    t.Add(TimeOnce([&] { p.All(doc.data(), int(doc.size()), 0, out); }));
    found = out.size();
  }
  if (found != size_t(kMatches)) state.SkipWithError("wrong number of matches");
  state.counters["matches"] = double(found);
  t.Report(state, MemmemCollectSeconds());
}
BENCHMARK(BM_FindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// "(a|aa)+b" on 1 MiB of "a": the search must stop with its message, and soon.
void BM_RegexRunaway(benchmark::State& state) {
  const std::vector<uint8_t> data(1 << 20, 'a');
  const TVXHSearchPattern p = TVXHSearchPattern::FromRegex("(a|aa)+b", nullptr);
  TRunTimes t;
  bool stopped = true;
  for (auto _ : state) {
    t.Add(TimeOnce([&] {
      try {
        TVXHMatch m;
        p.Next(data.data(), int(data.size()), 0, m);
        stopped = false;
      } catch (const EVXHexEditor&) {
      }
    }));
  }
  if (!stopped) state.SkipWithError("the runaway search was not stopped");
  t.Report(state);
}
BENCHMARK(BM_RegexRunaway)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZQ_BENCHMARK_MAIN()
