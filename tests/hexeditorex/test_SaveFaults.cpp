// Saves broken at every moment that matters: the old file must come out byte for byte as it
// was, the document still marked as changed, and no more than one scratch file of ours left,
// which the next save removes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "common/UnwritableFolder.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/IniFiles.h"

namespace {

QStringList Files(const TempDir& dir) {
  QStringList names = QDir(dir.Path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System);
  names.sort();
  return names;
}

QStringList Scratch(const TempDir& dir) { return Files(dir).filter(QStringLiteral(".zqtmp-")); }

// A document loaded from `old.bin` whose bytes are then replaced by `fresh` bytes.
struct TChangedDocument {
  TempDir Dir;
  QByteArray Old = TempDir::Pattern(4 * 61440 + 123, 3);
  QByteArray Fresh = TempDir::Pattern(4 * 61440 + 123, 4);
  QString File = Dir.Write(QStringLiteral("old.bin"), Old);
  TVXHexEditorEx Editor;
  TChangedDocument() {
    Editor.LoadFromFile(File);
    Editor.SelectAll();
    Editor.ReplaceSelection(Fresh.constData(), static_cast<int>(Fresh.size()), QString(), false);
  }
  QByteArray Bytes() const {
    return QByteArray(reinterpret_cast<const char*>(Editor.DataPointer()), Editor.DataSize());
  }
};

}  // namespace

// A write that fails after k bytes, from nothing at all to the last chunk.
TEST(SaveFaults, AWriteThatFailsAfterKBytesLeavesTheOldFile) {
  for (rlim_t k : {rlim_t(0), rlim_t(1), rlim_t(61439), rlim_t(61440), rlim_t(61441), rlim_t(4 * 61440),
                   rlim_t(4 * 61440 + 122)}) {
    SCOPED_TRACE(testing::Message() << "k = " << k);
    TChangedDocument doc;
    bool failed = false;
    WithFileSizeLimit(k, [&] {
      try {
        doc.Editor.Save();
      } catch (const Exception&) {
        failed = true;
      }
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(TempDir::Read(doc.File), doc.Old);
    EXPECT_TRUE(doc.Editor.Modified());
    EXPECT_EQ(doc.Bytes(), doc.Fresh);
    EXPECT_EQ(Files(doc.Dir), QStringList{QStringLiteral("old.bin")}) << "no scratch file, no backup";
  }
}

// The folder takes no new file any more (write-protected, or for root immutable).
TEST(SaveFaults, AFolderThatBecameUnwritableLeavesTheOldFile) {
  TChangedDocument doc;
  bool failed = false;
  {
    TUnwritableFolder locked(doc.Dir.Path(QString()));
    if (!locked.Locked()) GTEST_SKIP() << "this file system cannot make a folder unwritable";
    try {
      doc.Editor.Save();
    } catch (const EFCreateError&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(TempDir::Read(doc.File), doc.Old);
  EXPECT_TRUE(doc.Editor.Modified());
  EXPECT_EQ(Files(doc.Dir), QStringList{QStringLiteral("old.bin")});
}

// A document opened through a symbolic link: the file behind it is replaced, the link stays
// a link; a failed save leaves both as they were.
TEST(SaveFaults, ALinkedTargetStaysALink) {
  TChangedDocument doc;
  const QString link = doc.Dir.Path(QStringLiteral("link.bin"));
  ASSERT_TRUE(QFile::link(doc.File, link));
  TVXHexEditorEx ed;
  ed.LoadFromFile(link);
  ed.SelectAll();
  ed.ReplaceSelection(doc.Fresh.constData(), static_cast<int>(doc.Fresh.size()), QString(), false);
  WithFileSizeLimit(100, [&] { EXPECT_THROW(ed.Save(), Exception); });
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(TempDir::Read(doc.File), doc.Old);
  ed.SetCreateBackup(false);
  ed.Save();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(TempDir::Read(doc.File), doc.Fresh);
  EXPECT_EQ(Files(doc.Dir), (QStringList{QStringLiteral("link.bin"), QStringLiteral("old.bin")}));
}

// Saving under another name onto a file that may not be written (write-protected, or for
// root the running test program) is refused, though the folder would take a new file.
TEST(SaveFaults, AWriteProtectedTargetIsNotReplaced) {
  TChangedDocument doc;
  const QString target = doc.Dir.UnwritableFile();
  if (target.isEmpty()) GTEST_SKIP() << "no file here can be made unwritable";
  const QByteArray before = TempDir::Read(target);
  try {
    doc.Editor.SaveToFile(target, true);
    FAIL() << "replaced a write-protected file";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Kann Datei ") + target + QStringLiteral(" nicht erstellen.")))
        << e.Message().toStdString();
  }
  EXPECT_EQ(TempDir::Read(target), before);
  EXPECT_TRUE(doc.Editor.Modified());
  EXPECT_EQ(doc.Editor.FileName(), doc.File);
  EXPECT_TRUE(Scratch(doc.Dir).isEmpty());
  EXPECT_TRUE(QDir(QFileInfo(target).path()).entryList({QStringLiteral("*.zqtmp-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A backup that is write-protected is still replaced: the save goes on and the backup holds
// the file as it was before this save.
TEST(SaveFaults, AWriteProtectedBackupIsReplaced) {
  TChangedDocument doc;
  const QString backup = doc.Dir.Write(QStringLiteral("old.bin.bak"), "older");
  ASSERT_TRUE(QFile::setPermissions(backup, QFileDevice::ReadOwner));
  doc.Editor.Save();
  EXPECT_EQ(TempDir::Read(doc.File), doc.Fresh);
  EXPECT_EQ(TempDir::Read(backup), doc.Old);
  EXPECT_FALSE(doc.Editor.Modified());
}

// The settings file: a write that fails leaves it as it was, without scratch files.
TEST(SaveFaults, TheSettingsFileSurvivesAFailedWrite) {
  TempDir dir;
  const QByteArray old = "[EDITOR]\nBytesPerRow=16\n";
  const QString path = dir.Write(QStringLiteral("zq.ini"), old);
  TIniFile ini(path);
  for (rlim_t k : {rlim_t(0), rlim_t(10), rlim_t(old.size())}) {
    WithFileSizeLimit(k, [&] { EXPECT_THROW(ini.WriteString("EDITOR", "Key", QString(200, u'x')), Exception); });
    EXPECT_EQ(TempDir::Read(path), old) << "limit " << k;
    EXPECT_EQ(Files(dir), QStringList{QStringLiteral("zq.ini")});
  }
}

// ---------------------------------------------------------------- killed in the middle

// The child's half: saves the document named by ZQ_KILL_SAVE over itself, telling the parent
// through the pipe ZQ_KILL_PIPE before every progress step. Skipped in an ordinary run.
TEST(SaveFaults, ChildSavingUntilKilled) {
  const char* file = std::getenv("ZQ_KILL_SAVE");
  const char* pipe = std::getenv("ZQ_KILL_PIPE");
  if (!file || !pipe) GTEST_SKIP() << "runs only as the child of KilledInTheMiddle";
  const int fd = std::atoi(pipe);
  TVXHexEditorEx ed;
  const QString path = QString::fromLocal8Bit(file);
  ed.LoadFromFile(path);
  const QByteArray fresh = TempDir::Pattern(ed.DataSize(), 99);
  ed.SelectAll();
  ed.ReplaceSelection(fresh.constData(), static_cast<int>(fresh.size()), QString(), false);
  ed.OnLoadSaveProgress = [fd](QObject*, TVXHProgressKind, const QString&, uint8_t, bool&) {
    if (::write(fd, "p", 1) != 1) std::_Exit(3);
    ::usleep(1000);
  };
  ed.Save();
  if (::write(fd, "d", 1) != 1) std::_Exit(3);
  ::pause();  // the parent ends this process
}

namespace {

// Saves `file` over itself in a child process and kills it at a random moment: anywhere from
// before the first byte to after the end.
void SaveUntilKilled(const QString& file, std::mt19937& rng) {
  int readFd = -1;
  const pid_t child = SpawnTestChild("SaveFaults.ChildSavingUntilKilled", {"ZQ_KILL_SAVE=" + QFile::encodeName(file)}, readFd);
  ASSERT_GT(child, 0);
  const int steps = static_cast<int>(rng() % 110);
  int seen = 0;
  char c = 0;
  while (seen < steps && ::read(readFd, &c, 1) == 1 && c == 'p') ++seen;
  ::usleep(rng() % 3000);  // into the writing between two steps, or the final renames
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(readFd);
}

}  // namespace

// A save killed at a random moment: the file is the old one or the new one, whole; at most
// one scratch file of ours is left, and the next save removes it.
TEST(SaveFaults, KilledInTheMiddle) {
  std::mt19937 rng(7);
  int strayRuns = 0;
  for (int run = 0; run < 8; ++run) {
    TempDir dir;
    const QByteArray old = TempDir::Pattern(8 << 20, 5);
    const QString file = dir.Write(QStringLiteral("doc.bin"), old);
    const QByteArray fresh = TempDir::Pattern(static_cast<int>(old.size()), 99);
    ASSERT_NO_FATAL_FAILURE(SaveUntilKilled(file, rng));

    const QByteArray now = TempDir::Read(file);
    EXPECT_TRUE(now == old || now == fresh) << "run " << run << ": the file is neither the old nor the new one";
    const QStringList stray = Scratch(dir);
    EXPECT_LE(stray.size(), 1) << "run " << run << ": " << stray.join(u' ').toStdString();
    if (!stray.isEmpty()) ++strayRuns;
    for (const QString& name : Files(dir))
      EXPECT_TRUE(name == "doc.bin" || name == "doc.bin.bak" || name.contains(".zqtmp-")) << name.toStdString();

    // The next save of the document clears up what the killed one left.
    TVXHexEditorEx ed;
    ed.LoadFromFile(file);
    ed.ChangeByte(0, ed.GetByte(0), static_cast<uint8_t>(ed.GetByte(0) + 1), QString());
    ed.Save();
    EXPECT_TRUE(Scratch(dir).isEmpty()) << "run " << run;
  }
  RecordProperty("runs_with_a_stray_scratch_file", strayRuns);
}

// The settings file's half: rewrites the file named by ZQ_KILL_INI again and again, each time
// whole with one of two texts, until the parent ends the process.
TEST(SaveFaults, ChildWritingSettingsUntilKilled) {
  const char* file = std::getenv("ZQ_KILL_INI");
  const char* pipe = std::getenv("ZQ_KILL_PIPE");
  if (!file || !pipe) GTEST_SKIP() << "runs only as the child of SettingsKilledInTheMiddle";
  TIniFile ini(QString::fromLocal8Bit(file));
  if (::write(std::atoi(pipe), "p", 1) != 1) std::_Exit(3);
  for (int i = 0;; ++i) ini.WriteString("EDITOR", "Key", i % 2 ? QString(1500, u'a') : QString(2000, u'b'));
}

// A settings write killed at a random moment: the file holds one whole text or the other,
// and the next write removes the scratch file that may be left.
TEST(SaveFaults, SettingsKilledInTheMiddle) {
  std::mt19937 rng(11);
  for (int run = 0; run < 6; ++run) {
    TempDir dir;
    const QString file = dir.Write(QStringLiteral("zq.ini"), "[EDITOR]\nKey=start\n");
    int readFd = -1;
    const pid_t child = SpawnTestChild("SaveFaults.ChildWritingSettingsUntilKilled", {"ZQ_KILL_INI=" + QFile::encodeName(file)}, readFd);
    ASSERT_GT(child, 0);
    char c = 0;
    ASSERT_EQ(::read(readFd, &c, 1), 1);
    ::usleep(20000 + rng() % 80000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(readFd);

    const QString value = TIniFile(file).ReadString("EDITOR", "Key", QString());
    EXPECT_TRUE(value == "start" || value == QString(1500, u'a') || value == QString(2000, u'b'))
        << "run " << run << ": a value of " << value.size() << " characters";
    EXPECT_LE(Scratch(dir).size(), 1) << "run " << run;
    TIniFile(file).WriteString("EDITOR", "Key", QStringLiteral("after"));
    EXPECT_TRUE(Scratch(dir).isEmpty()) << "run " << run;
    EXPECT_EQ(TIniFile(file).ReadString("EDITOR", "Key", QString()), QStringLiteral("after"));
  }
}

// ---------------------------------------------------------------- files with several names

namespace {

ino_t Inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// A file with a second name (a hard link) is written in place, so both names see the new
// bytes; the backup is a copy of its own.
TEST(SaveFaults, AFileWithSeveralNamesKeepsThemAll) {
  for (const bool backup : {true, false}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    TempDir dir;
    const QByteArray old = TempDir::Pattern(3 * 61440 + 7, 1);
    const QByteArray fresh = TempDir::Pattern(2 * 61440 + 5, 2);  // shorter: the rest must go
    const QString file = dir.Write(QStringLiteral("a.bin"), old);
    const QString other = dir.Path(QStringLiteral("b.bin"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const ino_t inode = Inode(file);
    TVXHexEditorEx ed;
    ed.SetCreateBackup(backup);
    ed.LoadFromFile(file);
    ed.SelectAll();
    ed.ReplaceSelection(fresh.constData(), static_cast<int>(fresh.size()), QString(), false);
    ed.Save();
    EXPECT_EQ(TempDir::Read(file), fresh);
    EXPECT_EQ(TempDir::Read(other), fresh);
    EXPECT_EQ(Inode(file), inode);
    EXPECT_EQ(Inode(other), inode);
    EXPECT_EQ(QFileInfo(file).permissions(), QFileInfo(other).permissions());
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup), QFileDevice::ReadGroup);
    if (backup) {
      EXPECT_EQ(TempDir::Read(file + ".bak"), old);
      EXPECT_NE(Inode(file + ".bak"), inode);
      EXPECT_EQ(Files(dir), (QStringList{"a.bin", "a.bin.bak", "b.bin"}));
    } else {
      EXPECT_EQ(Files(dir), (QStringList{"a.bin", "b.bin"}));
    }
    EXPECT_FALSE(ed.Modified());
  }
}

// A save that fails half way through the file itself puts the old bytes back.
TEST(SaveFaults, AFailedSaveOfAFileWithSeveralNamesLeavesItAsItWas) {
  for (const bool backup : {true, false}) {
    for (rlim_t k : {rlim_t(0), rlim_t(100), rlim_t(4 * 61440 + 500)}) {
      SCOPED_TRACE(testing::Message() << (backup ? "with backup" : "without backup") << ", k = " << k);
      TempDir dir;
      const QByteArray old = TempDir::Pattern(4 * 61440, 1);
      const QByteArray fresh = TempDir::Pattern(5 * 61440, 2);  // beyond the limit that the old bytes fit in
      const QString file = dir.Write(QStringLiteral("a.bin"), old);
      const QString other = dir.Path(QStringLiteral("b.bin"));
      ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
      TVXHexEditorEx ed;
      ed.SetCreateBackup(backup);
      ed.LoadFromFile(file);
      ed.SelectAll();
      ed.ReplaceSelection(fresh.constData(), static_cast<int>(fresh.size()), QString(), false);
      WithFileSizeLimit(k, [&] { EXPECT_THROW(ed.Save(), Exception); });
      EXPECT_EQ(TempDir::Read(file), old);
      EXPECT_EQ(Inode(other), Inode(file));
      EXPECT_TRUE(ed.Modified());
      EXPECT_EQ(Files(dir), (QStringList{"a.bin", "b.bin"}));
    }
  }
}

// ---------------------------------------------------------------- scratch files at every moment

namespace {

// Every name created, deleted or renamed in a folder while fn runs, as the system reports it.
struct TFolderEvent {
  uint32_t Mask;
  QString Name;
};

template <typename F>
std::vector<TFolderEvent> FolderEvents(const QString& dir, F&& fn) {
  std::vector<TFolderEvent> events;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  if (fd < 0) return events;
  EXPECT_GE(::inotify_add_watch(fd, QFile::encodeName(dir).constData(),
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
            0);
  fn();
  alignas(inotify_event) char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
      events.push_back({e->mask, e->len ? QFile::decodeName(e->name) : QString()});
      off += ssize_t(sizeof(inotify_event)) + e->len;
    }
  }
  ::close(fd);
  return events;
}

// The most scratch files of ours that existed at one moment.
int MostScratchFilesAtOnce(const std::vector<TFolderEvent>& events) {
  int now = 0, most = 0;
  for (const TFolderEvent& e : events) {
    if (!e.Name.contains(QStringLiteral(".zqtmp-"))) continue;
    if (e.Mask & (IN_CREATE | IN_MOVED_TO)) ++now;
    if (e.Mask & (IN_DELETE | IN_MOVED_FROM)) --now;
    most = std::max(most, now);
  }
  return most;
}

}  // namespace

// A kill leaves what is on disk at that moment: at no moment of a save may there be more than
// one scratch file, with or without a backup, with or without an older backup.
TEST(SaveFaults, AtMostOneScratchFileAtAnyMoment) {
  const struct {
    const char* Name;
    bool Backup, OlderBackup, SecondName;
  } cases[] = {
      {"backup", true, false, false},
      {"backup over an older one", true, true, false},
      {"no backup", false, false, false},
      {"second name, backup", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TChangedDocument doc;
    doc.Editor.SetCreateBackup(c.Backup);
    if (c.OlderBackup) doc.Dir.Write(QStringLiteral("old.bin.bak"), "older");
    if (c.SecondName) {
      ASSERT_EQ(::link(QFile::encodeName(doc.File).constData(),
                       QFile::encodeName(doc.Dir.Path(QStringLiteral("second.bin"))).constData()),
                0);
    }
    const auto events = FolderEvents(doc.Dir.Path(QString()), [&] { doc.Editor.Save(); });
    EXPECT_FALSE(events.empty());
    EXPECT_LE(MostScratchFilesAtOnce(events), 1);
    EXPECT_EQ(TempDir::Read(doc.File), doc.Fresh);
    if (c.Backup) {
      EXPECT_EQ(TempDir::Read(doc.File + ".bak"), doc.Old);
    }
    EXPECT_TRUE(Scratch(doc.Dir).isEmpty());
  }
}

// ---------------------------------------------------------------- targets and errors

// A FIFO, a device or a folder under the chosen name is never replaced by a file.
TEST(SaveFaults, TargetsThatAreNoRegularFilesAreRefused) {
  TChangedDocument doc;
  const QString fifo = doc.Dir.Path(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  const QString folder = doc.Dir.Path(QStringLiteral("folder"));
  ASSERT_TRUE(QDir().mkdir(folder));
  struct TCase {
    QString Target;
    QString Reason;
    mode_t Type;
  };
  std::vector<TCase> cases = {{fifo, QStringLiteral("(Keine reguläre Datei.)"), S_IFIFO},
                              {folder, QStringLiteral("(Ist ein Verzeichnis.)"), S_IFDIR}};
  // A device node of our own (a second /dev/null), for a user who may make one.
  const QString device = doc.Dir.Path(QStringLiteral("null"));
  if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    cases.push_back({device, QStringLiteral("(Keine reguläre Datei.)"), S_IFCHR});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target.toStdString());
    try {
      doc.Editor.SaveToFile(c.Target, true);
      ADD_FAILURE() << "saved";
    } catch (const EFCreateError& e) {
      EXPECT_TRUE(e.Message().contains(c.Target) && e.Message().contains(c.Reason)) << e.Message().toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.Target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.Type);
    EXPECT_TRUE(doc.Editor.Modified());
    EXPECT_EQ(doc.Editor.FileName(), doc.File);
  }
  EXPECT_TRUE(Scratch(doc.Dir).isEmpty());
}

// A failed write says which file and why, not just that a stream failed.
TEST(SaveFaults, AWriteErrorNamesTheFileAndTheCause) {
  TChangedDocument doc;
  WithFileSizeLimit(1000, [&] {
    try {
      doc.Editor.Save();
      ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(),
                (QStringLiteral("Kann Datei ") + doc.File + QStringLiteral(" nicht schreiben.\r\n(Die Datei ist zu groß.)"))
                    .toStdString());
    }
  });
  // A full disk, as /dev/full is.
  if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
    TFileStream full(QStringLiteral("/dev/full"), TFileStream::fmCreate);
    try {
      full.WriteBuffer("x", 1);
      ADD_FAILURE() << "written";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message().toStdString(), "Kann Datei /dev/full nicht schreiben.\r\n(Auf dem Gerät ist kein "
                                           "Speicherplatz mehr verfügbar.)");
    }
  }
}

// Names up to the longest the file system takes (255 bytes here), with and without a backup.
TEST(SaveFaults, EveryNameTheFileSystemTakesSaves) {
  const QString umlauts = QString(127, QChar(0xE4)) + u'x';  // 255 bytes in UTF-8
  QStringList names;
  for (int length : {236, 238, 241, 242, 250, 251, 252, 255}) names << QString(length, u'n');
  names << umlauts;
  for (const bool backup : {true, false}) {
    for (const QString& name : names) {
      SCOPED_TRACE(testing::Message() << (backup ? "backup, " : "") << QFile::encodeName(name).size() << " bytes");
      TempDir dir;
      const QString file = dir.Write(name, "old");
      TVXHexEditorEx ed;
      ed.SetCreateBackup(backup);
      ed.LoadFromFile(file);
      ed.ChangeByte(0, 'o', 'n', QString());
      try {
        ed.Save();
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Message().toStdString();
      }
      EXPECT_EQ(TempDir::Read(file), QByteArray("nld"));
      EXPECT_FALSE(ed.Modified());
      // A backup where its name fits; none where it cannot exist.
      const bool fits = QFile::encodeName(name).size() + 4 <= 255;
      EXPECT_EQ(TempDir::Read(file + ".bak"), backup && fits ? QByteArray("old") : QByteArray());
      EXPECT_EQ(Files(dir).size(), backup && fits ? 2 : 1) << Files(dir).join(u' ').toStdString();
    }
  }
}

// A file with a second name is written in place, so a kill in the middle can leave it cut; the
// old bytes are then in a copy beside it that no save removes. Both names stay one file.
TEST(SaveFaults, KilledWhileWritingAFileWithTwoNames) {
  std::mt19937 rng(13);
  for (int run = 0; run < 6; ++run) {
    TempDir dir;
    const QByteArray old = TempDir::Pattern(8 << 20, 5);
    const QString file = dir.Write(QStringLiteral("doc.bin"), old);
    const QString second = dir.Path(QStringLiteral("second.bin"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
    const QByteArray fresh = TempDir::Pattern(static_cast<int>(old.size()), 99);
    ASSERT_NO_FATAL_FAILURE(SaveUntilKilled(file, rng));

    EXPECT_EQ(Inode(file), Inode(second)) << "run " << run;
    const QByteArray now = TempDir::Read(file);
    const QStringList copies = Files(dir).filter(QStringLiteral(".zqcopy-"));
    EXPECT_LE(copies.size(), 1) << "run " << run;
    const bool whole = now == old || now == fresh;
    const bool kept = !copies.isEmpty() && TempDir::Read(dir.Path(copies.first())) == old;
    EXPECT_TRUE(whole || kept) << "run " << run << ": the file is cut and the old bytes are nowhere";
    EXPECT_LE(Scratch(dir).size(), 1) << "run " << run;
    const QByteArray backup = TempDir::Read(file + ".bak");
    EXPECT_TRUE(backup.isEmpty() || backup == old) << "run " << run;
  }
}

// ---------------------------------------------------------------- the folder after the rename

// The child's half: saves the document named by ZQ_SAVE_ONCE over itself once.
TEST(SaveFaults, ChildSavingOnce) {
  const char* file = std::getenv("ZQ_SAVE_ONCE");
  if (!file) GTEST_SKIP() << "runs only as the child of TheFolderIsFlushedAfterTheRename";
  TVXHexEditorEx ed;
  ed.LoadFromFile(QString::fromLocal8Bit(file));
  ed.ChangeByte(0, ed.GetByte(0), static_cast<uint8_t>(ed.GetByte(0) + 1), QString());
  ed.Save();
}

// A rename is durable only once its folder is flushed: after the last rename of a save the
// folder is flushed. Watched with strace, where there is one and it may trace.
TEST(SaveFaults, TheFolderIsFlushedAfterTheRename) {
  const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
  if (strace.isEmpty()) GTEST_SKIP() << "no strace here";
  for (const bool backup : {true, false}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    TempDir dir;
    const QString file = dir.Write(QStringLiteral("doc.bin"), "abc");
    if (backup) dir.Write(QStringLiteral("doc.bin.bak"), "older");
    const QString log = QDir::tempPath() + QStringLiteral("/zq-strace-") + QString::number(::getpid()) + u'-' +
                        QString::number(int(backup));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZQ_SAVE_ONCE"), file);
    child.setProcessEnvironment(env);
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-e"),
                         QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"), QStringLiteral("-o"), log,
                         QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=SaveFaults.ChildSavingOnce")});
    ASSERT_TRUE(child.waitForFinished(60000));
    QFile f(log);
    const bool traced = child.exitCode() == 0 && f.open(QIODevice::ReadOnly);
    const QStringList lines = traced ? QString::fromUtf8(f.readAll()).split(u'\n') : QStringList();
    f.close();
    QFile::remove(log);
    if (!traced || lines.filter(QStringLiteral("rename")).isEmpty()) GTEST_SKIP() << "strace may not trace here";
    ASSERT_EQ(TempDir::Read(file), QByteArray("bbc"));
    qsizetype lastRename = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines[i].contains(QStringLiteral("rename")) && lines[i].contains(QStringLiteral("doc.bin"))) lastRename = i;
    ASSERT_GE(lastRename, 0);
    const QString folderSync = QStringLiteral("<") + QFileInfo(dir.Path(QString())).canonicalFilePath() + QStringLiteral(">) = 0");
    bool flushed = false;
    for (qsizetype i = lastRename + 1; i < lines.size(); ++i)
      if (lines[i].contains(QStringLiteral("fsync(")) && lines[i].contains(folderSync)) flushed = true;
    EXPECT_TRUE(flushed) << lines.mid(lastRename).join(u'\n').toStdString();
  }
}
