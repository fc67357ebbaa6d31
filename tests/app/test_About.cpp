// The about box: its texts, the link label, closing, and the menu command.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "MainFixture.h"
#include "app/untAbout.h"
#include "controls/HTMLLabel.h"

// Builds the box directly, without the main window, and checks its fixed texts and appearance.
TEST(About, ShowsProductVersionAndTheMakersAddress) {
  TfrmAbout f;
  EXPECT_EQ(f.windowTitle(), "Info");
  EXPECT_EQ(f.ProductName->text(), "Produktname: ZQ HEXEditor");
  EXPECT_EQ(f.Version->text(), "Version 1.1");
  EXPECT_EQ(f.Label1->text(), "");
  EXPECT_EQ(f.OKButton->text(), "OK");
  EXPECT_TRUE(f.OKButton->isDefault());
  EXPECT_TRUE(f.Comments->wordWrap());
  EXPECT_FALSE(f.ProgramIcon->pixmap().isNull());
  EXPECT_EQ(f.ProgramIcon->size(), QSize(32, 32));

  // The link shows the address it opens, in blue, underlined, fuchsia under the mouse.
  EXPECT_EQ(f.HTMLLabel2->text(), THTMLLabel::MakerAddress.host());
  EXPECT_EQ(f.HTMLLabel2->FontColor(), clBlue);
  EXPECT_EQ(f.HTMLLabel2->HTMLColor(), clFuchsia);
  EXPECT_TRUE(f.HTMLLabel2->font().underline());
  // Only minimum sizes are checked.
  EXPECT_GE(f.width(), 269);
  EXPECT_GE(f.height(), 202);
}

TEST(About, OkAcceptsAndEscapeCloses) {
  // The callback drives the dialog and hands its result back; clicking OK must leave Accepted.
  EXPECT_EQ(ShowAboutBox([](QDialog& d) {
              dynamic_cast<TfrmAbout&>(d).OKButton->click();
              return d.result();
            }),
            QDialog::Accepted);
  EXPECT_EQ(ShowAboutBox([](QDialog& d) {
              // The dialog has to be shown before it can receive the Escape key, which rejects it.
              d.show();
              QTest::keyClick(&d, Qt::Key_Escape);
              return d.result();
            }),
            QDialog::Rejected);
}

TEST(About, TheLinkOpensTheAddressInTheBrowser) {
  QList<QUrl> opened;
  // URLs are recorded instead of opened; the empty opener set afterwards restores the default for
  // later tests.
  SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  TfrmAbout f;
  f.HTMLLabel2->Click();
  SetUrlOpener({});
  EXPECT_EQ(opened, QList<QUrl>{THTMLLabel::MakerAddress});
}

class AboutMenu : public MainWindowFixture {};

TEST_F(AboutMenu, InfoRunsTheAboutBoxModally) {
  int runs = 0;
  // The modal run is replaced by a counter that returns Accepted at once, so the menu command
  // finishes without waiting and must run exactly one about box.
  Main->RunDialog = [&](QDialog& d) {
    ++runs;
    EXPECT_NE(dynamic_cast<TfrmAbout*>(&d), nullptr);
    return int(QDialog::Accepted);
  };
  Main->miHelpInfo->trigger();
  EXPECT_EQ(runs, 1);
}
