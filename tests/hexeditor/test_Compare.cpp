// Comparing two buffers: the ranges, the steps to the next and previous range, the list kept
// through edits, and the realignment after an insertion, checked against byte-by-byte scans.
#include <gtest/gtest.h>

#include <QByteArray>
#include <random>
#include <string>
#include <vector>

#include "hexeditor/VXHCompare.h"

namespace {

TVXHComparePair PairOf(const QByteArray& a, const QByteArray& b) {
  return {reinterpret_cast<const uint8_t*>(a.constData()), int(a.size()), reinterpret_cast<const uint8_t*>(b.constData()),
          int(b.size())};
}

// The reference: every offset in turn.
std::vector<TVXHDiffRange> NaiveRanges(const QByteArray& a, const QByteArray& b) {
  std::vector<TVXHDiffRange> out;
  const int n = int(std::max(a.size(), b.size()));
  for (int i = 0; i < n; ++i) {
    const bool differs = i >= a.size() || i >= b.size() || a[i] != b[i];
    if (!differs) continue;
    if (!out.empty() && out.back().End() == i) ++out.back().Length;
    else out.push_back({i, 1});
  }
  return out;
}

std::vector<TVXHDiffRange> AllRanges(const QByteArray& a, const QByteArray& b) {
  std::vector<TVXHDiffRange> out;
  PairOf(a, b).Ranges(0, INT32_MAX, out);
  return out;
}

std::string Text(const std::vector<TVXHDiffRange>& r) {
  std::string s;
  for (const TVXHDiffRange& x : r) s += std::to_string(x.Position) + "+" + std::to_string(x.Length) + " ";
  return s;
}

QByteArray Random(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  QByteArray b(n, Qt::Uninitialized);
  for (int i = 0; i < n; ++i) b[i] = char(rng());
  return b;
}

// Changes the bytes at the given offsets (to something else).
QByteArray With(QByteArray b, std::initializer_list<int> at) {
  for (int p : at) b[p] = char(~uint8_t(b[p]));
  return b;
}

}  // namespace

TEST(Compare, RangesOfSmallCases) {
  const QByteArray base = QByteArray(100, 'x');
  struct Case {
    const char* Name;
    QByteArray A, B;
    std::vector<TVXHDiffRange> Expected;
  } cases[] = {
      {"identical", base, base, {}},
      {"both empty", {}, {}, {}},
      {"first byte", base, With(base, {0}), {{0, 1}}},
      {"middle byte", base, With(base, {50}), {{50, 1}}},
      {"last byte", base, With(base, {99}), {{99, 1}}},
      {"a run over a row end", base, With(base, {14, 15, 16, 17}), {{14, 4}}},
      {"two runs", base, With(base, {3, 4, 8}), {{3, 2}, {8, 1}}},
      {"B longer", base, base + "abc", {{100, 3}}},
      {"A longer", base + "abc", base, {{100, 3}}},
      {"A empty", {}, base, {{0, 100}}},
      {"B empty", base, {}, {{0, 100}}},
      {"a run into the longer one's tail", base, With(base, {98, 99}) + "z", {{98, 3}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(AllRanges(c.A, c.B)), Text(c.Expected)) << c.Name;
    EXPECT_EQ(Text(NaiveRanges(c.A, c.B)), Text(c.Expected)) << c.Name << " (reference)";
  }
}

// Sizes and positions around the 16-byte steps and the 512-byte and 64 KiB blocks.
TEST(Compare, ScansAgreeWithTheReferenceAcrossBlockEdges) {
  std::mt19937 rng(5);
  const int sizes[] = {0, 1, 15, 16, 17, 511, 512, 513, 4096, 65535, 65536, 65537, 200000};
  for (int n : sizes) {
    const QByteArray a = Random(n, uint32_t(n));
    for (int trial = 0; trial < 12; ++trial) {
      QByteArray b = a;
      const int changes = trial % 4;
      for (int k = 0; k < changes && n > 0; ++k) {
        const int p = int(rng() % uint32_t(n));
        const int len = std::min(n - p, 1 + int(rng() % 40));
        for (int i = p; i < p + len; ++i) b[i] = char(~uint8_t(b[i]));
      }
      if (trial >= 8) b.append(Random(1 + int(rng() % 70), uint32_t(trial)));
      if (trial >= 10 && n > 10) b.chop(int(rng() % 10));
      SCOPED_TRACE(testing::Message() << "size " << n << " trial " << trial);
      const std::vector<TVXHDiffRange> expected = NaiveRanges(a, b);
      ASSERT_EQ(Text(AllRanges(a, b)), Text(expected));

      // Mismatches from both ends, and each step against the list.
      const auto* pa = reinterpret_cast<const uint8_t*>(a.constData());
      const auto* pb = reinterpret_cast<const uint8_t*>(b.constData());
      const size_t common = size_t(std::min(a.size(), b.size()));
      size_t first = common, last = common;
      for (size_t i = 0; i < common; ++i)
        if (pa[i] != pb[i]) {
          if (first == common) first = i;
          last = i;
        }
      EXPECT_EQ(VXHFirstMismatch(pa, pb, common), first);
      EXPECT_EQ(VXHLastMismatch(pa, pb, common), last);

      const TVXHComparePair pair = PairOf(a, b);
      int from = 0;
      for (const TVXHDiffRange& r : expected) {
        EXPECT_EQ(pair.Next(from), r);
        from = r.End();
      }
      EXPECT_FALSE(pair.Next(from).Found());
      int before = pair.MaxSize();
      for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
        EXPECT_EQ(pair.Previous(before), *it);
        before = it->Position;
      }
      EXPECT_FALSE(pair.Previous(before).Found());
    }
  }
}

TEST(Compare, StepsFromInsideARangeAndAtTheEnds) {
  const QByteArray a(64, 'a');
  const QByteArray b = With(a, {0, 1, 2, 10, 11, 63}) + "zz";
  const TVXHComparePair p = PairOf(a, b);
  // From the start: the range at 0; from inside it, the next one.
  EXPECT_EQ(p.Next(0), (TVXHDiffRange{0, 3}));
  EXPECT_EQ(p.Next(1), (TVXHDiffRange{10, 2}));
  EXPECT_EQ(p.Next(3), (TVXHDiffRange{10, 2}));
  // The last byte of A and the two that only B has are one range.
  EXPECT_EQ(p.Next(12), (TVXHDiffRange{63, 3}));
  EXPECT_FALSE(p.Next(66).Found());
  EXPECT_FALSE(p.Next(1000).Found());
  // Backwards: a position inside a range gives that range, its start the one before.
  EXPECT_EQ(p.Previous(66), (TVXHDiffRange{63, 3}));
  EXPECT_EQ(p.Previous(65), (TVXHDiffRange{63, 3}));
  EXPECT_EQ(p.Previous(63), (TVXHDiffRange{10, 2}));
  EXPECT_EQ(p.Previous(11), (TVXHDiffRange{10, 2}));
  EXPECT_EQ(p.Previous(10), (TVXHDiffRange{0, 3}));
  EXPECT_FALSE(p.Previous(0).Found());
  // Identical documents have no step at all.
  EXPECT_FALSE(PairOf(a, a).Next(0).Found());
  EXPECT_FALSE(PairOf(a, a).Previous(64).Found());
  EXPECT_FALSE(PairOf({}, {}).Next(0).Found());
}

TEST(Compare, ListScannedInPassesEqualsOneScan) {
  const QByteArray a = Random(300000, 1);
  QByteArray b = a;
  std::mt19937 rng(2);
  for (int k = 0; k < 400; ++k) b[int(rng() % 300000)] = char(rng());
  // A run across every pass boundary.
  for (int i = 99990; i < 100010; ++i) b[i] = char(~uint8_t(a[i]));
  b += "tail";
  const std::vector<TVXHDiffRange> expected = NaiveRanges(a, b);
  TVXHDiffList list;
  const TVXHComparePair pair = PairOf(a, b);
  for (int to = 0; list.ScannedTo() < pair.MaxSize(); to += 25000) list.Scan(pair, to);
  EXPECT_EQ(Text(list.Ranges()), Text(expected));
  EXPECT_EQ(list.Count(), int64_t(expected.size()));
  int64_t bytes = 0;
  for (const TVXHDiffRange& r : expected) bytes += r.Length;
  EXPECT_EQ(list.Bytes(), bytes);
  EXPECT_TRUE(list.Complete());
}

TEST(Compare, ListKeepsTheFirstRangesAndCountsTheRest) {
  QByteArray a(1000, 'a'), b = a;
  for (int i = 0; i < 1000; i += 10) b[i] = 'b';  // 100 ranges
  TVXHDiffList list(30);
  list.Scan(PairOf(a, b), 1000);
  EXPECT_EQ(list.Ranges().size(), 30u);
  EXPECT_EQ(list.Count(), 100);
  EXPECT_EQ(list.Bytes(), 100);
  EXPECT_FALSE(list.Complete());
  EXPECT_FALSE(list.Update(PairOf(a, b), 5, 6));
  // Going back behind the kept ranges and scanning again gives the same sums.
  list.TruncateFrom(900);
  EXPECT_EQ(list.Count(), 30);
  EXPECT_EQ(list.ScannedTo(), 291);
  list.Scan(PairOf(a, b), 1000);
  EXPECT_EQ(list.Count(), 100);
  EXPECT_EQ(list.Bytes(), 100);
}

// Random edits of either document, each followed by an update of the span it touched (or a
// truncation and a new pass, as a large edit gets), always give the list a fresh scan gives.
TEST(Compare, ListFollowsEditsOfEitherDocument) {
  std::mt19937 rng(11);
  QByteArray docs[2] = {Random(5000, 3), {}};
  docs[1] = docs[0];
  TVXHDiffList list;
  list.Scan(PairOf(docs[0], docs[1]), INT32_MAX);
  for (int step = 0; step < 600; ++step) {
    QByteArray& d = docs[rng() % 2];
    const int oldSizes[2] = {int(docs[0].size()), int(docs[1].size())};
    int from = 0, to = 0;
    const int kind = int(rng() % 6);
    const int size = int(d.size());
    const int p = size ? int(rng() % uint32_t(size)) : 0;
    if (kind <= 2 && size > 0) {  // overwrite a few bytes, sometimes with what the other one has
      const int len = std::min(size - p, 1 + int(rng() % 8));
      const QByteArray& other = &d == &docs[0] ? docs[1] : docs[0];
      for (int i = p; i < p + len; ++i) d[i] = kind == 2 && i < other.size() ? other[i] : char(rng() % 4);
      from = p;
      to = p + len;
    } else if (kind == 3) {  // insert
      d.insert(p, Random(1 + int(rng() % 5), uint32_t(step)));
      from = p;
      to = INT32_MAX;
    } else if (kind == 4 && size > 0) {  // delete
      d.remove(p, std::min(size - p, 1 + int(rng() % 5)));
      from = p;
      to = INT32_MAX;
    } else {
      continue;
    }
    // What the session adds for a size change.
    if (docs[0].size() != oldSizes[0] || docs[1].size() != oldSizes[1]) {
      from = std::min({from, std::min<int>(oldSizes[0], int(docs[0].size())), std::min<int>(oldSizes[1], int(docs[1].size()))});
      to = INT32_MAX;
    }
    const TVXHComparePair pair = PairOf(docs[0], docs[1]);
    const int hi = std::min<int64_t>(to, std::max({oldSizes[0], oldSizes[1], pair.MaxSize()}));
    if (step % 7 == 0) {
      list.TruncateFrom(from);
      while (list.ScannedTo() < pair.MaxSize()) list.Scan(pair, list.ScannedTo() + 997);
    } else {
      ASSERT_TRUE(list.Update(pair, from, hi));
    }
    const std::vector<TVXHDiffRange> expected = NaiveRanges(docs[0], docs[1]);
    ASSERT_EQ(Text(list.Ranges()), Text(expected)) << "step " << step;
    int64_t bytes = 0;
    for (const TVXHDiffRange& r : expected) bytes += r.Length;
    ASSERT_EQ(list.Bytes(), bytes) << "step " << step;
    ASSERT_EQ(list.Count(), int64_t(expected.size()));
  }
}

TEST(Compare, RealignFindsTheShortestInsertionOrDeletion) {
  const QByteArray text = "Die Bytes vor der Stelle. Und danach geht es gleich weiter bis zum Ende.";
  const QByteArray inserted = QByteArray(text).insert(25, "EINGEFUEGT");
  // B has ten bytes more at 25.
  TVXHRealignment r = VXHFindRealignment(PairOf(text, inserted), 25, 25);
  EXPECT_TRUE(r.Found);
  EXPECT_TRUE(r.InsertedInB);
  EXPECT_EQ(r.Length, 10);
  // The other way round, A has them: deleted from B.
  r = VXHFindRealignment(PairOf(inserted, text), 25, 25);
  EXPECT_TRUE(r.Found);
  EXPECT_FALSE(r.InsertedInB);
  EXPECT_EQ(r.Length, 10);
  // Bytes added at the end agree up to both ends.
  r = VXHFindRealignment(PairOf(text, text + "xyz"), int(text.size()), int(text.size()));
  EXPECT_TRUE(r.Found);
  EXPECT_TRUE(r.InsertedInB);
  EXPECT_EQ(r.Length, 3);
  // A block of 40 KiB inserted into random data.
  const QByteArray data = Random(200000, 9);
  QByteArray more = data;
  more.insert(70000, Random(40000, 10));
  r = VXHFindRealignment(PairOf(data, more), 70000, 70000);
  EXPECT_TRUE(r.Found);
  EXPECT_TRUE(r.InsertedInB);
  EXPECT_EQ(r.Length, 40000);
  // Beyond the look-ahead, and on unrelated random data, it gives up.
  more = data;
  more.insert(70000, Random(70000, 10));
  EXPECT_FALSE(VXHFindRealignment(PairOf(data, more), 70000, 70000).Found);
  EXPECT_FALSE(VXHFindRealignment(PairOf(Random(100000, 1), Random(100000, 2)), 0, 0).Found);
  // A byte changed in place is no insertion.
  EXPECT_FALSE(VXHFindRealignment(PairOf(data, With(data, {500})), 500, 500).Found);
}
