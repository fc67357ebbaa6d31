// Streams: the byte sources and sinks used for loading, saving and the undo storage.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/SysUtils.h"

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  // Read/Write move as many bytes as possible and return that count.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() const = 0;
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  // Exact counts or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

protected:
  // The errors of ReadBuffer and WriteBuffer; a file stream names the file and the cause.
  [[noreturn]] virtual void RaiseReadError();
  [[noreturn]] virtual void RaiseWriteError();
};

// A growable contiguous block. Growth does not zero-fill: callers write what they size.
// Large blocks are mappings of their own, which the kernel can move when they grow, so
// growing a document of hundreds of megabytes never copies it. The largest block given back
// is kept, its pages marked free for the system, for the next stream sized at once.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() const override { return FSize; }
  // Raises EOutOfMemory when the block cannot be had; the old contents stay. An empty stream
  // sized here is taken to be filled at once: its block comes in ordinary pages.
  void SetSize(int64_t newSize) override;
  // Once such a block is filled: the system may gather it into huge pages in the background.
  void AdviseHugePages();
  // Empties the stream and gives its memory back. Virtual, so a descendant that keeps
  // state beside the bytes resets it with them, whoever empties it.
  virtual void Clear();
  void Swap(TMemoryStream& other) noexcept;
  // Room for at least `capacity` bytes with amortised growth; raises EOutOfMemory.
  void Reserve(int64_t capacity) { Reserve(capacity, false); }
  // Sets the size with amortised growth, for callers that grow step by step.
  void Grow(int64_t newSize) {
    Reserve(newSize, false);
    FSize = newSize;
  }

  uint8_t* Memory() const { return FMemory; }
  int64_t Capacity() const { return FCapacity; }

private:
  void Reserve(int64_t capacity, bool exact);
  void Release() noexcept;
  uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
  int64_t FCapacity = 0;
  bool FMapped = false;  // FMemory is a mapping of its own rather than a heap block
};

// File handle stream. Modes: open an existing file for reading (other programs may
// still read and write it), or create/truncate a file for writing. Opening never waits on a
// FIFO or a device. Errors name the file and the system's reason:
// "Kann Datei %s nicht lesen.\r\n(%s.)", "Kann Datei %s nicht schreiben.\r\n(%s.)".
class TFileStream : public TStream {
public:
  enum TMode { fmOpenRead, fmOpenReadWrite, fmCreate };
  TFileStream(const QString& fileName, TMode mode);  // EFOpenError / EFCreateError
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() const override;
  void SetSize(int64_t newSize) override;
  const QString& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }
  // Flushes written data to the disk; raises EWriteError on failure.
  void Flush();

protected:
  TFileStream() = default;
  [[noreturn]] void RaiseReadError() override;
  [[noreturn]] void RaiseWriteError() override;
  QString FFileName;
  int FHandle = -1;
  int FError = 0;  // errno of the last failed read or write, 0 for an early end
};

// A backup could not be made: the old file could not be kept under the backup name
// (Stage bsCreate), or an old backup could not be replaced (bsReplace).
class EBackupError : public EStreamError {
public:
  enum TStage { bsCreate, bsReplace };
  EBackupError(TStage stage, int error, const QString& message)
      : EStreamError(message), Stage(stage), Error(error) {}
  TStage Stage;
  int Error;
};

// Removes the scratch files beside `path` that an unfinished save left behind (the program
// was killed in the middle); those another save is still writing stay.
void RemoveStrayScratchFiles(const QString& path);

// Writes a new file beside its target and replaces the target only on Commit(),
// so a failed or abandoned save leaves the old file byte for byte as it was. At no moment
// is there more than one scratch file of the save beside the target.
//
// A target that has further names (hard links) is written in place instead, so that every
// name sees the new contents: its old bytes are first copied beside it (".name.zqcopy-XXXXXX"),
// and a save that fails or is abandoned puts them back. That copy becomes the backup, or goes
// once the save is complete; only a save killed in the middle leaves it, never removed.
//
// Refuses a target that is not a regular file (a folder, a FIFO, a device), or that may not
// be written, with EFCreateError.
class TReplacingFileStream : public TFileStream {
public:
  explicit TReplacingFileStream(const QString& target);  // EFCreateError
  ~TReplacingFileStream() override;                       // discards unless committed
  // Flush, give the new file the target's permissions, rename it over the target, flush the
  // folder. With a backup name the old target is kept under that name, replacing an older
  // backup only once the new one exists; every failure leaves target and old backup as they
  // were.
  void Commit(const QString& backupName = QString());
  const QString& TargetName() const { return FTarget; }
private:
  void CommitInPlace(const QString& backupName);
  bool RestoreInPlace() noexcept;
  QString FTarget;
  QByteArray FScratch;  // the new file; writing in place, the copy of the old bytes
  bool FInPlace = false;
  bool FCommitted = false;
};
