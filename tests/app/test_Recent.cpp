// "Letzte Dateien" and "Letzte Ordner": adding, loading, saving, clearing and clicking entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "MainFixture.h"
#include "app/untOptions.h"
#include "common/ChildProcess.h"
#include "platform/IniFiles.h"

namespace {

QStringList Entries(const QMenu* menu) {
  QStringList r;
  for (const QAction* a : menu->actions()) r << RecentItemPath(a);
  return r;
}

class RecentLists : public MainWindowFixture {
protected:
  void TearDown() override {
    if (Main) MainWindowFixture::TearDown();
    FlushDeletes();
  }
  QString Ini() const { return Dir.Path(QStringLiteral("test.ini")); }
  QStringList Files() const { return Entries(Main->miFileLastFiles); }
  QStringList Folders() const { return Entries(Main->miFileLastFolders); }
  bool FilesEnabled() const { return Main->miFileLastFiles->menuAction()->isEnabled(); }
  bool FoldersEnabled() const { return Main->miFileLastFolders->menuAction()->isEnabled(); }

  // A file in a sub-folder of the test folder (made when missing).
  QString MakeFile(const QString& relative, const QByteArray& data = "data") {
    QDir().mkpath(QFileInfo(Dir.Path(relative)).path());
    return Dir.Write(relative, data);
  }
  QString Folder(const QString& relative = QString()) const {
    return relative.isEmpty() ? QFileInfo(Ini()).path() : Dir.Path(relative);
  }
  void Open(const QString& path) {
    Script.OpenNames.push_back(path);
    Main->acFileOpen->trigger();
  }
  // Ends the program as a user does: closing the main window writes the settings file.
  void EndProgram() {
    for (TfrmDavAru* w : Main->EditorWindows()) w->davaruMain->SetModified(false);
    ASSERT_TRUE(Main->close());
    Main.reset();
    FlushDeletes();
  }
  // A new program run on a settings file of the given text.
  void StartWith(const QByteArray& iniText) {
    Main.reset();
    FlushDeletes();
    Dir.Write(QStringLiteral("test.ini"), iniText);
    Main = std::make_unique<TfrmMain>(Ini());
    Main->show();
  }
  static QStringList Keys(const QString& ini, const QString& section) {
    QStringList lines;
    TIniFile(ini).ReadSectionValues(section, lines);
    return lines;
  }
};

}  // namespace

TEST_F(RecentLists, NineOpenedFilesLeaveTheLastEightNewestFirst) {
  EXPECT_FALSE(FilesEnabled());
  EXPECT_FALSE(FoldersEnabled());
  QStringList opened;
  for (int i = 1; i <= 9; ++i) {
    opened.prepend(MakeFile(QStringLiteral("f%1.bin").arg(i)));
    Open(opened.first());
  }
  EXPECT_EQ(Files(), opened.mid(0, 8));
  EXPECT_EQ(Folders(), QStringList({Folder()}));  // one folder for all nine
  EXPECT_TRUE(FilesEnabled());
  EXPECT_TRUE(FoldersEnabled());
}

TEST_F(RecentLists, EqualPathsCompareWithoutCaseInAToZOnly) {
  // This file system tells a.bin from A.BIN, but the lists take them for one entry: the
  // entry moves to the top and keeps the spelling it was first added with.
  const QString lower = MakeFile(QStringLiteral("daten/a.bin"), "lower");
  const QString other = MakeFile(QStringLiteral("daten/b.bin"));
  const QString upper = MakeFile(QStringLiteral("DATEN/A.BIN"), "UPPER");
  Open(lower);
  Open(other);
  Open(upper);
  EXPECT_EQ(Files(), QStringList({lower, other}));
  EXPECT_EQ(Folders(), QStringList({Folder(QStringLiteral("daten"))}));
  // The window shows the file that was chosen, all the same.
  EXPECT_EQ(Active().FileName(), upper);

  // Letters outside a-z compare exactly: umlauts in other case are two entries.
  const QString ae = MakeFile(QStringLiteral("ä.bin"));
  const QString AE = MakeFile(QStringLiteral("Ä.bin"));
  Open(ae);
  Open(AE);
  EXPECT_EQ(Files().mid(0, 2), QStringList({AE, ae}));

  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {{"/x/abc", "/X/ABC", true}, {"/x/äb", "/x/Äb", false}, {"/x/ab", "/x/ab ", false},
               {"/x/[", "/x/{", false},  // '[' + 32 is '{': only letters are folded
               {"", "", true}};
  for (const auto& c : cases)
    EXPECT_EQ(SameRecentPath(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " / " << c.b;
}

TEST_F(RecentLists, FolderEntriesHaveNoTrailingSeparatorButTheRootKeepsIt) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {{"/daten/", "/daten"}, {"/daten", "/daten"}, {"/a/b//", "/a/b/"}, {"/", "/"}, {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(TfrmMain::FolderWithoutBackslash(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.path;

  // Without touching the real root: a file in "/" lists the folder "/".
  Main->AddToRecentLists(QStringLiteral("/boot.bin"));
  Main->AddToRecentLists(QStringLiteral("/home/x/y.bin"));
  EXPECT_EQ(Folders(), QStringList({QStringLiteral("/home/x"), QStringLiteral("/")}));
}

TEST_F(RecentLists, LoadingStopsAtTheFirstMissingOrEmptyKey) {
  const struct {
    const char* ini;
    QStringList files;
    QStringList folders;
  } cases[] = {
      {"[Letzte Dateien]\nDATEI_0=/a\nDATEI_2=/c\n", {"/a"}, {}},
      {"[Letzte Dateien]\nDATEI_0=\nDATEI_1=/b\n[Letzte Ordner]\nORDNER_1=/x\n", {}, {}},
      {"[letzte dateien]\ndatei_1=/b\nDATEI_0=  /a  \n[Letzte Ordner]\nORDNER_0=/x\n", {"/a", "/b"}, {"/x"}},
      {"[Letzte Dateien]\nDATEI_0=/0\nDATEI_1=/1\nDATEI_2=/2\nDATEI_3=/3\nDATEI_4=/4\nDATEI_5=/5\n"
       "DATEI_6=/6\nDATEI_7=/7\nDATEI_8=/8\nDATEI_9=/9\n",
       {"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}, {}},  // eight at most
      {"[EDITOR]\nShowRuler=0\n", {}, {}},
  };
  for (const auto& c : cases) {
    StartWith(c.ini);
    EXPECT_EQ(Files(), c.files) << c.ini;
    EXPECT_EQ(Folders(), c.folders) << c.ini;
    EXPECT_EQ(FilesEnabled(), !c.files.isEmpty()) << c.ini;
    EXPECT_EQ(FoldersEnabled(), !c.folders.isEmpty()) << c.ini;
  }
}

TEST_F(RecentLists, TheListsSurviveTheEndOfTheProgram) {
  StartWith("[Letzte Dateien]\nDATEI_0=/d/0\nDATEI_1=/d/1\nDATEI_2=/d/2\nDATEI_3=/d/3\n"
            "[Letzte Ordner]\nORDNER_0=/d\n");
  EXPECT_EQ(Files(), QStringList({"/d/0", "/d/1", "/d/2", "/d/3"}));
  EndProgram();
  EXPECT_EQ(Keys(Ini(), QStringLiteral("Letzte Dateien")),
            QStringList({"DATEI_0=/d/0", "DATEI_1=/d/1", "DATEI_2=/d/2", "DATEI_3=/d/3"}));
  EXPECT_EQ(Keys(Ini(), QStringLiteral("Letzte Ordner")), QStringList({"ORDNER_0=/d"}));

  // Opened and saved-under-a-new-name files are there in the next run, newest first.
  Main = std::make_unique<TfrmMain>(Ini());
  Main->show();
  const QString opened = MakeFile(QStringLiteral("sub/a&b.bin"));
  Open(opened);
  Main->acFileNew->trigger();
  const QString saved = Dir.Path(QStringLiteral("neu.bin"));
  Script.SaveNames.push_back(saved);
  Main->acFileSaveAs->trigger();
  ASSERT_TRUE(QFile::exists(saved));
  EndProgram();
  Main = std::make_unique<TfrmMain>(Ini());
  Main->show();
  EXPECT_EQ(Files(), QStringList({saved, opened, "/d/0", "/d/1", "/d/2", "/d/3"}));
  EXPECT_EQ(Folders(), QStringList({Folder(), Folder(QStringLiteral("sub")), "/d"}));
  // A path's "&" is shown as it is, not taken for an access key.
  EXPECT_EQ(Main->miFileLastFiles->actions().at(1)->text(), QString(opened).replace("&", "&&"));
}

// Names the settings file would give back changed (blanks at an end are trimmed, a line break
// ends the value, long values are cut) are opened but not listed: next time they would name
// another file.
TEST_F(RecentLists, NamesTheSettingsFileCannotKeepAreNotListed) {
  const QString plain = MakeFile(QStringLiteral("plain.bin"));
  Open(plain);
  const QString names[] = {MakeFile(QStringLiteral("blank at end.bin ")), MakeFile(QStringLiteral("line\nbreak.bin"))};
  for (const QString& name : names) {
    Open(name);
    EXPECT_EQ(Main->ActiveEditorWindow()->davaruMain->FileName(), name);
  }
  // A folder with a blank at its end: the file is listed, the folder is not.
  const QString inOddFolder = MakeFile(QStringLiteral("odd folder /x.bin"));
  Open(inOddFolder);
  EXPECT_EQ(Files(), QStringList({inOddFolder, plain}));
  EXPECT_EQ(Folders(), QStringList({Folder()}));
  EXPECT_TRUE(SurvivesSettingsFile(QString(TIniFile::MaxValueLength, u'a')));
  EXPECT_FALSE(SurvivesSettingsFile(QString(TIniFile::MaxValueLength + 1, u'a')));
  EXPECT_FALSE(SurvivesSettingsFile(QStringLiteral("/a\rb")));
}

TEST_F(RecentLists, ResetInTheOptionsEmptiesBothListsAtOnceEvenWhenCancelled) {
  Open(MakeFile(QStringLiteral("a.bin")));
  int shown = 0;
  Main->RunDialog = [&](QDialog& d) {
    ++shown;
    auto& dlg = dynamic_cast<TfrmOptions&>(d);
    dlg.btnClearLastList->click();
    dlg.Button2->click();
    return d.result();
  };
  Main->acOptions->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_TRUE(Folders().isEmpty());
  EXPECT_FALSE(FilesEnabled());
  EXPECT_FALSE(FoldersEnabled());
  // The settings file changes only at the end, and then has neither section.
  Main->RunDialog = {};
  EndProgram();
  const TIniFile ini(Ini());
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("Letzte Dateien")));
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("Letzte Ordner")));
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("EDITOR")));
}

TEST_F(RecentLists, ClickingAFileOpensItInANewWindowAndLeavesTheOrder) {
  DavAruOptions.OpenReadOnly = true;
  const QString a = MakeFile(QStringLiteral("x/a.bin"), "AAAA");
  const QString b = MakeFile(QStringLiteral("y/b.bin"), "BB");
  Open(a);
  Open(b);
  Main->LastFolder.clear();
  Main->miReadOnly->setChecked(true);
  Script.Log.clear();
  const QStringList before = Files();
  Main->miFileLastFiles->actions().at(1)->trigger();  // a.bin, already open
  EXPECT_EQ(Main->EditorWindows().size(), 3);
  EXPECT_EQ(Main->ActiveEditorWindow()->windowTitle(), a);
  EXPECT_EQ(Active().DataSize(), 4);
  EXPECT_TRUE(Active().ReadOnlyView());
  EXPECT_EQ(Active().contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(Main->LastFolder, Folder(QStringLiteral("x")) + "/");
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(Main->miReadOnly->isChecked());  // the mark belongs to the menu
  EXPECT_TRUE(Script.Log.isEmpty()) << Script.Log.join("\n").toStdString();
}

TEST_F(RecentLists, ClickingAnEntryWhoseFileOrFolderHasGoneDoesNothing) {
  const QString gone = MakeFile(QStringLiteral("weg/gone.bin"));
  Open(gone);
  Main->EditorWindows().first()->close();
  FlushDeletes();
  QFile::remove(gone);
  QDir(Folder(QStringLiteral("weg"))).removeRecursively();
  Script.Log.clear();
  Main->LastFolder = QStringLiteral("/somewhere/");
  Main->miFileLastFiles->actions().first()->trigger();
  Main->miFileLastFolders->actions().first()->trigger();
  EXPECT_TRUE(Main->EditorWindows().isEmpty());
  EXPECT_TRUE(Script.Log.isEmpty()) << Script.Log.join("\n").toStdString();
  EXPECT_EQ(Files(), QStringList({gone}));
  EXPECT_EQ(Folders(), QStringList({Folder(QStringLiteral("weg"))}));
  EXPECT_EQ(Main->LastFolder, QStringLiteral("/somewhere/"));
}

TEST_F(RecentLists, ClickingAFolderStartsOpenThere) {
  const QString a = MakeFile(QStringLiteral("one/a.bin"));
  const QString b = MakeFile(QStringLiteral("two/b.bin"));
  Open(a);
  Open(b);
  ASSERT_EQ(Folders(), QStringList({Folder(QStringLiteral("two")), Folder(QStringLiteral("one"))}));
  Script.OpenNames.push_back(QString());  // looked, then cancelled
  Main->miFileLastFolders->actions().at(1)->trigger();
  EXPECT_EQ(Script.LastFileRequest.InitialDir, Folder(QStringLiteral("one")));
  EXPECT_EQ(Main->EditorWindows().size(), 2);
  EXPECT_EQ(Folders(), QStringList({Folder(QStringLiteral("two")), Folder(QStringLiteral("one"))}));

  const QString c = MakeFile(QStringLiteral("one/c.bin"));
  Script.OpenNames.push_back(c);
  Main->miFileLastFolders->actions().at(1)->trigger();
  EXPECT_EQ(Main->ActiveEditorWindow()->windowTitle(), c);
  EXPECT_EQ(Files().first(), c);
  EXPECT_EQ(Folders(), QStringList({Folder(QStringLiteral("one")), Folder(QStringLiteral("two"))}));
}

TEST_F(RecentLists, FilesHandedOverAtStartGoToTheLists) {
  Main.reset();
  FlushDeletes();
  const QString a = MakeFile(QStringLiteral("p/a.bin"));
  const QString b = MakeFile(QStringLiteral("q/b.bin"));
  const QString list = Dir.Write(QStringLiteral("list.txt"), QFile::encodeName(b + "\n" + a + "\n/nicht/da.bin\n"));
  ProcessCommandLine({list, QStringLiteral("0")});
  Main = std::make_unique<TfrmMain>(Ini());
  Main->show();
  ProcessCommandLine({});
  ASSERT_EQ(Main->EditorWindows().size(), 2);
  EXPECT_EQ(Files(), QStringList({b, a}));  // opened in sorted order, the last on top
  EXPECT_EQ(Folders(), QStringList({Folder(QStringLiteral("q")), Folder(QStringLiteral("p"))}));
}

// ---------------------------------------------------------------- the end of a run, written once

namespace {

// A settings file as a user's may look: unknown keys and sections among the program's own.
const QByteArray kLivedInSettings =
    "; von Hand\n"
    "[EDITOR]\n"
    "Zukunft=42\n"
    "BytesPerRow=16\n"
    "\n"
    "[Letzte Dateien]\n"
    "DATEI_0=/alt/a.bin\n"
    "[Eigenes]\n"
    "x = 1\n"
    "[Letzte Ordner]\n"
    "ORDNER_0=/alt\n"
    "[Dateninspektor]\n"
    "Sichtbar=0\n";

// Two runs that differ in every part the end of a run writes: settings, both lists.
void ApplyState(int state, QMenu* files, QMenu* folders) {
  SetDefaultSettings();
  ClearRecentLists(files, folders);
  const QString name = state ? QStringLiteral("b") : QStringLiteral("a");
  DavAruOptions.BytesPerRow = state ? 24 : 8;
  DavAruOptions.HEFontName = QStringLiteral("Schrift ") + name;
  DavAruOptions.OffsetFormat = state ? QStringLiteral("r16:|") : QStringLiteral("r10:|");
  for (int i = 0; i < (state ? 6 : 3); ++i)
    AddRecentItem(files, QStringLiteral("/%1/datei%2.bin").arg(name).arg(i), {});
  for (int i = 0; i < (state ? 1 : 4); ++i) AddRecentItem(folders, QStringLiteral("/%1/%2").arg(name).arg(i), {});
  InspectorOptions = TInspectorOptions();
  InspectorOptions.BigEndian = state == 1;
}

// What ending a run in `state` leaves in the file (through the program's own closing, which
// also writes the data inspector's section).
void EndRun(const QString& ini, int state) {
  TfrmMain main(ini);
  main.show();
  ApplyState(state, main.miFileLastFiles, main.miFileLastFolders);
  main.close();
}

}  // namespace

// The end of a run keeps what the program does not know where it was and writes its own parts
// as a key-by-key write always did.
TEST(EndOfRun, KeepsUnknownSectionsAndKeysWhereTheyAre) {
  TempDir dir;
  ScriptedPrompts prompts;
  const QString ini = dir.Write(QStringLiteral("zq.ini"), kLivedInSettings);
  QMenu files, folders;
  ApplyState(0, &files, &folders);
  WriteSettingsAndRecentLists(ini, &files, &folders, [](TIniFile& i) { WriteInspectorSettings(i); });
  QByteArray editor;
  for (const char* key : {"BytesPerColumn=2", "CreateBackup=1", "DrawGridLines=1", "Draw3DGutter=1", "HexLowerCase=0",
                          "MaskChar=46", "BackupExt=.bak", "OpenReadOnly=1", "ShowRuler=1", "HEFontHeight=-15",
                          "HEFontName=Schrift a", "HEFontPitch=0", "HEFontSize=11", "HEFontStyleBold=0",
                          "HEFontStyleItalic=0", "HEFontStyleUnderline=0", "HEFontStyleStrikeout=0",
                          "OffsetFormat=r10:|", "ColorOffset=0", "ColorActOffset=16777215", "ColorChar=0",
                          "ColorEvenColumn=8388608", "ColorOddColumn=16711680", "ColorChangedData=128",
                          "ColorGatter=12632256", "BGColorOffset=-2147483633", "BGColorActOffset=8421504",
                          "BGColorChar=16777215", "BGColorChangedData=11075583", "BGColorFoundData=8454016",
                          "SaveBookmarksWithFile=1",
                          "BGColorDifferentData=8421631"})
    editor += QByteArray(key) + '\n';
  const QByteArray expected = "; von Hand\n[EDITOR]\nZukunft=42\nBytesPerRow=8\n" + editor +
                              "\n"
                              "[Eigenes]\n"
                              "x = 1\n"
                              "[Dateninspektor]\n"
                              "Sichtbar=0\n"
                              "BigEndian=0\n"
                              "Seite=Rechts\n"
                              "Schwebend=0\n"
                              "Breite=0\n"
                              "Position=\n"
                              "\n"
                              "[Letzte Dateien]\n"
                              "DATEI_0=/a/datei2.bin\n"
                              "DATEI_1=/a/datei1.bin\n"
                              "DATEI_2=/a/datei0.bin\n"
                              "\n"
                              "[Letzte Ordner]\n"
                              "ORDNER_0=/a/3\n"
                              "ORDNER_1=/a/2\n"
                              "ORDNER_2=/a/1\n"
                              "ORDNER_3=/a/0\n";
  EXPECT_EQ(TempDir::Read(ini), expected);
  EXPECT_EQ(QDir(dir.Path(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zq.ini")});
  // The parts written one after the other give the same bytes.
  const QString apart = dir.Write(QStringLiteral("apart.ini"), kLivedInSettings);
  WriteSettings(apart);
  SaveRecentLists(&files, &folders, apart);
  WriteInspectorSettings(apart);
  EXPECT_EQ(TempDir::Read(apart), expected);
  SetDefaultSettings();
}

// The child's half of TwoCopiesEndingTogetherLeaveOneCopysWholeState: a run in the state
// ZQ_RACE_STATE on the settings file ZQ_RACE_INI that ends once the file ZQ_RACE_GO appears.
TEST(EndOfRun, ChildEndingOnASignal) {
  const char* ini = std::getenv("ZQ_RACE_INI");
  const char* state = std::getenv("ZQ_RACE_STATE");
  const char* go = std::getenv("ZQ_RACE_GO");
  if (!ini || !state || !go || ChildPipe() < 0) GTEST_SKIP() << "runs only as the child of TwoCopiesEnding...";
  ScriptedPrompts prompts;
  TfrmMain main(QString::fromLocal8Bit(ini));
  main.show();
  ApplyState(std::atoi(state), main.miFileLastFiles, main.miFileLastFolders);
  TellParent('r');
  while (::access(go, F_OK) != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  main.close();
  TellParent('d');
}

// Two copies of the program ending at the same moment: the file holds the whole state of the
// one that wrote last, over what the other wrote, never a mixture of both.
TEST(EndOfRun, TwoCopiesEndingTogetherLeaveOneCopysWholeState) {
  TempDir dir;
  ScriptedPrompts prompts;
  // The two possible outcomes, from runs one after the other.
  const QString aThenB = dir.Write(QStringLiteral("ab.ini"), kLivedInSettings);
  EndRun(aThenB, 0);
  EndRun(aThenB, 1);
  const QString bThenA = dir.Write(QStringLiteral("ba.ini"), kLivedInSettings);
  EndRun(bThenA, 1);
  EndRun(bThenA, 0);
  const QByteArray outcomes[] = {TempDir::Read(aThenB), TempDir::Read(bThenA)};
  ASSERT_NE(outcomes[0], outcomes[1]);
  SetDefaultSettings();

  int mixed = 0;
  for (int run = 0; run < 6; ++run) {
    const QString ini = dir.Write(QStringLiteral("zq.ini"), kLivedInSettings);
    const QString go = dir.Path(QStringLiteral("go"));
    QFile::remove(go);
    pid_t children[2];
    int pipes[2];
    for (int state = 0; state < 2; ++state) {
      children[state] = SpawnTestChild("EndOfRun.ChildEndingOnASignal",
                                       {"ZQ_RACE_INI=" + QFile::encodeName(ini), "ZQ_RACE_STATE=" + QByteArray::number(state),
                                        "ZQ_RACE_GO=" + QFile::encodeName(go)},
                                       pipes[state]);
      ASSERT_GT(children[state], 0);
    }
    char c = 0;
    for (int p : pipes) ASSERT_EQ(::read(p, &c, 1), 1) << "a child did not start";
    dir.Write(QStringLiteral("go"), "");
    for (int state = 0; state < 2; ++state) {
      EXPECT_EQ(::read(pipes[state], &c, 1), 1) << "child " << state << " did not end its run";
      int status = 0;
      ::waitpid(children[state], &status, 0);
      ::close(pipes[state]);
    }
    const QByteArray now = TempDir::Read(ini);
    if (now != outcomes[0] && now != outcomes[1]) {
      ++mixed;
      ADD_FAILURE() << "run " << run << ": the file is neither copy's state:\n" << now.toStdString();
    }
  }
  EXPECT_EQ(mixed, 0);
}

// The child's half of KilledWhileEndingARun: ends runs on ZQ_END_INI again and again, in the
// two states by turns, telling the parent after each, until the parent kills it.
TEST(EndOfRun, ChildEndingRunsUntilKilled) {
  const char* ini = std::getenv("ZQ_END_INI");
  if (!ini || ChildPipe() < 0) GTEST_SKIP() << "runs only as the child of KilledWhileEndingARun";
  QMenu files, folders;
  for (int i = 0;; ++i) {
    ApplyState(i % 2, &files, &folders);
    WriteSettingsAndRecentLists(QString::fromLocal8Bit(ini), &files, &folders,
                                [](TIniFile& f) { WriteInspectorSettings(f); });
    TellParent('w');
  }
}

// A run killed at any moment of writing its settings and lists: the file holds the state from
// before or a whole state written after it, never empty lists or half of the keys.
TEST(EndOfRun, KilledWhileEndingARun) {
  TempDir dir;
  // The whole states the file can hold: the start, then the two states by turns.
  QList<QByteArray> whole{kLivedInSettings};
  {
    const QString ini = dir.Write(QStringLiteral("expected.ini"), kLivedInSettings);
    QMenu files, folders;
    for (int i = 0; i < 4; ++i) {
      ApplyState(i % 2, &files, &folders);
      WriteSettingsAndRecentLists(ini, &files, &folders, [](TIniFile& f) { WriteInspectorSettings(f); });
      if (!whole.contains(TempDir::Read(ini))) whole << TempDir::Read(ini);
    }
    SetDefaultSettings();
  }
  std::mt19937 rng(28);
  for (int run = 0; run < 12; ++run) {
    const QString ini = dir.Write(QStringLiteral("zq.ini"), kLivedInSettings);
    int readFd = -1;
    const pid_t child = SpawnTestChild("EndOfRun.ChildEndingRunsUntilKilled", {"ZQ_END_INI=" + QFile::encodeName(ini)}, readFd);
    ASSERT_GT(child, 0);
    // One run's length sets the range of the moment of the kill: anywhere in a run, after a
    // random number of whole ones.
    char c = 0;
    ASSERT_EQ(::read(readFd, &c, 1), 1);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(::read(readFd, &c, 1), 1);
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    for (int n = static_cast<int>(rng() % 3); n > 0; --n) ASSERT_EQ(::read(readFd, &c, 1), 1);
    ::usleep(static_cast<useconds_t>(rng() % std::max<int64_t>(1, length.count())));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(readFd);

    const QByteArray now = TempDir::Read(ini);
    EXPECT_TRUE(whole.contains(now)) << "run " << run << ": not a whole state:\n" << now.toStdString();
    // The next run's end is not held up by what the killed one left.
    QMenu files, folders;
    ApplyState(run % 2, &files, &folders);
    WriteSettingsAndRecentLists(ini, &files, &folders, [](TIniFile& f) { WriteInspectorSettings(f); });
    EXPECT_TRUE(whole.contains(TempDir::Read(ini))) << "run " << run;
    EXPECT_EQ(QDir(dir.Path(QString())).entryList({QStringLiteral("*zqtmp*")}, QDir::Files | QDir::Hidden).size(), 0)
        << "run " << run;
    SetDefaultSettings();
  }
}
