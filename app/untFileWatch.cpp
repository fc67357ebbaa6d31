#include "app/untFileWatch.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QPointer>

#include <algorithm>

#include <sys/stat.h>

TFileStamp TFileStamp::Of(const QString& Path) {
  TFileStamp s;
  struct stat st {};
  if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
  s.Exists = true;
  s.Size = st.st_size;
  s.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  return s;
}

namespace {

// One system watcher for every window: each costs the system a notification queue, and
// their number per user is limited. Paths are counted, since windows may share a folder
// or a file.
class TWatchHub : public QObject {
public:
  explicit TWatchHub(QObject* parent) : QObject(parent) {
    auto dispatch = [this](const QString& path) {
      const QList<TFileWatch*> listeners = Listeners;
      for (TFileWatch* w : listeners)
        if (Listeners.contains(w)) w->Notified(path);
    };
    connect(&Watcher, &QFileSystemWatcher::fileChanged, this, dispatch);
    connect(&Watcher, &QFileSystemWatcher::directoryChanged, this, dispatch);
  }

  void Add(const QString& path) {
    if (Uses[path]++ == 0) Refresh(path);
  }
  void Remove(const QString& path) {
    auto it = Uses.find(path);
    if (it == Uses.end()) return;
    if (--it.value() > 0) return;
    Uses.erase(it);
    Inodes.remove(path);
    Watcher.removePath(path);
  }
  // The system watches what a path named when it was added: after a replacement, or once a
  // deleted file is back, the path has to be added again.
  void Refresh(const QString& path) {
    if (!Uses.contains(path)) return;
    const QFileInfo info(path);
    const bool watched = Watcher.files().contains(path) || Watcher.directories().contains(path);
    if (info.isDir()) {
      if (!watched) Watcher.addPath(path);
      return;
    }
    const TFileStamp now = TFileStamp::Of(path);
    if (!now.Exists) {
      if (watched) Watcher.removePath(path);
      Inodes.remove(path);
      return;
    }
    if (watched && Inodes.value(path) == now.Inode) return;
    if (watched) Watcher.removePath(path);
    Watcher.addPath(path);
    Inodes.insert(path, now.Inode);
  }

  QList<TFileWatch*> Listeners;

private:
  QFileSystemWatcher Watcher;
  QHash<QString, int> Uses;
  QHash<QString, uint64_t> Inodes;
};

TWatchHub* Hub(bool create = true) {
  static QPointer<TWatchHub> hub;
  if (!hub && create && QCoreApplication::instance()) hub = new TWatchHub(QCoreApplication::instance());
  return hub;
}

}  // namespace

TFileWatch::TFileWatch(QObject* parent) : QObject(parent) {
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, [this] { Check(); });
}

TFileWatch::~TFileWatch() { Unregister(); }

void TFileWatch::Unregister() {
  TWatchHub* hub = Hub(false);
  if (!hub || FPath.isEmpty()) return;
  hub->Listeners.removeAll(this);
  hub->Remove(FPath);
  hub->Remove(FFolder);
}

void TFileWatch::Watch(const QString& Path) { Watch(Path, TFileStamp::Of(Path)); }

void TFileWatch::Watch(const QString& Path, const TFileStamp& Loaded) {
  ++FWatches;
  const QString path = Path.isEmpty() ? QString() : QFileInfo(Path).absoluteFilePath();
  if (path != FPath) {
    Unregister();
    FPath = path;
    FFolder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    if (TWatchHub* hub = path.isEmpty() ? nullptr : Hub()) {
      hub->Listeners << this;
      hub->Add(FFolder);
      hub->Add(FPath);
    }
  } else if (TWatchHub* hub = path.isEmpty() ? nullptr : Hub()) {
    hub->Refresh(FPath);  // a save replaced the file
    hub->Refresh(FFolder);
  }
  FKnown = FPath.isEmpty() ? TFileStamp() : Loaded;
  FReported = FKnown;
  FPending = false;
  FAnswered = false;
  if (!FPath.isEmpty() && !(TFileStamp::Of(FPath) == FKnown)) Notified(FPath);
}

bool TFileWatch::ChangedSinceWatched() const { return Watching() && !(TFileStamp::Of(FPath) == FKnown); }

void TFileWatch::Hold() { ++FHold; }

void TFileWatch::Release() {
  if (FHold > 0) --FHold;
  if (FHold == 0 && FPending && !FTimer.isActive()) {
    FPending = false;
    FGathering.start();
    FTimer.start(0);
  }
}

void TFileWatch::SetDelays(int QuietMs, int MostMs) {
  FQuietMs = std::max(0, QuietMs);
  FMostMs = std::max(FQuietMs, MostMs);
}

void TFileWatch::Notified(const QString& Path) {
  if (FPath.isEmpty() || (Path != FPath && Path != FFolder)) return;
  // A stream of notifications (a file being downloaded) is gathered until it pauses, but
  // the first change is not kept from the user for ever. Once the user has answered, the
  // next question waits until the other program has stopped writing.
  if (!FTimer.isActive()) FGathering.start();
  const qint64 left = FAnswered ? FQuietMs : FMostMs - FGathering.elapsed();
  FTimer.start(static_cast<int>(std::clamp<qint64>(left, 0, FQuietMs)));
}

void TFileWatch::Check() {
  if (FPath.isEmpty()) return;
  if (TWatchHub* hub = Hub()) {
    hub->Refresh(FPath);
    hub->Refresh(FFolder);
  }
  if (FBusy || FHold > 0) {
    FPending = true;
    return;
  }
  // While a dialog is open (another window's question, a progress dialog) the question
  // waits: it must not come between a running operation and its document.
  if (QApplication::activeModalWidget()) {
    FGathering.start();
    FTimer.start(FQuietMs);
    return;
  }
  const TFileStamp seen = TFileStamp::Of(FPath);
  if (seen == FReported) return;
  const unsigned watches = FWatches;
  FBusy = true;
  QPointer<TFileWatch> self(this);
  try {
    if (OnChanged) OnChanged();
  } catch (...) {
    if (self) FBusy = false;
    throw;
  }
  if (!self) return;  // the handler closed the window
  FBusy = false;
  FPending = false;
  FAnswered = true;
  if (FPath.isEmpty()) return;
  const TFileStamp now = TFileStamp::Of(FPath);
  if (watches != FWatches) {
    // The handler loaded or saved the file: a change since then is a new one.
    if (!(now == FReported)) Notified(FPath);
  } else if (seen.Exists && !now.Exists) {
    // Deleted while the user was answering: whatever the answer was, that is told.
    FGathering.start();
    FTimer.start(0);
  } else {
    FReported = now;
  }
}
