// Watching a document's file for changes that other programs make to it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

// What a path names on disk: enough to tell a changed or replaced file from the one we know.
// The status change time is left out on purpose: a new link or new permissions are no change.
struct TFileStamp {
  bool Exists = false;  // a regular file
  int64_t Size = 0;
  int64_t ModifiedNs = 0;
  uint64_t Device = 0;
  uint64_t Inode = 0;

  static TFileStamp Of(const QString& Path);
  bool operator==(const TFileStamp&) const = default;
};

// Watches one file. The system's notifications about the file and about its folder (a file
// replaced by a rename, or deleted and created again, shows only there) are gathered until
// the file has been quiet for a moment, then the file is looked at, and OnChanged runs once
// when it is no longer what it was when last watched or reported.
class TFileWatch : public QObject {
  Q_OBJECT
public:
  explicit TFileWatch(QObject* parent = nullptr);
  ~TFileWatch() override;

  // Watches Path from now on; what is on disk now is its known state. Empty: watches nothing.
  void Watch(const QString& Path);
  // Watches Path with Loaded as its known state: the file as it was before a load read it.
  // When it is no longer that (another program changed it while it was read), the change is
  // reported as any other.
  void Watch(const QString& Path, const TFileStamp& Loaded);
  // The absolute path watched, or empty.
  const QString& Path() const { return FPath; }
  bool Watching() const { return !FPath.isEmpty(); }
  // The file is no longer what it was when Watch was last called (at a load or a save).
  bool ChangedSinceWatched() const;

  // The program's own writes: what happens to the file meanwhile is not reported. The
  // holder calls Watch afterwards when it has written the file.
  void Hold();
  void Release();

  // Quiet time before the file is looked at, and the longest a stream of changes is gathered.
  void SetDelays(int QuietMs, int MostMs);

  // Runs once per change. Changes while it runs (the user is still answering) are not
  // reported again: what the file is when it returns counts as reported. Only a file that is
  // gone by then is reported once more, and a change after a Watch while it ran (a reload)
  // is reported as any other.
  std::function<void()> OnChanged;

  // A notification of the system watcher; other paths than the file and its folder are ignored.
  void Notified(const QString& Path);

private:
  void Check();
  void Unregister();

  QString FPath;
  QString FFolder;
  TFileStamp FKnown;     // at the last load or save
  TFileStamp FReported;  // what the user last heard about (or FKnown)
  QTimer FTimer;
  QElapsedTimer FGathering;  // since the first notification not yet looked at
  int FQuietMs = 300;
  int FMostMs = 3000;
  int FHold = 0;
  bool FBusy = false;
  bool FPending = false;
  bool FAnswered = false;  // a question about a change has been answered
  unsigned FWatches = 0;   // calls of Watch, to tell whether OnChanged set a new known state
};
