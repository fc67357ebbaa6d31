// Checksums without a window: published test values, feeding in pieces, and stopping.
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "app/untChecksumCalc.h"
#include "common/PublishedChecksums.h"
#include "common/TempDir.h"

namespace {

QStringList Results(const TChecksumCalc& calc) {
  QStringList r;
  for (TChecksumKind k : kAllChecksumKinds) r << calc.Result(k);
  return r;
}

QStringList Of(const QByteArray& data) {
  TChecksumCalc calc;
  calc.Add(reinterpret_cast<const uint8_t*>(data.constData()), data.size());
  return Results(calc);
}

}  // namespace

TEST(Checksum, PublishedTestValues) {
  EXPECT_EQ(Of(""), kChecksumsOfNothing);
  EXPECT_EQ(Of("abc"), kChecksumsOfAbc);
  // The check values of the two sums, where a leading zero digit would show.
  EXPECT_EQ(Of("123456789").first(), QStringLiteral("cbf43926"));
  EXPECT_EQ(Of("Wikipedia").at(1), QStringLiteral("11e60398"));
}

TEST(Checksum, BlocksAndPiecesGiveTheSumsOfTheWhole) {
  // More than three blocks, taken from an offset, so that block edges fall anywhere.
  const QByteArray data = TempDir::Pattern(int(3 * kChecksumBlock + 4097), 7);
  // The range leaves out the first 13 and the last 5 bytes, so blocks start at an odd offset and
  // the total is not a multiple of kChecksumBlock.
  const int start = 13;
  const int count = data.size() - start - 5;
  const QStringList expected = Of(data.mid(start, count));

  TChecksumCalc blocks;
  std::vector<int64_t> reported;
  int dataCalls = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
  // Progress reports the running total after each block. Here count is 3 * kChecksumBlock + 4097 -
  // 18, which gives three full blocks and a last block of 4079 bytes, so there are four reports
  // ending at count.
  EXPECT_TRUE(ComputeChecksums(
      blocks, [&] { ++dataCalls; return bytes; }, start, count,
      [&](int64_t done) { reported.push_back(done); return true; }));
  EXPECT_EQ(Results(blocks), expected);
  EXPECT_EQ(reported, (std::vector<int64_t>{kChecksumBlock, 2 * kChecksumBlock, 3 * kChecksumBlock, count}));
  // The data callback is called once per block, here four times, so a caller can hand over a fresh
  // pointer each time.
  EXPECT_EQ(dataCalls, 4) << "the buffer is asked for anew for every block";

  TChecksumCalc pieces;
  // Piece sizes grow as 1, 4, 13, 40, 121, and so on. The last piece is cut to the bytes that
  // remain, so pieces cross the block edges at changing points.
  for (int pos = start, n = 1; pos < start + count; pos += n, n = n * 3 + 1)
    pieces.Add(bytes + pos, std::min(n, start + count - pos));
  EXPECT_EQ(Results(pieces), expected);
  EXPECT_EQ(pieces.Total(), count);
}

TEST(Checksum, StoppingEndsAfterTheBlockInHand) {
  const QByteArray data = TempDir::Pattern(int(4 * kChecksumBlock), 3);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
  TChecksumCalc calc;
  int calls = 0;
  EXPECT_FALSE(ComputeChecksums(
      calc, [&] { return bytes; }, 0, data.size(), [&](int64_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(calc.Total(), 2 * kChecksumBlock);
}

TEST(Checksum, OnlyTheKindsAskedForAreComputed) {
  // Only the listed kinds are computed, in whatever order they are given. Results still come out
  // in kind order: the SHA-256 value lands at index 4, and kinds not asked for give empty strings.
  TChecksumCalc calc{ckSha256, ckCrc32};
  calc.Add(reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(Results(calc), QStringList({"352441c2", "", "", "",
                                        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", ""}));
  EXPECT_TRUE(calc.Computes(ckCrc32));
  EXPECT_FALSE(calc.Computes(ckMd5));
}
