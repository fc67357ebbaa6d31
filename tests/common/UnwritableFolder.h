// A folder that takes no new file (no entry, no inode) while the object lives, its files still
// writable: write-protected for an ordinary user, immutable for root, whom permissions do not stop.
#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

class TUnwritableFolder {
public:
  explicit TUnwritableFolder(const QString& Path) : FPath(QFile::encodeName(Path)) {
    if (::geteuid() != 0) {
      FLocked = ::chmod(FPath.constData(), 0555) == 0;
      return;
    }
    FDirFd = ::open(FPath.constData(), O_RDONLY | O_DIRECTORY);
    if (FDirFd < 0 || ::ioctl(FDirFd, FS_IOC_GETFLAGS, &FFlags) != 0) return;
    int locked = FFlags | FS_IMMUTABLE_FL;
    FLocked = ::ioctl(FDirFd, FS_IOC_SETFLAGS, &locked) == 0;
  }
  ~TUnwritableFolder() {
    if (FDirFd >= 0) {
      if (FLocked) ::ioctl(FDirFd, FS_IOC_SETFLAGS, &FFlags);
      ::close(FDirFd);
    } else if (FLocked) {
      ::chmod(FPath.constData(), 0755);
    }
  }
  TUnwritableFolder(const TUnwritableFolder&) = delete;
  TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;
  // False where the file system cannot make the folder unwritable.
  bool Locked() const { return FLocked; }

private:
  QByteArray FPath;
  int FDirFd = -1;
  int FFlags = 0;
  bool FLocked = false;
};
