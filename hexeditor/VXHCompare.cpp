/*
 * Compares two byte buffers. The scanning functions find the first or last equal or differing
 * byte; they skip equal stretches with memcmp and search the rest 16 bytes at a time with SSE2
 * where it is available. TVXHComparePair builds differing runs on top of them, counting every
 * position past the shorter buffer as different, and answers next, previous and range queries.
 * VXHFindRealignment looks for a small shift after which the buffers agree again. TVXHDiffList
 * keeps running totals of runs and bytes: incremental Scan calls fill it, and Update and
 * TruncateFrom keep it current after edits.
 */
#include "hexeditor/VXHCompare.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Equal stretches are left to the C library's memcmp, which runs at memory speed; only a
// block it reports as differing is searched byte-wise, first in smaller blocks.
constexpr size_t kOuterBlock = 64 * 1024;
constexpr size_t kInnerBlock = 512;

#if defined(__SSE2__)
// Bit i set where A[i] == B[i], for 16 bytes.
inline unsigned EqualMask(const uint8_t* a, const uint8_t* b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  // cmpeq sets a lane to 0xFF where the bytes are equal, and movemask gathers each lane's top bit
  // into a 16-bit mask; the unaligned loads accept any address.
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}
#endif

// The first i < n where (a[i] == b[i]) == Equal, or n.
template <bool Equal>
size_t ScanForward(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    // For mismatches the mask is inverted and cut to 16 bits, and ctz picks the lowest set bit,
    // which is the first hit: bytes 0 to 2 equal and byte 3 different give bit 3, so the result is
    // i + 3.
    const unsigned m = Equal ? EqualMask(a + i, b + i) : ~EqualMask(a + i, b + i) & 0xFFFFu;
    if (m) return i + size_t(__builtin_ctz(m));
  }
#endif
  for (; i < n; ++i)
    if ((a[i] == b[i]) == Equal) return i;
  return n;
}

// The last i < n where (a[i] == b[i]) == Equal, or n.
template <bool Equal>
size_t ScanBackward(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = n;
#if defined(__SSE2__)
  for (; i >= 16; i -= 16) {
    const unsigned m = Equal ? EqualMask(a + i - 16, b + i - 16) : ~EqualMask(a + i - 16, b + i - 16) & 0xFFFFu;
    // 31 - clz gives the highest set bit, the last hit within the block [i - 16, i); "not found"
    // is reported as n, not -1.
    if (m) return i - 16 + size_t(31 - __builtin_clz(m));
  }
#endif
  while (i > 0) {
    --i;
    if ((a[i] == b[i]) == Equal) return i;
  }
  return n;
}

}  // namespace

size_t VXHFirstMismatch(const uint8_t* A, const uint8_t* B, size_t N) {
  size_t i = 0;
  while (N - i >= kOuterBlock && std::memcmp(A + i, B + i, kOuterBlock) == 0) i += kOuterBlock;
  // The window ends at the outer block that memcmp found differing, or at N, so an all-equal input
  // yields end and thus N.
  const size_t end = std::min(N, i + kOuterBlock);
  while (end - i >= kInnerBlock && std::memcmp(A + i, B + i, kInnerBlock) == 0) i += kInnerBlock;
  return i + ScanForward<false>(A + i, B + i, end - i);
}

size_t VXHFirstMatch(const uint8_t* A, const uint8_t* B, size_t N) { return ScanForward<true>(A, B, N); }

size_t VXHLastMismatch(const uint8_t* A, const uint8_t* B, size_t N) {
  size_t n = N;
  while (n >= kOuterBlock && std::memcmp(A + n - kOuterBlock, B + n - kOuterBlock, kOuterBlock) == 0) n -= kOuterBlock;
  const size_t start = n >= kOuterBlock ? n - kOuterBlock : 0;
  while (n - start >= kInnerBlock && std::memcmp(A + n - kInnerBlock, B + n - kInnerBlock, kInnerBlock) == 0)
    n -= kInnerBlock;
  const size_t i = ScanBackward<false>(A + start, B + start, n - start);
  return i == n - start ? N : start + i;
}

size_t VXHLastMatch(const uint8_t* A, const uint8_t* B, size_t N) { return ScanBackward<true>(A, B, N); }

// ---------------------------------------------------------------- the pair

namespace {

// The first differing position in [p, to), or to.
int FirstDifferenceIn(const TVXHComparePair& c, int p, int to) {
  const int common = c.CommonSize();
  if (p >= common) return p;
  const int limit = std::min(to, common);
  const int i = p + int(VXHFirstMismatch(c.A + p, c.B + p, size_t(limit - p)));
  if (i < limit) return i;
  // With no mismatch in the shared part, the first position past the shorter buffer is the
  // difference: sizes 10 and 8 with equal first 8 bytes give 8.
  return limit == common && common < to ? common : to;
}

// The end of the differing run at q, clipped to to.
int RunEndIn(const TVXHComparePair& c, int q, int to) {
  const int common = c.CommonSize();
  if (q >= common) return to;
  const int limit = std::min(to, common);
  const int i = q + int(VXHFirstMatch(c.A + q, c.B + q, size_t(limit - q)));
  // A run with no equal byte before limit goes on to to, including through the tail past the
  // shorter buffer.
  return i < limit ? i : to;
}

template <typename Sink>
void ForEachRange(const TVXHComparePair& c, int From, int To, Sink&& sink) {
  To = std::min(To, c.MaxSize());
  for (int p = std::max(From, 0); p < To;) {
    const int q = FirstDifferenceIn(c, p, To);
    if (q >= To) break;
    const int e = RunEndIn(c, q, To);
    sink(TVXHDiffRange{q, e - q});
    p = e;
  }
}

}  // namespace

int TVXHComparePair::FirstDifference(int From) const {
  const int max = MaxSize();
  return From >= max ? max : FirstDifferenceIn(*this, std::max(From, 0), max);
}

int TVXHComparePair::RunEnd(int Position) const { return RunEndIn(*this, Position, MaxSize()); }

int TVXHComparePair::RunStart(int Position) const {
  const int p = std::min(Position, CommonSize());
  if (p <= 0) return 0;
  const size_t j = VXHLastMatch(A, B, size_t(p));
  // The run starts after the last equal byte before Position: equal at 4 and different from 5 to 9
  // gives RunStart(8) = 5. Positions past the shorter buffer are measured from its end.
  return j == size_t(p) ? 0 : int(j) + 1;
}

TVXHDiffRange TVXHComparePair::Next(int From) const {
  From = std::max(From, 0);
  const int max = MaxSize();
  int q = FirstDifference(From);
  if (q >= max) return {};
  // When From is a difference and Differs(From - 1) holds, the search resumes past RunEnd(From),
  // so a From inside a run moves on to the following run.
  if (q == From && From > 0 && Differs(From - 1)) {
    q = FirstDifference(RunEnd(From));
    if (q >= max) return {};
  }
  return {q, RunEnd(q) - q};
}

TVXHDiffRange TVXHComparePair::Previous(int Before) const {
  Before = std::min(Before, MaxSize());
  if (Before <= 0) return {};
  const int common = CommonSize();
  int q;
  if (Before > common) {
    q = Before - 1;
  } else {
    const size_t j = VXHLastMismatch(A, B, size_t(Before));
    if (j == size_t(Before)) return {};
    q = int(j);
  }
  const int s = RunStart(q);
  return {s, RunEnd(q) - s};
}

void TVXHComparePair::Ranges(int From, int To, std::vector<TVXHDiffRange>& Out) const {
  ForEachRange(*this, From, To, [&Out](const TVXHDiffRange& r) { Out.push_back(r); });
}

// ---------------------------------------------------------------- realignment

TVXHRealignment VXHFindRealignment(const TVXHComparePair& Pair, int PositionA, int PositionB, int MaxShift,
                                   int MinAgree) {
  const int64_t sizeA = Pair.SizeA, sizeB = Pair.SizeB;
  // x in A and y in B start MinAgree equal bytes, or equal bytes up to both ends.
  auto agree = [&](int64_t x, int64_t y) {
    if (x > sizeA || y > sizeB) return false;
    // Fewer than MinAgree bytes agree only if they reach both ends at once: sizes 100 and 102,
    // MinAgree 8, at 98 and 100 compare 2 bytes and agree.
    const int64_t n = std::min<int64_t>({MinAgree, sizeA - x, sizeB - y});
    if (n > 0 && std::memcmp(Pair.A + x, Pair.B + y, size_t(n)) != 0) return false;
    return n == MinAgree || (x + n == sizeA && y + n == sizeB);
  };
  // Shifts are tried from 1 upwards, B's side before A's for each shift, so the smallest shift
  // wins; the loop stops once neither side can move that far.
  for (int64_t k = 1; k <= MaxShift; ++k) {
    const bool reachB = PositionB + k <= sizeB, reachA = PositionA + k <= sizeA;
    if (!reachA && !reachB) break;
    if (reachB && agree(PositionA, PositionB + k)) return {true, true, int(k)};
    if (reachA && agree(PositionA + k, PositionB)) return {true, false, int(k)};
  }
  return {};
}

// ---------------------------------------------------------------- the list

void TVXHDiffList::Clear() {
  FRanges.clear();
  FCount = FBytes = 0;
  FScanned = 0;
  FLastEnd = -1;
}

void TVXHDiffList::Add(const TVXHDiffRange& r) {
  FBytes += r.Length;
  // A range that starts where the last one ended was split by an earlier Scan's limit: its bytes
  // are added, but it is not counted again.
  if (r.Position == FLastEnd) {
    // The run goes on where the last pass stopped.
    if (Complete() && !FRanges.empty()) FRanges.back().Length += r.Length;
  } else {
    const bool keep = Complete() && FRanges.size() < FMaxStored;
    ++FCount;
    if (keep) FRanges.push_back(r);
  }
  FLastEnd = r.End();
}

void TVXHDiffList::Scan(const TVXHComparePair& Pair, int To) {
  To = std::min(To, Pair.MaxSize());
  if (FScanned >= To) return;
  // Example: a run [90, 110) scanned to 100 is added as [90, 10); scanning on to 200 reports [100,
  // 10), which merges into [90, 20) with the count still 1.
  ForEachRange(Pair, FScanned, To, [this](const TVXHDiffRange& r) { Add(r); });
  FScanned = To;
}

void TVXHDiffList::TruncateFrom(int Position) {
  if (!Complete()) {
    // Ranges that were only counted cannot be told apart: back to the last kept one.
    FCount = int64_t(FRanges.size());
    FBytes = 0;
    for (const TVXHDiffRange& r : FRanges) FBytes += r.Length;
    Position = std::min(Position, FRanges.empty() ? 0 : FRanges.back().End());
  }
  Position = std::clamp(Position, 0, FScanned);
  auto it = std::lower_bound(FRanges.begin(), FRanges.end(), Position,
                             [](const TVXHDiffRange& r, int p) { return r.End() <= p; });
  // A range that crosses Position stays counted and loses only its bytes from Position on: ranges
  // [10, 15) and [20, 30) truncated at 25 lose 5 bytes, and the second becomes [20, 25).
  for (auto k = it; k != FRanges.end(); ++k) {
    const int cut = std::max(k->Position, Position);
    FBytes -= k->End() - cut;
    if (k->Position >= Position) --FCount;
  }
  if (it != FRanges.end() && it->Position < Position) {
    it->Length = Position - it->Position;
    ++it;
  }
  FRanges.erase(it, FRanges.end());
  FScanned = Position;
  FLastEnd = FRanges.empty() ? -1 : FRanges.back().End();
}

bool TVXHDiffList::Update(const TVXHComparePair& Pair, int From, int To) {
  if (!Complete()) return false;
  From = std::max(From, 0);
  To = std::max(To, From);
  // The ranges that overlap or touch [From, To] may merge with what is found there.
  auto first = std::lower_bound(FRanges.begin(), FRanges.end(), From,
                                [](const TVXHDiffRange& r, int p) { return r.End() < p; });
  // Example: with [0, 4), [10, 13) and [20, 22), Update(12, 15) takes only [10, 13), rescans [10,
  // 15) and puts what it finds in its place.
  auto last = std::upper_bound(first, FRanges.end(), To,
                               [](int p, const TVXHDiffRange& r) { return p < r.Position; });
  int lo = From, hi = To;
  if (first != last) {
    lo = std::min(lo, first->Position);
    hi = std::max(hi, std::prev(last)->End());
  }
  for (auto k = first; k != last; ++k) FBytes -= k->Length;
  FCount -= last - first;
  std::vector<TVXHDiffRange> found;
  Pair.Ranges(lo, std::min(hi, Pair.MaxSize()), found);
  for (const TVXHDiffRange& r : found) FBytes += r.Length;
  FCount += int64_t(found.size());
  const auto at = FRanges.erase(first, last);
  FRanges.insert(at, found.begin(), found.end());
  FLastEnd = FRanges.empty() ? -1 : FRanges.back().End();
  if (FRanges.size() > FMaxStored) FRanges.resize(FMaxStored);  // the rest is counted only
  FScanned = Pair.MaxSize();
  return true;
}
