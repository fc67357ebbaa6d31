// Files changed, replaced or deleted behind the program's back, and the program's own saves.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QFile>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>

#include <cstdio>
#include <unistd.h>

#include "MainFixture.h"
#include "app/untFileWatch.h"

namespace {

constexpr int kQuietMs = 40;
constexpr int kMostMs = 400;

// Long enough for the system's notifications and the gathering to be over.
void Settle() { QTest::qWait(4 * kQuietMs + 200); }

// Another program writes the file in place.
void WriteBehind(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(data), data.size());
}

// Another program saves as careful programs do: a new file renamed over the old one.
void ReplaceBehind(const QString& path, const QByteArray& data) {
  const QString temp = path + QStringLiteral(".part");
  WriteBehind(temp, data);
  ASSERT_EQ(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
}

class FileWatchTest : public MainWindowFixture {
protected:
  TfrmDavAru* Open(const QString& path) {
    Script.OpenNames.push_back(path);
    Main->acFileOpen->trigger();
    TfrmDavAru* frm = Main->ActiveEditorWindow();
    if (frm) frm->FileWatch().SetDelays(kQuietMs, kMostMs);
    return frm;
  }
  QByteArray Shown() {
    TVXHexEditorEx& ed = Active();
    QByteArray data(ed.DataSize(), '\0');
    if (!data.isEmpty()) ed.ReadBuffer(data.data(), 0, ed.DataSize());
    return data;
  }
  // The questions and messages about files, in order.
  QStringList Told() const {
    QStringList r;
    for (const QString& line : Script.Log)
      if (line.startsWith(QStringLiteral("yesno: ")) || line.startsWith(QStringLiteral("box: "))) r << line;
    return r;
  }
  bool WaitToBeTold(int count) {
    return QTest::qWaitFor([&] { return Told().size() >= count; }, 5000);
  }
  static QString Reload(const QString& path) {
    return QStringLiteral("yesno: Bestätigung|Die Datei ") + path +
           QStringLiteral(" wurde von einem anderen Programm geändert. Neu laden?");
  }
};

}  // namespace

TEST_F(FileWatchTest, EveryWayOfOpeningWatchesTheFile) {
  const QString a = Dir.Write(QStringLiteral("a.bin"), "aaaa");
  EXPECT_EQ(Open(a)->FileWatch().Path(), a) << "Öffnen";

  Main->acFileNew->trigger();
  EXPECT_FALSE(Main->ActiveEditorWindow()->FileWatch().Watching()) << "a new document has no file";

  const QString b = Dir.Write(QStringLiteral("b.bin"), "bbbb");
  Main->AddToRecentLists(b);
  Main->miFileLastFiles->actions().first()->trigger();
  EXPECT_EQ(Main->ActiveEditorWindow()->FileWatch().Path(), b) << "Letzte Dateien";

  Main.reset();
  FlushDeletes();
  const QString c = Dir.Write(QStringLiteral("c.bin"), "cccc");
  ProcessCommandLine({Dir.Write(QStringLiteral("list.txt"), QFile::encodeName(c)), QStringLiteral("0")});
  Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("test.ini")));
  Main->show();
  ProcessCommandLine({});
  ASSERT_EQ(Main->EditorWindows().size(), 1);
  EXPECT_EQ(Main->EditorWindows().first()->FileWatch().Path(), c) << "handed over at start";
}

TEST_F(FileWatchTest, AChangeBehindAnUnchangedDocumentAsksToReload) {
  struct Case {
    const char* name;
    TModalResult answer;
    QByteArray written;
    int caretBefore;
    QByteArray shownAfter;
    int caretAfter;
  };
  const Case cases[] = {
      {"yes, caret still inside", mrYes, "0123456789", 5, "0123456789", 5},
      {"yes, caret beyond the new end", mrYes, "0123", 7, "0123", 0},
      {"no keeps what is shown", mrNo, "0123456789", 5, "abcdefgh", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script.Log.clear();
    const QString path = Dir.Write(QStringLiteral("%1.bin").arg(c.caretBefore * 10 + int(c.answer)), "abcdefgh");
    TfrmDavAru* frm = Open(path);
    Active().SetSelectionStart(c.caretBefore);
    Script.Confirmations.push_back(c.answer);
    WriteBehind(path, c.written);
    ASSERT_TRUE(WaitToBeTold(1));
    EXPECT_EQ(Told(), QStringList{Reload(path)});
    EXPECT_EQ(Shown(), c.shownAfter);
    EXPECT_EQ(Active().CaretPosition(), c.caretAfter);
    EXPECT_FALSE(Active().Modified());
    Settle();
    EXPECT_EQ(Told().size(), 1) << "asked once";
    frm->close();
  }
}

TEST_F(FileWatchTest, AChangeBehindAChangedDocumentKeepsTheChanges) {
  const QString path = Dir.Write(QStringLiteral("f.bin"), "abcd");
  Open(path);
  Active().ChangeByte(0, 'a', 'A', QString());
  WriteBehind(path, "other program");
  ASSERT_TRUE(WaitToBeTold(1));
  EXPECT_EQ(Told(), QStringList{QStringLiteral("box: ") + ApplicationTitle() +
                                QStringLiteral("|Die Datei ") + path +
                                QStringLiteral(" wurde von einem anderen Programm geändert. Ihre Änderungen "
                                               "sind noch nicht gespeichert.")});
  EXPECT_EQ(Shown(), QByteArray("Abcd"));
  EXPECT_TRUE(Active().Modified());
  EXPECT_TRUE(Active().CanUndo());
}

TEST_F(FileWatchTest, ADeletedFileLeavesAChangedDocumentThatSavesTheFileAgain) {
  const QString path = Dir.Write(QStringLiteral("f.bin"), "keep me");
  Open(path);
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(WaitToBeTold(1));
  ASSERT_EQ(Told().size(), 1);
  EXPECT_TRUE(Told().first().contains(QStringLiteral("gelöscht"))) << Told().first().toStdString();
  EXPECT_TRUE(Active().Modified());
  EXPECT_EQ(Shown(), QByteArray("keep me"));

  Main->acFileSave->trigger();  // nothing is overwritten, so nothing to ask
  EXPECT_EQ(TempDir::Read(path), QByteArray("keep me"));
  EXPECT_FALSE(Active().Modified());
  Settle();
  EXPECT_EQ(Told().size(), 1);
}

TEST_F(FileWatchTest, OwnSavesTriggerNothingAndTheSavedFileIsWatched) {
  const QString path = Dir.Write(QStringLiteral("f.bin"), "abcd");
  TfrmDavAru* frm = Open(path);
  Active().ChangeByte(0, 'a', 'A', QString());
  Main->acFileSave->trigger();  // with a backup: the old file is renamed away
  ASSERT_EQ(TempDir::Read(path + ".bak"), QByteArray("abcd"));
  Active().ChangeByte(1, 'b', 'B', QString());
  EXPECT_TRUE(frm->SaveFile(Active(), false));  // the window's own save, as on closing
  EXPECT_EQ(TempDir::Read(path), QByteArray("ABcd"));
  const QString other = Dir.Path(QStringLiteral("g.bin"));
  Script.SaveNames.push_back(other);
  Main->acFileSaveAs->trigger();
  ASSERT_EQ(TempDir::Read(other), QByteArray("ABcd"));
  Settle();
  EXPECT_TRUE(Told().isEmpty()) << Told().join(u'\n').toStdString();

  WriteBehind(path, "the old file is no longer ours");
  Settle();
  EXPECT_TRUE(Told().isEmpty()) << Told().join(u'\n').toStdString();
  WriteBehind(other, "but this one is");
  ASSERT_TRUE(WaitToBeTold(1));
  EXPECT_EQ(Told(), QStringList{Reload(other)});
}

TEST_F(FileWatchTest, AfterASaveWithBackupTheNewFileIsWatched) {
  // The backup keeps the old file alive under another name; the watch must not stay with it.
  const QString path = Dir.Write(QStringLiteral("f.bin"), "abcd");
  Open(path);
  Active().ChangeByte(0, 'a', 'A', QString());
  Main->acFileSave->trigger();
  ASSERT_TRUE(QFile::exists(path + ".bak"));
  Script.Confirmations.push_back(mrYes);
  WriteBehind(path, "written in place");
  ASSERT_TRUE(WaitToBeTold(1));
  EXPECT_EQ(Told(), QStringList{Reload(path)});
  EXPECT_EQ(Shown(), QByteArray("written in place"));
  WriteBehind(path + ".bak", "the backup is not the document");
  Settle();
  EXPECT_EQ(Told().size(), 1);
}

TEST_F(FileWatchTest, SavingOverAFileChangedBehindOurBackAsksFirst) {
  const QString question = QStringLiteral(" wurde von einem anderen Programm geändert. Trotzdem speichern?");
  for (TModalResult answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer == mrYes ? "yes" : "no");
    Script.Log.clear();
    const QString path = Dir.Write(answer == mrYes ? QStringLiteral("y.bin") : QStringLiteral("n.bin"), "abcd");
    TfrmDavAru* frm = Open(path);
    Active().ChangeByte(0, 'a', 'A', QString());
    WriteBehind(path, "theirs");
    ASSERT_TRUE(WaitToBeTold(1));  // what a changed document is told

    Script.Confirmations.push_back(answer);
    EXPECT_EQ(Main->SaveDocument(false), answer == mrYes);
    ASSERT_EQ(Told().size(), 2);
    EXPECT_EQ(Told().at(1), QStringLiteral("yesno: Bestätigung|Die Datei ") + path + question);
    EXPECT_EQ(TempDir::Read(path), answer == mrYes ? QByteArray("Abcd") : QByteArray("theirs"));
    EXPECT_EQ(Active().Modified(), answer == mrNo);
    EXPECT_TRUE(Script.Errors().isEmpty());

    // Once saved, the file is ours again: no question the next time.
    if (answer == mrYes) {
      Active().ChangeByte(1, 'b', 'B', QString());
      EXPECT_TRUE(Main->SaveDocument(false));
      EXPECT_EQ(Told().size(), 2);
    }
    Settle();
    EXPECT_EQ(Told().size(), 2);
    Active().SetModified(false);
    frm->close();
  }
}

TEST_F(FileWatchTest, NoToSavingOverAChangedFileWhenClosingKeepsTheWindow) {
  const QString path = Dir.Write(QStringLiteral("f.bin"), "abcd");
  TfrmDavAru* frm = Open(path);
  Active().ChangeByte(0, 'a', 'A', QString());
  WriteBehind(path, "theirs");
  ASSERT_TRUE(WaitToBeTold(1));
  Script.Confirmations = {mrYes, mrNo};  // save the changes? yes; save over theirs? no
  EXPECT_FALSE(frm->close());
  EXPECT_TRUE(Main->CloseCancelled);
  EXPECT_EQ(Main->EditorWindows().size(), 1);
  EXPECT_EQ(TempDir::Read(path), QByteArray("theirs"));
  EXPECT_TRUE(Active().Modified());
}

TEST_F(FileWatchTest, EveryReplacementIsNoticed) {
  const QString path = Dir.Write(QStringLiteral("f.bin"), "one");
  Open(path);
  // Replaced while another program still holds the old file open: the old file lives on
  // without a name, and the watch has to move to the new one.
  QFile holder(path);
  ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
  Script.Confirmations = {mrYes};
  ReplaceBehind(path, "two");
  ASSERT_TRUE(WaitToBeTold(1));
  EXPECT_EQ(Shown(), QByteArray("two"));
  Script.Confirmations = {mrYes};
  WriteBehind(path, "three");
  ASSERT_TRUE(WaitToBeTold(2));
  EXPECT_EQ(Shown(), QByteArray("three"));
  holder.close();

  Script.Confirmations = {mrYes};
  ReplaceBehind(path, "four");
  ASSERT_TRUE(WaitToBeTold(3));
  EXPECT_EQ(Shown(), QByteArray("four"));
  // Deleted and made again while the notifications are gathered: one change.
  ASSERT_TRUE(QFile::remove(path));
  WriteBehind(path, "five");
  Script.Confirmations = {mrYes};
  ASSERT_TRUE(WaitToBeTold(4));
  EXPECT_EQ(Shown(), QByteArray("five"));
  Script.Confirmations = {mrYes};
  WriteBehind(path, "six");
  ASSERT_TRUE(WaitToBeTold(5));
  EXPECT_EQ(Shown(), QByteArray("six"));
  EXPECT_EQ(Told(), QStringList({Reload(path), Reload(path), Reload(path), Reload(path), Reload(path)}));
}

TEST_F(FileWatchTest, AFloodOfChangesAsksOnceUntilAnswered) {
  const QString path = Dir.Write(QStringLiteral("download.bin"), "");
  TfrmDavAru* frm = Open(path);
  const int quiet = 500;  // far above the pauses between the writes, even on a busy machine
  frm->FileWatch().SetDelays(quiet, 60 * 1000);
  QByteArray data;
  for (int i = 0; i < 20; ++i) {
    data += QByteArray(1000, char('a' + i));
    WriteBehind(path, data);
    QTest::qWait(10);
  }
  ASSERT_TRUE(WaitToBeTold(1));

  // The download goes on while the question is open.
  struct THooked : ScriptedPrompts {
    std::function<void()> During;
    TModalResult ConfirmYesNo(const QString& title, const QString& text) override {
      if (auto during = std::exchange(During, nullptr)) during();  // once
      return ScriptedPrompts::ConfirmYesNo(title, text);
    }
  };
  auto hooked = std::make_unique<THooked>();
  hooked->During = [&] {
    for (int i = 0; i < 5; ++i) {
      data += QByteArray(1000, 'z');
      WriteBehind(path, data);
      QTest::qWait(10);
    }
    QTest::qWait(quiet + 300);  // the changes are looked at while the question is open
  };
  hooked->Confirmations.push_back(mrNo);
  WriteBehind(path, data + "more");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hooked->Log.isEmpty(); }, 5000));
  QTest::qWait(2 * quiet);
  EXPECT_EQ(hooked->Log.size(), 1) << hooked->Log.join(u'\n').toStdString();
  EXPECT_EQ(Told().size(), 1);
  hooked.reset();
  SetPrompts(&Script);
}

// A file that keeps being written (a log, a long download): once the user has answered, the
// next question comes when the writing pauses, not every few seconds while it goes on.
TEST_F(FileWatchTest, AfterAnAnswerTheNextQuestionWaitsForTheWritingToPause) {
  const QString path = Dir.Write(QStringLiteral("log.bin"), "abc");
  TfrmDavAru* frm = Open(path);
  const int quiet = 400, most = 600;
  frm->FileWatch().SetDelays(quiet, most);
  Active().ChangeByte(0, 'a', 'b', QString());  // changed: each question is a message, no reload
  QByteArray data("start");
  WriteBehind(path, data);
  ASSERT_TRUE(WaitToBeTold(1));
  QElapsedTimer writing;
  writing.start();
  while (writing.elapsed() < 4 * most) {  // never a pause as long as `quiet`
    data += 'x';
    WriteBehind(path, data);
    QTest::qWait(20);
  }
  EXPECT_EQ(Told().size(), 1) << Told().join(u'\n').toStdString();
  ASSERT_TRUE(WaitToBeTold(2));  // the pause
  EXPECT_EQ(Told().size(), 2);
}

TEST_F(FileWatchTest, TheQuestionWaitsWhileADialogIsOpen) {
  const QString path = Dir.Write(QStringLiteral("f.bin"), "abcd");
  Open(path);
  QDialog dialog(Main.get());
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  WriteBehind(path, "changed");
  Settle();
  EXPECT_TRUE(Told().isEmpty());
  EXPECT_EQ(Shown(), QByteArray("abcd"));
  dialog.close();
  Script.Confirmations.push_back(mrYes);
  ASSERT_TRUE(WaitToBeTold(1));
  EXPECT_EQ(Shown(), QByteArray("changed"));
}

TEST(FileStamp, TellsAChangeOfContentOrIdentityButNotAnotherName) {
  TempDir dir;
  const QString path = dir.Write(QStringLiteral("f.bin"), "abcd");
  const TFileStamp first = TFileStamp::Of(path);
  ASSERT_TRUE(first.Exists);
  EXPECT_EQ(first.Size, 4);
  EXPECT_EQ(TFileStamp::Of(path), first);
  const QString second = dir.Path(QStringLiteral("second.bin"));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
  EXPECT_EQ(TFileStamp::Of(path), first) << "a second name is no change";
  ReplaceBehind(path, "abcd");
  EXPECT_FALSE(TFileStamp::Of(path) == first) << "same bytes, another file";
  EXPECT_FALSE(TFileStamp::Of(dir.Path(QStringLiteral("missing"))).Exists);
  EXPECT_FALSE(TFileStamp::Of(dir.Path(QStringLiteral("."))).Exists) << "a folder is no file";
}

namespace {

// Calls OnWindow with each editor window as it is added, before anything is loaded into it.
class TNewWindowHook : public QObject {
public:
  std::function<void(TfrmDavAru&)> OnWindow;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::ChildAdded)
      if (auto* frm = qobject_cast<TfrmDavAru*>(static_cast<QChildEvent*>(e)->child()))
        if (OnWindow) OnWindow(*frm);
    return QObject::eventFilter(watched, e);
  }
};

// Another program appends to the file.
void AppendBehind(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
  ASSERT_EQ(f.write(data), data.size());
}

}  // namespace

// The file changes while it is being read, at the half of a load: what was read is not what
// the file is now, so the user is asked as for any change, both when opening and reloading.
TEST_F(FileWatchTest, AChangeDuringTheLoadIsAskedAbout) {
  const int size = 10 * 61440;
  const QByteArray first = TempDir::Pattern(size, 1), second = TempDir::Pattern(size, 2),
                   third = TempDir::Pattern(size / 2, 3);
  for (const bool reload : {false, true}) {
    for (const bool replace : {true, false}) {
      SCOPED_TRACE(testing::Message() << (reload ? "reload, " : "open, ") << (replace ? "replaced" : "appended"));
      Script.Log.clear();
      const QString path = Dir.Write(QStringLiteral("load%1%2.bin").arg(int(reload)).arg(int(replace)), first);
      // The change the other program makes at 50 % of the next load, and what the file is then.
      QByteArray expected;
      int changes = 0;
      auto changeAtHalf = [&, path](QObject*, TVXHProgressKind kind, const QString&, uint8_t percent, bool&) {
        if (kind != pkLoad || percent < 50 || changes > 0) return;
        ++changes;
        const QByteArray now = TempDir::Read(path);
        if (replace) {
          ReplaceBehind(path, third);
          expected = third;
        } else {
          AppendBehind(path, third);
          expected = now + third;
        }
      };
      TfrmDavAru* frm = nullptr;
      QByteArray read;
      if (!reload) {
        TNewWindowHook hook;
        hook.OnWindow = [&](TfrmDavAru& w) { w.davaruMain->OnLoadSaveProgress = changeAtHalf; };
        Main->MDIClient()->viewport()->installEventFilter(&hook);
        frm = Open(path);
        Main->MDIClient()->viewport()->removeEventFilter(&hook);
        read = first;
      } else {
        frm = Open(path);
        Active().OnLoadSaveProgress = changeAtHalf;
        Script.Confirmations.push_back(mrYes);
        WriteBehind(path, second);
        ASSERT_TRUE(WaitToBeTold(1));
        read = second;
      }
      ASSERT_EQ(changes, 1);
      EXPECT_EQ(Shown(), read) << "what the load read";
      const int before = static_cast<int>(Told().size());
      Script.Confirmations.push_back(mrYes);
      ASSERT_TRUE(WaitToBeTold(before + 1)) << "the change during the load was never reported";
      EXPECT_EQ(Told().last(), Reload(path));
      EXPECT_EQ(Shown(), expected);
      Settle();
      EXPECT_EQ(Told().size(), before + 1);
      frm->close();
    }
  }
}

// The file is deleted while the question to reload it is open: whatever the answer, the
// deletion is reported afterwards and the document is kept as changed, so closing asks.
TEST_F(FileWatchTest, ADeletionWhileTheReloadQuestionIsOpenIsReported) {
  for (TModalResult answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer == mrYes ? "yes" : "no");
    const QString path = Dir.Write(answer == mrYes ? QStringLiteral("y.bin") : QStringLiteral("n.bin"), "abcd");
    TfrmDavAru* frm = Open(path);
    struct THooked : ScriptedPrompts {
      std::function<void()> During;
      TModalResult ConfirmYesNo(const QString& title, const QString& text) override {
        if (auto during = std::exchange(During, nullptr)) during();
        return ScriptedPrompts::ConfirmYesNo(title, text);
      }
    };
    auto hooked = std::make_unique<THooked>();
    hooked->During = [&] { ASSERT_TRUE(QFile::remove(path)); };
    hooked->Confirmations.push_back(answer);
    WriteBehind(path, "changed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hooked->Log.size() >= 2; }, 5000)) << hooked->Log.join(u'\n').toStdString();
    QTest::qWait(4 * kQuietMs + 200);
    ASSERT_EQ(hooked->Log.size(), 2) << hooked->Log.join(u'\n').toStdString();
    EXPECT_EQ(hooked->Log.at(0), Reload(path));
    EXPECT_TRUE(hooked->Log.at(1).startsWith(QStringLiteral("box: ")) && hooked->Log.at(1).contains(QStringLiteral("gelöscht")))
        << hooked->Log.at(1).toStdString();
    EXPECT_TRUE(Active().Modified());
    EXPECT_EQ(Shown(), QByteArray("abcd"));
    hooked.reset();
    SetPrompts(&Script);
    Active().SetModified(false);
    frm->close();
  }
}
