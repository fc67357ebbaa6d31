// The web link label: its colours and pointer while the mouse is over it, and what a click opens.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>
#include <QUrl>

#include "common/ScriptedPrompts.h"
#include "controls/HTMLLabel.h"

namespace {

// Each test gets a fresh label with blue as its own colour and fuchsia as its hover colour, and a
// URL opener that records each address instead of opening it.
class HTMLLabel : public ::testing::Test {
protected:
  // Records the message boxes the label shows, read through Log and BoxIcons.
  ScriptedPrompts Script;
  THTMLLabel Label;
  QList<QUrl> Opened;
  // The recording opener returns this, so a test sets it to false to reach the failure path.
  bool OpenSucceeds = true;

  void SetUp() override {
    // The opener is set for the whole process and captures this fixture, so TearDown clears it
    // with an empty function; otherwise a later click would call into a destroyed fixture.
    SetUrlOpener([this](const QUrl& url) {
      Opened << url;
      return OpenSucceeds;
    });
    Label.setText(QStringLiteral("www.example.org"));
    Label.SetFontColor(clBlue);
    Label.SetHTMLColor(clFuchsia);
  }
  void TearDown() override { SetUrlOpener({}); }

  void Enter() {
    // The event goes straight to the label, so no window has to be shown and no real pointer
    // moved.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&Label, &e);
  }
  void Leave() {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&Label, &e);
  }
  // The colour actually painted, taken from the palette, as opposed to the FontColor property the
  // label reports.
  QColor ShownColor() const { return Label.palette().color(QPalette::WindowText); }
};

}  // namespace

TEST_F(HTMLLabel, EnteringShowsTheHoverColourAndAHandLeavingRestoresBoth) {
  Enter();
  EXPECT_EQ(Label.FontColor(), clFuchsia);
  EXPECT_EQ(ShownColor(), ColorToQColor(clFuchsia));
  EXPECT_EQ(Label.cursor().shape(), Qt::PointingHandCursor);

  Leave();
  EXPECT_EQ(Label.FontColor(), clBlue);
  EXPECT_EQ(ShownColor(), ColorToQColor(clBlue));
  EXPECT_EQ(Label.cursor().shape(), Qt::ArrowCursor);
}

// With blue set, a second enter must not store fuchsia as the colour to bring back, so the one
// leave after two enters still gives blue.
TEST_F(HTMLLabel, ASecondEnterDoesNotMakeTheHoverColourTheLabelsOwn) {
  Enter();
  Enter();
  Leave();
  EXPECT_EQ(Label.FontColor(), clBlue);
  // A leave without an enter leaves the colour alone.
  Leave();
  EXPECT_EQ(Label.FontColor(), clBlue);
}

TEST_F(HTMLLabel, ClickFiresTheClickThenOpensTheFixedAddressNotTheCaption) {
  QStringList order;
  Label.OnClick = [&](QObject* sender) {
    EXPECT_EQ(sender, &Label);
    order << QStringLiteral("click:%1").arg(Opened.size());
  };
  Label.Click();
  EXPECT_EQ(order, QStringList{"click:0"});
  ASSERT_EQ(Opened.size(), 1);
  EXPECT_EQ(Opened.first(), THTMLLabel::MakerAddress);
  EXPECT_TRUE(Script.Log.isEmpty());
}

TEST_F(HTMLLabel, AnAddressThatCannotBeOpenedIsReportedAsAnError) {
  OpenSucceeds = false;
  Label.Click();
  EXPECT_EQ(Script.Log, QStringList{"box: Fehler|Die Web-Seite konnte nicht angezeigt werden. Eventuell besteht "
                                    "keine Internet-Verbindung."});
  EXPECT_EQ(Script.BoxIcons, QList<TMsgIcon>{mtError});
}

TEST_F(HTMLLabel, AnOpenerThatThrowsIsSwallowed) {
  SetUrlOpener([](const QUrl&) -> bool { throw std::runtime_error("no desktop"); });
  EXPECT_NO_THROW(Label.Click());
}

// The label needs a size so that the point (5, 5) of both clicks falls inside it.
TEST_F(HTMLLabel, ALeftClickOnTheLabelOpensThePageOtherButtonsDoNot) {
  Label.resize(120, 16);
  QTest::mouseClick(&Label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(Opened.isEmpty());
  QTest::mouseClick(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(Opened.size(), 1);
}
