// Checksums and hash values of a run of bytes, without any window: CRC-32 and Adler-32 come
// from zlib, the hashes from Qt.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class QCryptographicHash;

enum TChecksumKind : uint8_t { ckCrc32, ckAdler32, ckMd5, ckSha1, ckSha256, ckSha512 };
inline constexpr int kChecksumKindCount = 6;
inline constexpr TChecksumKind kAllChecksumKinds[kChecksumKindCount] = {ckCrc32, ckAdler32, ckMd5,
                                                                        ckSha1,  ckSha256,  ckSha512};

// The name shown to the user ("CRC-32", "SHA-256", ...).
QString ChecksumName(TChecksumKind Kind);

class TChecksumCalc {
public:
  // Computes every kind, or only those given.
  TChecksumCalc();
  explicit TChecksumCalc(std::initializer_list<TChecksumKind> Kinds);
  ~TChecksumCalc();
  TChecksumCalc(const TChecksumCalc&) = delete;
  TChecksumCalc& operator=(const TChecksumCalc&) = delete;

  // Any number of bytes; the results are those of all bytes added so far, in order.
  void Add(const uint8_t* Data, int64_t Count);
  bool Computes(TChecksumKind Kind) const { return FKinds[Kind]; }
  // Lower-case hex digits: CRC-32 and Adler-32 as 32-bit numbers (8 digits), the hashes as
  // their bytes in order. Empty for a kind not computed.
  QString Result(TChecksumKind Kind) const;
  int64_t Total() const { return FTotal; }

private:
  bool FKinds[kChecksumKindCount] = {};
  uint32_t FCrc32;
  uint32_t FAdler32;
  std::unique_ptr<QCryptographicHash> FHashes[kChecksumKindCount];
  int64_t FTotal = 0;
};

// The bytes of one block: big enough that calls and events between blocks cost nothing
// worth measuring, small enough to stay in the cache while every kind reads it.
inline constexpr int64_t kChecksumBlock = int64_t(1) << 20;

// Adds Count bytes from Start on to Calc, block by block. Data gives the buffer anew for
// every block (it may move while events are processed between blocks). After each block
// Progress is told how many bytes are done; when it returns false the computation stops
// there and the result is false.
bool ComputeChecksums(TChecksumCalc& Calc, const std::function<const uint8_t*()>& Data, int64_t Start,
                      int64_t Count, const std::function<bool(int64_t Done)>& Progress = {});
