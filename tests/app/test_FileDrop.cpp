// Files dragged from a file manager onto the main window open in editor windows, as
// "Öffnen" opens them.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "MainFixture.h"
#include "platform/Clipboard.h"

namespace {

class FileDrop : public MainWindowFixture {
protected:
  // Drags Mime onto the main window and drops it; returns whether the window took it.
  // The files are opened after the drop has returned; WindowsAtDrop counts the windows then.
  bool Drop(const QMimeData& Mime, Qt::DropActions Allowed = Qt::CopyAction | Qt::MoveAction) {
    const QPoint at(Main->width() / 2, Main->height() / 2);
    QDragEnterEvent enter(at, Allowed, &Mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Allowed, &Mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main.get(), &drop);
    WindowsAtDrop = Main->EditorWindows().size();
    QCoreApplication::processEvents();
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  }
  qsizetype WindowsAtDrop = -1;
  QStringList Titles() const {
    QStringList t;
    for (TfrmDavAru* w : Main->EditorWindows()) t << w->windowTitle();
    return t;
  }
};

}  // namespace

TEST_F(FileDrop, TwoFilesOpenTwoWindows) {
  const QString a = Dir.Write(QStringLiteral("a.bin"), "AAA");
  const QString b = Dir.Write(QStringLiteral("b.bin"), "BBBB");
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
  EXPECT_TRUE(Main->acceptDrops());
  ASSERT_TRUE(Drop(files));
  EXPECT_EQ(WindowsAtDrop, 0) << "opened while the source still waited for the drop's answer";
  EXPECT_EQ(Titles(), QStringList({a, b}));
  const QList<TfrmDavAru*> windows = Main->EditorWindows();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows.at(0)->davaruMain->DataSize(), 3);
  EXPECT_EQ(windows.at(1)->davaruMain->DataSize(), 4);
  EXPECT_EQ(windows.at(1)->davaruMain->FileName(), b);
  EXPECT_EQ(Main->LastFolder, ExtractFilePath(b));  // as "Öffnen" leaves it
  EXPECT_EQ(Main->ActiveEditorWindow(), windows.at(1));
  EXPECT_TRUE(Script.Errors().isEmpty());
}

TEST_F(FileDrop, AtMostTenAndOnlyLocalFiles) {
  QList<QUrl> urls{QUrl(QStringLiteral("https://example.org/x.bin")), QUrl::fromLocalFile(Dir.Path("missing"))};
  for (int i = 0; i < 12; ++i) urls << QUrl::fromLocalFile(Dir.Write(QStringLiteral("f%1").arg(i), "x"));
  QMimeData files;
  files.setUrls(urls);
  ASSERT_TRUE(Drop(files));
  EXPECT_EQ(Main->EditorWindows().size(), 10);

  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/x.bin"))});
  EXPECT_FALSE(Drop(web));
  QMimeData text;
  text.setText(Dir.Path("f1"));
  EXPECT_FALSE(Drop(text));
  EXPECT_EQ(Main->EditorWindows().size(), 10);
}

TEST_F(FileDrop, DataOfThisProgramIsNotOpened) {
  // A drag of a selection offers a file too; dropped beside the editors it is not opened.
  QMimeData plain;
  plain.setUrls({QUrl::fromLocalFile(Dir.Write(QStringLiteral("dump.bin"), "x"))});
  auto own = std::make_shared<TMimeDataObject>(&plain);
  TDataObjectMime mime(own, true);
  EXPECT_TRUE(mime.hasUrls());
  EXPECT_FALSE(Drop(mime));
  EXPECT_TRUE(Main->EditorWindows().isEmpty());
}

// Opening copies; files a source offers only to move (or link) are left to it.
TEST_F(FileDrop, FilesOfferedOnlyForMovingAreNotTaken) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(Dir.Write(QStringLiteral("m.bin"), "x"))});
  EXPECT_FALSE(Drop(files, Qt::MoveAction));
  EXPECT_FALSE(Drop(files, Qt::LinkAction));
  EXPECT_TRUE(Main->EditorWindows().isEmpty());
  EXPECT_TRUE(Drop(files, Qt::CopyAction));
  EXPECT_EQ(Main->EditorWindows().size(), 1);
}

TEST_F(FileDrop, FoldersAreSkipped) {
  const QString ok = Dir.Write(QStringLiteral("ok.bin"), "x");
  const QString folder = Dir.Path(QStringLiteral("sub"));
  QDir().mkpath(folder);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(ok)});
  ASSERT_TRUE(Drop(files));
  EXPECT_EQ(Titles(), QStringList{ok});
  EXPECT_TRUE(Script.Errors().isEmpty());
}
