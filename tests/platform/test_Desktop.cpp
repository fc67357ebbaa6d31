// German formats whatever the system's locale, the file dialog's detail columns in them, and
// text colours that stay readable under a dark desktop palette.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPalette>
#include <QTest>
#include <QTreeView>

#include "common/TempDir.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

namespace {

class GermanFormats : public ::testing::Test {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());  // what a system without a locale gives
    InstallGermanLocale();
  }
  void TearDown() override { QLocale::setDefault(Saved); }
  QLocale Saved;
};

}  // namespace

TEST_F(GermanFormats, SizesDatesAndTimes) {
  EXPECT_EQ(FormatByteCount(0), QStringLiteral("0 Bytes"));
  EXPECT_EQ(FormatByteCount(1), QStringLiteral("1 Byte"));
  EXPECT_EQ(FormatByteCount(1048576), QStringLiteral("1.048.576 Bytes"));
  EXPECT_EQ(FormatDataSize(1023), QStringLiteral("1.023 Bytes"));
  EXPECT_EQ(FormatDataSize(1536), QStringLiteral("1,50 KiB"));
  EXPECT_EQ(FormatDataSize(qint64(3) << 30), QStringLiteral("3,00 GiB"));
  EXPECT_EQ(QDate(2026, 12, 13).toString(ShortDateFormat()), QStringLiteral("13.12.2026"));
  EXPECT_EQ(QTime(17, 47, 5).toString(LongTimeFormat()), QStringLiteral("17:47:05"));
  EXPECT_EQ(FileDialogDateText(QDateTime(QDate(2026, 12, 13), QTime(17, 47))), QStringLiteral("13.12.2026 17:47"));
}

// Qt's own file dialog lists sizes and dates as the program writes them, in columns wide
// enough that no hour is elided.
TEST_F(GermanFormats, TheFileDialogsDetailColumns) {
  TempDir dir;
  const QString file = dir.Write(QStringLiteral("daten.bin"), QByteArray(2048, 'x'));
  const QDateTime stamp(QDate(2026, 12, 13), QTime(17, 47));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  QFileDialog dlg(nullptr, QStringLiteral("Öffnen"), QFileInfo(file).absolutePath());
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setViewMode(QFileDialog::Detail);
  LocaliseFileDialog(dlg);
  dlg.show();
  auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  QAbstractItemModel* model = view->model();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; }, 5000));
  const QModelIndex name = model->index(0, 0, view->rootIndex());
  EXPECT_EQ(name.data().toString(), QStringLiteral("daten.bin"));
  const QString size = name.siblingAtColumn(1).data().toString();
  const QString date = name.siblingAtColumn(3).data().toString();
  EXPECT_EQ(size, QStringLiteral("2,00 KiB"));
  EXPECT_EQ(date, QStringLiteral("13.12.2026 17:47"));
  const QFontMetrics fm(view->font());
  EXPECT_GT(view->header()->sectionSize(1), fm.horizontalAdvance(size));
  EXPECT_GT(view->header()->sectionSize(3), fm.horizontalAdvance(date));
}

TEST(ReadableText, FixedTextOnASystemBackgroundFollowsADarkPalette) {
  const QPalette saved = QApplication::palette();
  const QColor black(0, 0, 0), white(255, 255, 255), face(0x35, 0x35, 0x35), text(0xEE, 0xEE, 0xEE);

  // A light palette: every colour as it is.
  EXPECT_EQ(ReadableTextColor(clBlack, clBtnFace), black);
  EXPECT_EQ(ReadableTextColor(clNavy, clWindow), ColorToQColor(clNavy));

  QPalette dark = saved;
  for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) dark.setColor(role, face);
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) dark.setColor(role, text);
  QApplication::setPalette(dark);
  const struct {
    TColor Text, Background;
    QColor Drawn;
  } cases[] = {
      {clBlack, clBtnFace, text},                 // the offsets on the button face
      {clNavy, clWindow, text},                   // digits on the window colour
      {clMaroon, clWindow, text},                 // changed bytes
      {clWindowText, clWhite, black},             // a system text on a fixed light cell
      {clYellow, clBtnFace, ColorToQColor(clYellow)},  // readable as it is
      {clNavy, clBlack, ColorToQColor(clNavy)},   // two fixed colours: the user's choice
      {clWindowText, clWindow, text},             // two system colours
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadableTextColor(c.Text, c.Background), c.Drawn) << std::hex << c.Text << " on " << c.Background;
  QApplication::setPalette(saved);
  EXPECT_NEAR(ContrastRatio(black, white), 21.0, 0.01);
}
