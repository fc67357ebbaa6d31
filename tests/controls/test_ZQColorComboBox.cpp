// The colour combo: its 134 entries, the nearest-colour rule, the change event and drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>

#include "controls/ZQColorComboBox.h"

namespace {

TColor Rgb(int r, int g, int b) { return RGBToColor(r, g, b); }

struct NearestCase {
  uint32_t Value;
  int Entry;
  TColor Color;
};

}  // namespace

TEST(ZQColorComboBox, EntriesAreTheLevelColoursThenNineGreys) {
  TZQColorComboBox cb;
  ASSERT_EQ(cb.count(), 134);
  EXPECT_EQ(cb.currentIndex(), 0);
  EXPECT_EQ(cb.ColorValue(), clBlack);
  EXPECT_EQ(cb.width(), 100);
  EXPECT_EQ(TZQColorComboBox::EntryColor(0), clBlack);
  EXPECT_EQ(TZQColorComboBox::EntryColor(1), Rgb(0, 0, 0x40));     // blue varies fastest
  EXPECT_EQ(TZQColorComboBox::EntryColor(5), Rgb(0, 0x40, 0));
  EXPECT_EQ(TZQColorComboBox::EntryColor(25), Rgb(0x40, 0, 0));    // red slowest
  EXPECT_EQ(TZQColorComboBox::EntryColor(124), clWhite);
  const int greys[9] = {0x00, 0x40, 0x80, 0xC0, 0xFF, 0x20, 0x60, 0xA0, 0xE0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(TZQColorComboBox::EntryColor(125 + i), Rgb(greys[i], greys[i], greys[i])) << i;
  for (int i = 0; i < cb.count(); ++i) {
    EXPECT_TRUE(cb.itemText(i).isEmpty());
    EXPECT_EQ(cb.itemData(i).toInt(), TZQColorComboBox::EntryColor(i));
  }
}

TEST(ZQColorComboBox, ColorValueTakesTheFirstEqualOrTheNearestEntry) {
  // The distance is |c - v| on 32-bit integers that wrap around, so it is a distance of the
  // packed $00BBGGRR numbers, not of the colours as the eye sees them.
  const NearestCase cases[] = {
      {0x00000000, 0, clBlack},
      {0x00400000, 1, Rgb(0, 0, 0x40)},
      {0x00FFFFFF, 124, clWhite},               // the white grey 129 comes later
      {0x00808080, 62, clGray},                 // before the grey entry 127
      {0x00202020, 130, Rgb(0x20, 0x20, 0x20)},  // only among the last four greys
      {0x00000010, 0, clBlack},
      {0x00000020, 0, clBlack},                 // as near to red $40: the first one wins
      {0x00A8FFFF, 132, Rgb(0xA0, 0xA0, 0xA0)},  // pale yellow lands on a grey
      {0x0000FFFE, 120, clYellow},
      {0x8000000F, 124, clWhite},               // clBtnFace: every system colour gives white
      {0x80000005, 124, clWhite},
      {0xFFFFFFFF, 0, clBlack},                 // -1 is one step from black when wrapping
      {0x7FFFFFFF, 124, clWhite},
      {0x80000000, 124, clWhite},               // the difference -2^31 is the largest, not negative
  };
  TZQColorComboBox cb;
  for (const NearestCase& c : cases) {
    const auto v = static_cast<TColor>(c.Value);
    EXPECT_EQ(TZQColorComboBox::NearestEntry(v), c.Entry) << std::hex << c.Value;
    cb.SetColorValue(v);
    EXPECT_EQ(cb.currentIndex(), c.Entry) << std::hex << c.Value;
    EXPECT_EQ(cb.ColorValue(), c.Color) << std::hex << c.Value;
  }
}

TEST(ZQColorComboBox, ChangeEventFiresOnEveryWriteAndOnAChoice) {
  TZQColorComboBox cb;
  QList<TColor> seen;
  cb.OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &cb);
    seen << cb.ColorValue();
  };
  cb.SetColorValue(clBlack);  // unchanged, fires all the same
  cb.SetColorValue(clBtnFace);
  EXPECT_EQ(seen, QList<TColor>({clBlack, clWhite}));

  // Choosing with the keyboard on the closed list.
  cb.show();
  cb.setFocus();
  cb.SetColorValue(clBlack);
  seen.clear();
  QTest::keyClick(&cb, Qt::Key_Down);
  EXPECT_EQ(cb.currentIndex(), 1);
  EXPECT_EQ(seen, QList<TColor>({Rgb(0, 0, 0x40)}));
  EXPECT_EQ(cb.ColorValue(), Rgb(0, 0, 0x40));
}

TEST(ZQColorComboBox, TheBoxShowsTheColourInsetInWhite) {
  TZQColorComboBox cb;
  cb.SetColorValue(clRed);
  cb.resize(cb.sizeHint());
  const QImage img = cb.grab().toImage();
  QStyleOptionComboBox opt;
  opt.initFrom(&cb);
  opt.rect = cb.rect();
  const QRect field = cb.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &cb);
  const qreal dpr = img.devicePixelRatio();
  EXPECT_EQ(img.pixelColor((QPointF(field.center()) * dpr).toPoint()), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor((QPointF(field.left(), field.center().y()) * dpr).toPoint()), QColor(Qt::white));
}
