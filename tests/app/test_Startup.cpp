// Program start: the list-file hand-over and the opening of the handed-over files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <memory>

#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "common/ChildProcess.h"
#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "shellext/ShellFixture.h"

#include <sys/stat.h>

namespace {

// Runs the deletions queued with deleteLater at once, so windows that were closed or reset are
// really gone before the next assertion or test looks at them.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Titles of the editor windows in the order EditorWindows returns them; the tests compare these to
// file paths because a loaded window's title equals its file name.
QStringList Captions(const TfrmMain& frm) {
  QStringList r;
  for (TfrmDavAru* w : frm.EditorWindows()) r << w->windowTitle();
  return r;
}

// SetUp starts each test from default settings and an empty command line, so StartedFromShell and
// StartupFiles hold nothing left over; TearDown destroys the main window before flushing deferred
// deletes, then clears the command line state again so no handed-over list reaches the next test.
class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetDefaultSettings();
    ProcessCommandLine({});
  }
  void TearDown() override {
    Main.reset();
    FlushDeletes();
    ProcessCommandLine({});
  }

  // Each path goes out in the local file name encoding with the line end after it, the last line
  // included; CRLF is the default and a test can pass "\n" instead.
  QString WriteList(const QStringList& lines, const QByteArray& eol = "\r\n") {
    QByteArray text;
    for (const QString& l : lines) text += QFile::encodeName(l) + eol;
    return Dir.Write(QStringLiteral("list.txt"), text);
  }

  // The settings file lies in the temporary folder, so no test reads or writes the user's own
  // settings; the handed-over files are opened when this window is shown.
  TfrmMain& ShowMain() {
    Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("zq.ini")));
    Main->resize(800, 600);
    Main->show();
    return *Main;
  }

  TempDir Dir;
  ScriptedPrompts Prompts;
  std::unique_ptr<TfrmMain> Main;
};

// CR, LF and CRLF each end one line, and a line end at the very end adds no empty line. So
// "a\r\rb" gives a, "", b because the two CRs are separate ends, while "\n" alone still gives one
// empty line.
TEST(ListFileLines, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* text;
    QStringList lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\ra", {"", "", "a"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitListFileLines(QString::fromLatin1(c.text)), c.lines) << '"' << c.text << '"';
}

// The comparison ignores letter case and the sort is stable, so "/d/b" and "/D/B" compare equal
// and keep their list order, and the empty entry sorts first.
TEST(ListFileSort, IgnoresLetterCase) {
  QStringList l{"/d/b", "/d/C", "/d/a", "/D/B", "", "/d/A"};
  SortStartupList(l);
  // Equal names keep their order from the list.
  EXPECT_EQ(l, (QStringList{"", "/d/a", "/d/A", "/d/b", "/D/B", "/d/C"}));
}

// Sorted without regard to case, the twelve names run Alpha, bravo, …, juliett, Kilo, lima, so
// Kilo and lima are the two that stay closed.
TEST_F(StartupTest, TwelveFilesOpenTheFirstTenInCaseInsensitiveOrder) {
  const QStringList names{"hotel", "Alpha", "lima", "bravo", "India", "Charlie",
                          "foxtrot", "delta", "Kilo", "Echo", "juliett", "Golf"};
  QStringList paths;
  for (int i = 0; i < names.size(); ++i)
    paths << Dir.Write(names[i] + QStringLiteral(".bin"), TempDir::Pattern(10 + i, i));
  const QString list = WriteList(paths);

  // The hand-over is exactly two arguments, the list path and "0"; the next test shows that every
  // other shape is ignored.
  ProcessCommandLine({list, QStringLiteral("0")});
  EXPECT_TRUE(StartedFromShell);
  // The list is deleted by ProcessCommandLine itself, before any window exists.
  EXPECT_FALSE(QFile::exists(list)) << "the program owns the list file and deletes it";
  // All twelve entries are kept here; the limit of ten applies only when the window opens them.
  ASSERT_EQ(StartupFiles.size(), 12);

  TfrmMain& frm = ShowMain();
  QStringList expected;
  for (const char* n : {"Alpha", "bravo", "Charlie", "delta", "Echo", "foxtrot", "Golf", "hotel", "India",
                        "juliett"})
    expected << Dir.Path(QString::fromLatin1(n) + QStringLiteral(".bin"));
  EXPECT_EQ(Captions(frm), expected);
  EXPECT_EQ(frm.WindowCount, 10);
  for (TfrmDavAru* w : frm.EditorWindows()) {
    EXPECT_EQ(w->davaruMain->FileName(), w->windowTitle());
    EXPECT_EQ(w->davaruMain->DataSize(), static_cast<int>(QFileInfo(w->windowTitle()).size()));
    EXPECT_TRUE(w->isVisible());
  }
  // Leaving the last two files out raises no prompt.
  EXPECT_TRUE(Prompts.Log.isEmpty()) << Prompts.Log.join(u'\n').toStdString();
}

// The thirteen lines sort as "", f0, f1, f2, f3.bin, f3dir, f3gone, f4 … f9. The first ten of them
// reach f6, and three of those ten are the empty line, the folder and the missing file, which open
// nothing. That leaves f0–f3 and f4–f6: seven windows.
TEST_F(StartupTest, SkippedEntriesCountTowardsTen) {
  QStringList paths;
  for (int i = 0; i < 10; ++i)
    paths << Dir.Write(QStringLiteral("f%1.bin").arg(i), TempDir::Pattern(8, i));
  // The folder is named so that it sorts between f3.bin and f4.bin.
  QDir(Dir.Path({})).mkdir(QStringLiteral("f3dir"));
  // Sorted: "", f0, f1, f2, f3.bin, f3dir (a folder), f3gone (missing), f4 ... f9.
  const QString list = WriteList(paths + QStringList{QString(), Dir.Path(QStringLiteral("f3gone.bin")),
                                                     Dir.Path(QStringLiteral("f3dir"))},
                                 "\n");
  ProcessCommandLine({list, QStringLiteral("0")});
  TfrmMain& frm = ShowMain();

  EXPECT_EQ(Captions(frm), paths.mid(0, 4) + paths.mid(4, 3));
  // Skipped entries neither open a window nor raise the count, and they are passed over without a
  // message.
  EXPECT_EQ(frm.WindowCount, 7);
  EXPECT_TRUE(Prompts.Log.isEmpty()) << Prompts.Log.join(u'\n').toStdString();
}

// A single path, a list without a flag, and a flag of "1", "00" or " 0" are all ignored, and so is
// a third argument. None of them set StartedFromShell or delete the list.
TEST_F(StartupTest, OtherCommandLinesOpenNothing) {
  const QString file = Dir.Write(QStringLiteral("a.bin"), "abc");
  const QString list = WriteList({file});
  const QStringList cases[] = {
      {},
      {file},
      {list},
      {list, QStringLiteral("1")},
      {list, QStringLiteral("00")},
      {list, QStringLiteral(" 0")},
      {list, QStringLiteral("0"), QStringLiteral("0")},
  };
  for (const QStringList& args : cases) {
    ProcessCommandLine(args);
    EXPECT_FALSE(StartedFromShell) << args.join(u' ').toStdString();
    EXPECT_TRUE(StartupFiles.isEmpty());
    EXPECT_TRUE(QFile::exists(list)) << "a list not handed over is left alone";
  }
  TfrmMain& frm = ShowMain();
  EXPECT_TRUE(frm.EditorWindows().isEmpty());
  EXPECT_EQ(frm.WindowCount, 0);
  EXPECT_TRUE(Prompts.Log.isEmpty());
}

// One path does not exist and the other is the temporary folder itself, not a file. Both still
// count as a hand-over, and each raises the message once.
TEST_F(StartupTest, MissingListFileIsReportedAndNothingOpens) {
  for (const QString& missing : {Dir.Path(QStringLiteral("nolist.txt")), Dir.Path({})}) {
    // The log is cleared for each case so that each one is expected to produce exactly one
    // message.
    Prompts.Log.clear();
    ProcessCommandLine({missing, QStringLiteral("0")});
    EXPECT_TRUE(StartedFromShell);
    EXPECT_TRUE(StartupFiles.isEmpty());
    EXPECT_EQ(Prompts.Log, QStringList{QStringLiteral("message: Fehler beim Öffnen der markierten Dateien ...")});
  }
  TfrmMain& frm = ShowMain();
  EXPECT_TRUE(frm.EditorWindows().isEmpty());
}

// The check menu item is set from the setting when the window is built. The setting is then
// changed before show(), and the view follows the new value, which shows that the files are loaded
// at show time.
TEST_F(StartupTest, ViewModeFollowsTheOpenReadOnlySetting) {
  const QString file = Dir.Write(QStringLiteral("a.bin"), "abc");
  for (bool readOnly : {true, false}) {
    // Each round writes a new list because the hand-over deleted the previous one.
    ProcessCommandLine({WriteList({file}), QStringLiteral("0")});
    Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("zq.ini")));
    EXPECT_EQ(Main->miReadOnly->isChecked(), !DavAruOptions.OpenReadOnly);
    DavAruOptions.OpenReadOnly = readOnly;
    Main->show();
    ASSERT_EQ(Main->EditorWindows().size(), 1);
    EXPECT_EQ(Main->EditorWindows().first()->davaruMain->ReadOnlyView(), readOnly);
    Main.reset();
    FlushDeletes();
  }
}

// In sorted order the list is a.bin, b-huge.bin, c.bin. The huge file's load fails with one error
// naming it, and a and c still open.
TEST_F(StartupTest, AFileThatCannotBeLoadedIsReportedAndTheOthersStillOpen) {
  const QString a = Dir.Write(QStringLiteral("a.bin"), "abc");
  const QString c = Dir.Write(QStringLiteral("c.bin"), "cde");
  // Larger than any document may be: the load fails before memory is taken.
  const QString big = Dir.Path(QStringLiteral("b-huge.bin"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1 << 31 is 2 147 483 648 bytes, one more than the largest 32-bit signed int.
    ASSERT_TRUE(f.resize(qint64(1) << 31));
  }
  ProcessCommandLine({WriteList({c, big, a}), QStringLiteral("0")});
  TfrmMain& frm = ShowMain();
  // Flushing lets the failed window's deferred deletion run; without it, subWindowList would still
  // count three.
  FlushDeletes();

  EXPECT_EQ(Captions(frm), (QStringList{a, c}));
  EXPECT_EQ(frm.MDIClient()->subWindowList().size(), 2) << "the failed window is gone";
  // The count still includes the failed window: three windows were created, even though only two
  // remain.
  EXPECT_EQ(frm.WindowCount, 3);
  ASSERT_EQ(Prompts.Errors().size(), 1);
  EXPECT_TRUE(Prompts.Errors().first().contains(big)) << Prompts.Errors().first().toStdString();
  EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// BytesPerRow=0 is refused with a single error, not one per file. BytesPerColumn=4, which comes
// before it, is applied to all three windows, and the row width stays at 16.
TEST_F(StartupTest, ARefusedSettingIsReportedOnceAndEveryFileStillLoads) {
  const QString a = Dir.Write(QStringLiteral("a.bin"), "abc");
  const QString b = Dir.Write(QStringLiteral("b.bin"), "bcde");
  const QString c = Dir.Write(QStringLiteral("c.bin"), "cdefg");
  Dir.Write(QStringLiteral("zq.ini"), "[EDITOR]\r\nBytesPerColumn=4\r\nBytesPerRow=0\r\n");
  ProcessCommandLine({WriteList({c, a, b}), QStringLiteral("0")});
  TfrmMain& frm = ShowMain();
  FlushDeletes();

  EXPECT_EQ(Prompts.Errors(), QStringList{QStringLiteral("error: Ungültige Anzahl Bytes per Zeile")});
  EXPECT_EQ(Captions(frm), (QStringList{a, b, c}));
  for (TfrmDavAru* w : frm.EditorWindows()) {
    const TVXHexEditorEx& ed = *w->davaruMain;
    EXPECT_EQ(ed.FileName(), w->windowTitle());
    EXPECT_TRUE(ed.HasFileName());
    EXPECT_EQ(ed.DataSize(), TempDir::Read(ed.FileName()).size());
    EXPECT_EQ(ed.BytesPerColumn(), 4) << "the steps before the refused one are applied";
    EXPECT_EQ(ed.BytesPerRow(), 16);
  }
}

// A FIFO in place of the settings file or of the registry store: the program starts all the
// same with what it would have without the file, tells the user once, and ends without
// touching it. A watchdog ends a wait on the FIFO, so that a regression fails here, not hangs.
TEST_F(StartupTest, AFifoInPlaceOfTheSettingsFileOrTheRegistryStoreDoesNotHoldUpTheStart) {
  // XDG_CONFIG_HOME moves the registry store into the temporary folder, which the assertion below
  // confirms before any FIFO is made there.
  TScopedEnv config("XDG_CONFIG_HOME", Dir.Path(QStringLiteral("config")));
  const QString ini = Dir.Path(QStringLiteral("zq.ini"));
  const QString store = TRegistry::StoreFileName();
  ASSERT_TRUE(store.startsWith(Dir.Path(QStringLiteral("config"))));
  // The store's parent folder must exist for mkfifo to create the FIFO in it.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(store).path()));
  const struct {
    QString fifo;
    QString message;
  } cases[] = {
      {ini, QStringLiteral("Die Einstellungsdatei ") + ini +
                QStringLiteral(" ist keine reguläre Datei. Es gelten die Vorgaben; beim Beenden wird nichts gespeichert.")},
      {store, QStringLiteral("Die Registrierungsdatei ") + store +
                  QStringLiteral(" ist keine reguläre Datei. Der Programmordner wird nicht für die "
                                 "Shell-Erweiterung eingetragen.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo.toStdString());
    // Both paths are removed first so that in each case exactly one of them is a FIFO.
    QFile::remove(ini);
    QFile::remove(store);
    ASSERT_EQ(::mkfifo(QFile::encodeName(c.fifo).constData(), 0600), 0);
    Prompts.Log.clear();
    // A value other than the default is set beforehand; reading back 16 shows that the defaults
    // were applied rather than left over.
    DavAruOptions.BytesPerRow = 7;
    {
      TFifoWatchdog watchdog({c.fifo}, std::chrono::seconds(10));
      TfrmMain& frm = ShowMain();
      EXPECT_FALSE(watchdog.Expired()) << "the start waited on the FIFO";
      // The box is expected to show the program title and the message, separated by '|'.
      EXPECT_EQ(Prompts.Log, QStringList{QStringLiteral("box: ") + ApplicationTitle() + u'|' + c.message});
      EXPECT_EQ(DavAruOptions.BytesPerRow, 16);
      EXPECT_FALSE(frm.ShellExtensionRegistered);
      // Closing is where the settings and the registry store would be written; with a FIFO in
      // place, it must not block.
      EXPECT_TRUE(frm.close());
      Main.reset();
      FlushDeletes();
      EXPECT_FALSE(watchdog.Expired()) << "the end waited on the FIFO";
    }
    // Still one entry after closing: the shutdown reports nothing further.
    EXPECT_EQ(Prompts.Log.size(), 1) << Prompts.Log.join(u'\n').toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.fifo).constData(), &st), 0);
    // The path must still be a FIFO, so nothing was written over it or put in its place.
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    QFile::remove(c.fifo);
  }
}

}  // namespace
