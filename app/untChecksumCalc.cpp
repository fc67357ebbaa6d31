/*
 * Computes any subset of six checksums over a stream of bytes in one pass. TChecksumCalc passes
 * each block to zlib's CRC-32 and Adler-32 and to one QCryptographicHash per selected hash.
 * ComputeChecksums drives it block by block, with a progress callback that can stop the run.
 */
#include "app/untChecksumCalc.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <algorithm>

#include <zlib.h>

namespace {
QCryptographicHash::Algorithm algorithm(TChecksumKind kind) {
  switch (kind) {
    case ckMd5: return QCryptographicHash::Md5;
    case ckSha1: return QCryptographicHash::Sha1;
    case ckSha256: return QCryptographicHash::Sha256;
    default: return QCryptographicHash::Sha512;
  }
}
}  // namespace

QString ChecksumName(TChecksumKind Kind) {
  switch (Kind) {
    case ckCrc32: return QStringLiteral("CRC-32");
    case ckAdler32: return QStringLiteral("Adler-32");
    case ckMd5: return QStringLiteral("MD5");
    case ckSha1: return QStringLiteral("SHA-1");
    case ckSha256: return QStringLiteral("SHA-256");
    case ckSha512: return QStringLiteral("SHA-512");
  }
  return QString();
}

TChecksumCalc::TChecksumCalc()
    : TChecksumCalc({ckCrc32, ckAdler32, ckMd5, ckSha1, ckSha256, ckSha512}) {}

TChecksumCalc::TChecksumCalc(std::initializer_list<TChecksumKind> Kinds)
    : FCrc32(static_cast<uint32_t>(crc32_z(0, Z_NULL, 0))),
      FAdler32(static_cast<uint32_t>(adler32_z(0, Z_NULL, 0))) {
  for (TChecksumKind k : Kinds) {
    FKinds[k] = true;
    // A kind listed twice still gets one hash object; CRC-32 and Adler-32 need none.
    if (k != ckCrc32 && k != ckAdler32 && !FHashes[k]) FHashes[k] = std::make_unique<QCryptographicHash>(algorithm(k));
  }
}

TChecksumCalc::~TChecksumCalc() = default;

void TChecksumCalc::Add(const uint8_t* Data, int64_t Count) {
  if (Count <= 0) return;
  if (FKinds[ckCrc32]) FCrc32 = static_cast<uint32_t>(crc32_z(FCrc32, Data, static_cast<z_size_t>(Count)));
  if (FKinds[ckAdler32]) FAdler32 = static_cast<uint32_t>(adler32_z(FAdler32, Data, static_cast<z_size_t>(Count)));
  const QByteArrayView view(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Count));
  // Only the selected hash kinds have objects, so the null check skips the others.
  for (const auto& hash : FHashes)
    if (hash) hash->addData(view);
  FTotal += Count;
}

QString TChecksumCalc::Result(TChecksumKind Kind) const {
  if (!FKinds[Kind]) return QString();
  switch (Kind) {
    // The value is zero-padded to eight lower-case digits, e.g. 0x00abcdef gives "00abcdef".
    case ckCrc32: return QStringLiteral("%1").arg(FCrc32, 8, 16, QLatin1Char('0'));
    case ckAdler32: return QStringLiteral("%1").arg(FAdler32, 8, 16, QLatin1Char('0'));
    default: return QString::fromLatin1(FHashes[Kind]->result().toHex());
  }
}

bool ComputeChecksums(TChecksumCalc& Calc, const std::function<const uint8_t*()>& Data, int64_t Start,
                      int64_t Count, const std::function<bool(int64_t Done)>& Progress) {
  for (int64_t done = 0; done < Count;) {
    // Example: 2.5 MiB gives blocks of 1 MiB, 1 MiB and 0.5 MiB, and Progress sees 1048576,
    // 2097152 and 2621440. A Count of 0 returns true at once.
    const int64_t n = std::min(Count - done, kChecksumBlock);
    Calc.Add(Data() + Start + done, n);
    done += n;
    if (Progress && !Progress(done)) return false;
  }
  return true;
}
