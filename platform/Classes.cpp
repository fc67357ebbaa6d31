#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {
QByteArray native(const QString& n) { return QFile::encodeName(n); }

[[noreturn]] void RaiseCreateError(const QString& target, int err) {
  SetLastError(err);
  throw EFCreateError(Format(QStringLiteral("Kann Datei %s nicht erstellen.\r\n(%s.)"), {target, SysErrorMessage(err)}));
}

const QString kReadError = QStringLiteral("Stream-Lesefehler");
const QString kWriteError = QStringLiteral("Stream-Schreibfehler");
}  // namespace

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) RaiseReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) RaiseWriteError();
}

void TStream::RaiseReadError() { throw EReadError(kReadError); }
void TStream::RaiseWriteError() { throw EWriteError(kWriteError); }

// ---------------------------------------------------------------- TMemoryStream

namespace {
// From here on a block is a mapping of its own: growing it moves page tables, not bytes.
constexpr int64_t kMapThreshold = int64_t(1) << 20;
constexpr int64_t kHugePage = int64_t(2) << 20;

int64_t roundUp(int64_t n, int64_t to) { return (n + to - 1) & ~(to - 1); }

uint8_t* mapBlock(int64_t size, bool hugePages) {
  void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // Fewer page faults when a large block grows into fresh memory. The advice covers the whole
  // mapping: advising part of it would split it, and a split mapping cannot be moved.
  if (hugePages) ::madvise(p, static_cast<size_t>(size), MADV_HUGEPAGE);
#endif
  return static_cast<uint8_t*>(p);
}

// The largest mapping a stream gave back, kept for the next stream sized at once that fits
// into it: a file opened after another was closed is read into pages the program holds
// instead of fresh ones, which the system must clear first (and a virtual machine often get
// from its host). Its pages are marked free, so the system takes them whenever it needs them.
// One slot without a lock: the program has one thread.
struct TSpareBlock {
  uint8_t* Memory = nullptr;
  int64_t Size = 0;
} spare;

void keepAsSpare(uint8_t* p, int64_t size) noexcept {
  if (size <= spare.Size) {
    ::munmap(p, static_cast<size_t>(size));
    return;
  }
  if (spare.Memory) ::munmap(spare.Memory, static_cast<size_t>(spare.Size));
#ifdef MADV_FREE
  ::madvise(p, static_cast<size_t>(size), MADV_FREE);
#endif
  spare = {p, size};
}

// The spare block cut to `size` (a multiple of the page size), or null when it is smaller.
uint8_t* takeSpare(int64_t size) noexcept {
  if (spare.Size < size) return nullptr;
  uint8_t* p = spare.Memory;
  if (spare.Size > size) ::munmap(p + size, static_cast<size_t>(spare.Size - size));
  spare = {};
  return p;
}

// Gives the spare block back to the system; false when there was none.
bool dropSpare() noexcept {
  if (!spare.Memory) return false;
  ::munmap(spare.Memory, static_cast<size_t>(spare.Size));
  spare = {};
  return true;
}
}  // namespace

TMemoryStream::~TMemoryStream() { Release(); }

void TMemoryStream::Release() noexcept {
  if (FMapped) keepAsSpare(FMemory, FCapacity);
  else std::free(FMemory);
  FMemory = nullptr;
  FCapacity = 0;
  FMapped = false;
}

void TMemoryStream::Reserve(int64_t capacity, bool exact) {
  if (capacity <= FCapacity) return;
  int64_t want = capacity;
  if (!exact) want = std::max<int64_t>(capacity, FCapacity + FCapacity / 2);
  if (want < kMapThreshold) {
    want = roundUp(want, 0x2000);
    void* p = std::realloc(FMemory, static_cast<size_t>(want));
    if (!p && !exact) {
      want = roundUp(capacity, 0x2000);
      p = std::realloc(FMemory, static_cast<size_t>(want));
    }
    if (!p) throw EOutOfMemory(QStringLiteral("Zu wenig Arbeitsspeicher"));
    FMemory = static_cast<uint8_t*>(p);
    FCapacity = want;
    return;
  }
  const int64_t granule = want >= 4 * kHugePage ? kHugePage : 0x1000;
  // An empty stream sized at once is filled by its caller right away (a load). Ordinary pages
  // fault in faster on first touch than huge ones, for which the system clears 2 MiB at a
  // time and a virtual machine often has to get them from its host first; so the block is
  // the spare one or comes without the huge-page advice, and AdviseHugePages follows the fill.
  const bool forFill = exact && FSize == 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt == 2 && !dropSpare()) break;  // the spare block never makes a request fail
    want = roundUp(attempt == 0 ? want : capacity, granule);
    if (FMapped) {
      void* p = ::mremap(FMemory, static_cast<size_t>(FCapacity), static_cast<size_t>(want), MREMAP_MAYMOVE);
      if (p == MAP_FAILED) continue;
      FMemory = static_cast<uint8_t*>(p);
    } else {
      uint8_t* p = forFill ? takeSpare(want) : nullptr;
      if (!p) p = mapBlock(want, !forFill);
      if (!p) continue;
      if (FSize > 0) std::memcpy(p, FMemory, static_cast<size_t>(FSize));  // a small heap block
      std::free(FMemory);
      FMemory = p;
      FMapped = true;
    }
    FCapacity = want;
    return;
  }
  throw EOutOfMemory(QStringLiteral("Zu wenig Arbeitsspeicher"));
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  // Sizing up to an exact size (a load) takes just that; growth by writing is amortised.
  Reserve(newSize, true);
  FSize = newSize;
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::AdviseHugePages() {
#ifdef MADV_HUGEPAGE
  if (FMapped) ::madvise(FMemory, static_cast<size_t>(FCapacity), MADV_HUGEPAGE);
#endif
}

void TMemoryStream::Clear() {
  Release();
  FSize = FPosition = 0;
}

void TMemoryStream::Swap(TMemoryStream& other) noexcept {
  std::swap(FMemory, other.FMemory);
  std::swap(FSize, other.FSize);
  std::swap(FPosition, other.FPosition);
  std::swap(FCapacity, other.FCapacity);
  std::swap(FMapped, other.FMapped);
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = FPosition + count;
  if (end > FCapacity) Reserve(end, false);
  std::memcpy(FMemory + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  if (end > FSize) FSize = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
  }
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

// ---------------------------------------------------------------- TFileStream

namespace {
const QString kFileReadError = QStringLiteral("Kann Datei %s nicht lesen.\r\n(%s.)");
const QString kFileWriteError = QStringLiteral("Kann Datei %s nicht schreiben.\r\n(%s.)");
const QString kEarlyEnd = QStringLiteral("Die Datei endet früher als erwartet");
}  // namespace

TFileStream::TFileStream(const QString& fileName, TMode mode) : FFileName(fileName) {
  const QByteArray n = native(fileName);
  // Without O_NONBLOCK, opening a FIFO would wait for the other end for ever.
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case fmOpenRead: FHandle = ::open(n.constData(), O_RDONLY | flags); break;
    case fmOpenReadWrite: FHandle = ::open(n.constData(), O_RDWR | flags); break;
    case fmCreate: FHandle = ::open(n.constData(), O_WRONLY | O_CREAT | O_TRUNC | flags, 0666); break;
  }
  if (FHandle < 0) {
    const int err = errno;
    if (mode == fmCreate) RaiseCreateError(fileName, err);
    SetLastError(err);
    throw EFOpenError(Format(QStringLiteral("Kann Datei nicht öffnen: %s.\r\n(%s.)"),
                             {fileName, SysErrorMessage(err)}));
  }
  ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  FError = 0;
  while (done < count) {
    const ssize_t r = ::read(FHandle, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) SetLastError(FError = errno);
      break;
    }
    done += r;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  FError = 0;
  while (done < count) {
    const ssize_t r = ::write(FHandle, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) SetLastError(FError = errno);
      break;
    }
    done += r;
  }
  return done;
}

void TFileStream::RaiseReadError() {
  throw EReadError(Format(kFileReadError, {FFileName, FError ? SysErrorMessage(FError) : kEarlyEnd}));
}

void TFileStream::RaiseWriteError() {
  throw EWriteError(Format(kFileWriteError, {FFileName, SysErrorMessage(FError ? FError : EIO)}));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t TFileStream::Size() const {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) {
    SetLastError(FError = errno);
    RaiseWriteError();
  }
}

void TFileStream::Flush() {
  if (::fsync(FHandle) != 0 && errno != EINVAL) {
    SetLastError(FError = errno);
    RaiseWriteError();
  }
}

// ---------------------------------------------------------------- TReplacingFileStream

namespace {

// Scratch files beside a file are named ".name.zqtmp-XXXXXX". The process that writes one
// holds a lock on it for as long as it may need it, so a scratch file nobody holds is left
// over from a save that never finished (the program was killed) and may go.
const QString kScratchMarker = QStringLiteral(".zqtmp-");
// Whether errno means that the file system cannot do what was asked (as opposed to a failure).
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

// Flushes the folder that holds path, so that a rename in it survives a power loss. Best
// effort: a folder that cannot be opened or flushed leaves the rename as the system keeps it.
void syncFolder(const QString& path) {
  QString dir = ExtractFileDir(path);
  if (dir.isEmpty()) dir = QStringLiteral(".");
  const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The copy of the old bytes of a file written in place. Never removed by a clean-up: after a
// kill it may be the only copy of them.
const QString kCopyMarker = QStringLiteral(".zqcopy-");

// The start of the scratch names for path: "." + its name + marker, the name shortened (at a
// character) so that the whole name with its six random characters fits the file system.
QString scratchPrefix(const QString& path, const QString& marker) {
  QString dir = ExtractFileDir(path);
  if (dir.isEmpty()) dir = QStringLiteral(".");
  long most = ::pathconf(native(dir).constData(), _PC_NAME_MAX);
  if (most <= 0) most = 255;
  QString name = ExtractFileName(path);
  while (!name.isEmpty() && native(u'.' + name + marker).size() + 6 > most) {
    name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
  }
  return u'.' + name + marker;
}

QByteArray scratchTemplate(const QString& path, const QString& marker = kScratchMarker) {
  return native(ExtractFilePath(path) + scratchPrefix(path, marker) + QStringLiteral("XXXXXX"));
}

// Copies what is left to read of `in` to `out`; false with errno set on failure.
bool copyContents(int in, int out) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    for (ssize_t done = 0; done < r;) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = EIO;
        return false;
      }
      done += w;
    }
  }
}

// A complete, flushed copy of `from` under a new name made from `templ`; the name, or empty
// with errno set.
QByteArray copyBeside(const QByteArray& from, QByteArray templ, mode_t mode) {
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return {};
  const int out = ::mkstemp(templ.data());
  if (out < 0) {
    const int err = errno;
    ::close(in);
    errno = err;
    return {};
  }
  ::fcntl(out, F_SETFD, FD_CLOEXEC);
  bool ok = copyContents(in, out);
  int err = errno;
  ::close(in);
  ::fchmod(out, mode);
  if (ok && ::fsync(out) != 0) ok = false, err = errno;
  if (::close(out) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    ::unlink(templ.constData());
    errno = err ? err : EIO;
    return {};
  }
  return templ;
}

}  // namespace

void RemoveStrayScratchFiles(const QString& path) {
  QString dir = ExtractFileDir(path);
  if (dir.isEmpty()) dir = QStringLiteral(".");
  const QString prefix = scratchPrefix(path, kScratchMarker);
  // Compared as text: a file name may hold characters that a wildcard pattern would read.
  const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) continue;
    const QByteArray full = QFile::encodeName(dir + u'/' + name);
    const int fd = ::open(full.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(full.constData());
    ::close(fd);
  }
}

TReplacingFileStream::TReplacingFileStream(const QString& target) : FTarget(target) {
  // Replace what a link points to, not the link itself.
  const QFileInfo info(target);
  if (info.isSymLink() && info.exists()) FTarget = info.canonicalFilePath();
  FFileName = FTarget;
  const QByteArray targetName = native(FTarget);
  // A folder, a FIFO or a device under the name is not replaced by a file (nor opened: a
  // device may act on being opened).
  struct stat st {};
  const bool exists = ::stat(targetName.constData(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) RaiseCreateError(target, S_ISDIR(st.st_mode) ? EISDIR : ERROR_NOT_REGULAR_FILE);
  // A file that may not be written (write-protected, a running program) is not replaced
  // either, though the folder would let a new file take its place.
  // (Opened rather than asked with access(), which grants root everything and knows nothing
  // of running programs.)
  const int probe = ::open(targetName.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const int probeErr = errno;
  if (probe >= 0) ::close(probe);
  if (probe < 0 && (probeErr == EACCES || probeErr == EPERM || probeErr == ETXTBSY || probeErr == EROFS))
    RaiseCreateError(target, probeErr);
  RemoveStrayScratchFiles(FTarget);
  if (exists && st.st_nlink > 1) {
    // Further names share the file: it is written in place, once its old bytes are safe.
    FScratch = copyBeside(targetName, scratchTemplate(FTarget, kCopyMarker), st.st_mode & 07777);
    if (FScratch.isEmpty()) RaiseCreateError(target, errno);
    FHandle = ::open(targetName.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0) {
      const int err = errno;
      ::unlink(FScratch.constData());
      RaiseCreateError(target, err);
    }
    FInPlace = true;
    return;
  }
  FScratch = scratchTemplate(FTarget);
  FHandle = ::mkstemp(FScratch.data());
  if (FHandle < 0) RaiseCreateError(target, errno);
  ::fcntl(FHandle, F_SETFD, FD_CLOEXEC);
  ::flock(FHandle, LOCK_EX | LOCK_NB);  // ours until it is renamed or removed
}

TReplacingFileStream::~TReplacingFileStream() {
  if (FCommitted) return;
  if (FInPlace) {
    // The copy stays when the old bytes could not be put back: it is all that is left of them.
    if (RestoreInPlace()) ::unlink(FScratch.constData());
  } else if (FHandle >= 0) {
    ::unlink(FScratch.constData());
  }
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

bool TReplacingFileStream::RestoreInPlace() noexcept {
  const int in = ::open(FScratch.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = FHandle >= 0 ? FHandle : ::open(native(FTarget).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  bool ok = out >= 0 && ::lseek(out, 0, SEEK_SET) == 0 && copyContents(in, out);
  if (ok) {
    const off_t end = ::lseek(out, 0, SEEK_CUR);
    ok = end >= 0 && ::ftruncate(out, end) == 0 && ::fsync(out) == 0;
  }
  ::close(in);
  if (out >= 0 && out != FHandle) ::close(out);
  return ok;
}

namespace {

// A fresh scratch name beside `path`, not yet taken.
QByteArray siblingName(const QString& path) {
  QByteArray templ = scratchTemplate(path);
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) return {};
  ::close(fd);
  ::unlink(templ.constData());
  return templ;
}

// Keeps `from` under a new sibling name of `backup`: a hard link where the file system has
// them, else a copy. Returns the new name, empty on failure (errno set).
QByteArray keepCopy(const QByteArray& from, const QString& backup) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const QByteArray name = siblingName(backup);
    if (name.isEmpty()) return {};
    if (::link(from.constData(), name.constData()) == 0) return name;
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EXDEV && errno != ENOTSUP && errno != EMLINK && errno != ENOSYS) return {};
    // No hard links here: copy the bytes.
    struct stat st {};
    if (::stat(from.constData(), &st) != 0) return {};
    return copyBeside(from, scratchTemplate(backup), st.st_mode & 07777);
  }
  errno = EEXIST;
  return {};
}

}  // namespace

void TReplacingFileStream::Commit(const QString& backupName) {
  if (FInPlace) {
    CommitInPlace(backupName);
    return;
  }
  Flush();
  struct stat st {};
  mode_t mode;
  const QByteArray target = native(FTarget);
  if (::stat(target.constData(), &st) == 0) {
    mode = st.st_mode & 07777;
    // Best effort: only a privileged user can hand the file back to its owner.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
      [[maybe_unused]] int ignored = ::fchown(FHandle, st.st_uid, st.st_gid);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(FHandle, mode);
  auto discard = [&](int err) {
    SetLastError(err);
    ::unlink(FScratch.constData());
    FCommitted = true;
  };
  // While the new file is still held open (and locked): a shortened scratch name of the
  // backup may be the same as ours.
  if (!backupName.isEmpty()) RemoveStrayScratchFiles(backupName);
  if (::close(FHandle) != 0) {
    const int err = errno;
    FHandle = -1;
    discard(err);
    FError = err;
    RaiseWriteError();
  }
  FHandle = -1;
  if (!backupName.isEmpty() && FileExists(FTarget)) {
    // The new file and the old one swap names: the old one, now under the scratch name,
    // becomes the backup. The target is always there, and there is only ever one scratch file.
    if (::renameat2(AT_FDCWD, FScratch.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
      if (::rename(FScratch.constData(), native(backupName).constData()) != 0) {
        const int err = errno;
        // The old file goes back under its name.
        if (::renameat2(AT_FDCWD, FScratch.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0)
          ::unlink(FScratch.constData());
        else
          ::rename(FScratch.constData(), target.constData());
        FCommitted = true;
        SetLastError(err);
        throw EBackupError(EBackupError::bsReplace, err, SysErrorMessage(err));
      }
      syncFolder(FTarget);
      FCommitted = true;
      return;
    }
    if (!unsupported(errno)) {
      const int err = errno;
      discard(err);
      throw EBackupError(EBackupError::bsCreate, err, SysErrorMessage(err));
    }
    // A file system that cannot swap two names: the old file gets a second name first.
    const QByteArray kept = keepCopy(target, backupName);
    if (kept.isEmpty()) {
      const int err = errno;
      discard(err);
      throw EBackupError(EBackupError::bsCreate, err, SysErrorMessage(err));
    }
    if (::rename(kept.constData(), native(backupName).constData()) != 0) {
      const int err = errno;
      ::unlink(kept.constData());
      discard(err);
      throw EBackupError(EBackupError::bsReplace, err, SysErrorMessage(err));
    }
  }
  if (::rename(FScratch.constData(), target.constData()) != 0) {
    const int err = errno;
    discard(err);
    RaiseCreateError(FTarget, err);
  }
  syncFolder(FTarget);
  FCommitted = true;
}

void TReplacingFileStream::CommitInPlace(const QString& backupName) {
  // The new contents may be shorter than the old ones.
  const off_t end = ::lseek(FHandle, 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(FHandle, end) != 0) {
    SetLastError(FError = errno);
    RaiseWriteError();  // the destructor puts the old bytes back
  }
  Flush();
  if (!backupName.isEmpty()) {
    RemoveStrayScratchFiles(backupName);
    if (::rename(FScratch.constData(), native(backupName).constData()) != 0) {
      const int err = errno;
      SetLastError(err);
      throw EBackupError(EBackupError::bsReplace, err, SysErrorMessage(err));  // the old bytes go back
    }
    FCommitted = true;
    syncFolder(backupName);
  } else {
    FCommitted = true;
    ::unlink(FScratch.constData());
  }
  ::close(FHandle);
  FHandle = -1;
}
