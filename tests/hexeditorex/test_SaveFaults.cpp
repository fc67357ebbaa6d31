// Saves broken at every moment that matters: the old file must come out byte for byte as it
// was, the document still marked as changed, and no more than one scratch file of ours left,
// which the next save removes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/ChildProcess.h"
#include "common/TempDir.h"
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
  const QByteArray folder = QFile::encodeName(doc.Dir.Path(QString()));
  int dirFd = -1;
  int flags = 0;
  if (::geteuid() == 0) {
    dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    if (::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) != 0) {
      ::close(dirFd);
      GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
    }
    int locked = flags | FS_IMMUTABLE_FL;
    if (::ioctl(dirFd, FS_IOC_SETFLAGS, &locked) != 0) {
      ::close(dirFd);
      GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
    }
  } else {
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
  }
  bool failed = false;
  try {
    doc.Editor.Save();
  } catch (const EFCreateError&) {
    failed = true;
  }
  if (dirFd >= 0) {
    ::ioctl(dirFd, FS_IOC_SETFLAGS, &flags);
    ::close(dirFd);
  } else {
    ::chmod(folder.constData(), 0755);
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
    int readFd = -1;
    const pid_t child = SpawnTestChild("SaveFaults.ChildSavingUntilKilled", {"ZQ_KILL_SAVE=" + QFile::encodeName(file)}, readFd);
    ASSERT_GT(child, 0);
    // Kill after a random number of steps: anywhere from before the first byte to after the end.
    const int steps = static_cast<int>(rng() % 110);
    int seen = 0;
    char c = 0;
    while (seen < steps && ::read(readFd, &c, 1) == 1 && c == 'p') ++seen;
    ::usleep(rng() % 3000);  // into the writing between two steps, or the final renames
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(readFd);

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
