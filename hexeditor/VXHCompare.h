// Comparing two documents byte for byte at the same offset: where they differ, the next and
// the previous differing range, a list of every range kept up to date through edits, and the
// look-ahead that explains a difference as an insertion. Pure code over two buffers.
//
// A byte differs when the other document has another byte at its offset, or none at all:
// everything beyond the shorter document is one differing range. Ranges are maximal: the
// bytes just before and after a range are equal (or lie outside both documents).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TVXHDiffRange {
  int Position = -1;
  int Length = 0;
  int End() const { return Position + Length; }
  bool Found() const { return Length > 0; }
  bool operator==(const TVXHDiffRange& o) const { return Position == o.Position && Length == o.Length; }
};

// The first i < N with A[i] != B[i], or N.
size_t VXHFirstMismatch(const uint8_t* A, const uint8_t* B, size_t N);
// The first i < N with A[i] == B[i], or N.
size_t VXHFirstMatch(const uint8_t* A, const uint8_t* B, size_t N);
// The last i < N with A[i] != B[i], or N when there is none.
size_t VXHLastMismatch(const uint8_t* A, const uint8_t* B, size_t N);
// The last i < N with A[i] == B[i], or N when there is none.
size_t VXHLastMatch(const uint8_t* A, const uint8_t* B, size_t N);

// Two documents side by side; the buffers belong to the caller.
struct TVXHComparePair {
  const uint8_t* A = nullptr;
  int SizeA = 0;
  const uint8_t* B = nullptr;
  int SizeB = 0;

  int CommonSize() const { return SizeA < SizeB ? SizeA : SizeB; }
  int MaxSize() const { return SizeA < SizeB ? SizeB : SizeA; }
  bool Differs(int Position) const {
    return Position >= CommonSize() ? Position < MaxSize() : A[Position] != B[Position];
  }
  // The first differing position at or after From, or MaxSize().
  int FirstDifference(int From) const;
  // Where the differing run that contains Position ends (the first equal byte after it).
  int RunEnd(int Position) const;
  // Where the differing run that contains Position starts.
  int RunStart(int Position) const;
  // The first range that starts at or after From; a range that From lies inside of (started
  // before From) is passed over. Nothing found: Position -1, Length 0.
  TVXHDiffRange Next(int From) const;
  // The last range that starts before Before (it may reach beyond Before).
  TVXHDiffRange Previous(int Before) const;
  // Every range in [From, To), clipped to it, appended to Out.
  void Ranges(int From, int To, std::vector<TVXHDiffRange>& Out) const;
};

// A difference read as bytes one document has and the other has not: after Length bytes
// from Position in the document that has them, both agree again.
struct TVXHRealignment {
  bool Found = false;
  bool InsertedInB = false;  // else the bytes are in A only (deleted from B)
  int Length = 0;
};

// At a difference at PositionA in A and PositionB in B: the shortest insertion of at most
// MaxShift bytes into either document after which both agree for MinAgree bytes (or agree up
// to both their ends). Random data gives nothing within reach: Found stays false.
TVXHRealignment VXHFindRealignment(const TVXHComparePair& Pair, int PositionA, int PositionB,
                                   int MaxShift = 64 * 1024, int MinAgree = 16);

// The differing ranges of a pair, found front to back in passes and kept right through edits.
// Ranges beyond MaxStored are counted, not kept.
class TVXHDiffList {
public:
  static constexpr size_t kDefaultMaxStored = 4'000'000;
  explicit TVXHDiffList(size_t MaxStored = kDefaultMaxStored) : FMaxStored(MaxStored) {}

  const std::vector<TVXHDiffRange>& Ranges() const { return FRanges; }
  int64_t Count() const { return FCount; }   // every range found, kept or not
  int64_t Bytes() const { return FBytes; }   // the differing bytes of all of them
  bool Complete() const { return int64_t(FRanges.size()) == FCount; }
  // How far the passes have come; positions from here on are not looked at yet.
  int ScannedTo() const { return FScanned; }

  void Clear();
  // Goes on from ScannedTo() up to To (at most the pair's MaxSize()).
  void Scan(const TVXHComparePair& Pair, int To);
  // Forgets what was found from Position on, so that Scan starts again there. Where ranges
  // beyond the kept ones were only counted, it goes back to the end of the last kept range.
  void TruncateFrom(int Position);
  // Compares [From, To) again after an edit: every position whose comparison may have changed
  // lies in it (a size change covers everything from the smaller of the old and the new size),
  // and everything outside it compares as before. Needs a complete list scanned to the end;
  // false, with nothing changed, when it is not.
  bool Update(const TVXHComparePair& Pair, int From, int To);

private:
  void Add(const TVXHDiffRange& r);
  size_t FMaxStored;
  std::vector<TVXHDiffRange> FRanges;
  int64_t FCount = 0;
  int64_t FBytes = 0;
  int FScanned = 0;
  int FLastEnd = -1;  // end of the last range found, kept or not
};
