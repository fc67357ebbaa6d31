#include "controls/ZQColorComboBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kLevels[5] = {0x00, 0x40, 0x80, 0xC0, 0xFF};
// The four greys after the five level greys halve the steps between those, so the nine
// greys together run from black to white in steps of $20 (the last step being $1F).
constexpr int kExtraGreys[4] = {0x20, 0x60, 0xA0, 0xE0};
constexpr int kLevelColors = 125;

int ItemHeight(const QWidget& w) { return std::max(16, w.fontMetrics().height() + 2); }

// White frame, the colour inset by two pixels left and right and one at top and bottom.
void DrawSwatch(QPainter& p, const QRect& r, TColor c) {
  p.fillRect(r, Qt::white);
  p.fillRect(r.adjusted(2, 1, -2, -1), ColorToQColor(c));
}

class TSwatchDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    DrawSwatch(*p, option.rect, index.data(Qt::UserRole).toInt());
    // No highlight; the entry under the pointer gets the platform's focus rectangle only.
    if (option.state & QStyle::State_Selected) {
      QStyleOptionFocusRect f;
      f.QStyleOption::operator=(option);
      f.backgroundColor = Qt::white;
      const QWidget* w = option.widget;
      (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &f, p, w);
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QWidget* w = option.widget;
    return {100, w ? ItemHeight(*w) : 16};
  }
};

}  // namespace

TColor TZQColorComboBox::EntryColor(int Index) {
  if (Index < 0 || Index >= ColorCount) return clBlack;
  if (Index < kLevelColors) return RGBToColor(kLevels[Index / 25], kLevels[Index / 5 % 5], kLevels[Index % 5]);
  const int i = Index - kLevelColors;
  const int v = i < 5 ? kLevels[i] : kExtraGreys[i - 5];
  return RGBToColor(v, v, v);
}

int TZQColorComboBox::NearestEntry(TColor Value) {
  int best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int i = 0; i < ColorCount; ++i) {
    const TColor c = EntryColor(i);
    if (c == Value) return i;
    // The difference wraps around like 32-bit arithmetic; its magnitude is taken in 64 bits,
    // so the one difference without a positive 32-bit counterpart counts as the largest.
    const auto diff = static_cast<int32_t>(static_cast<uint32_t>(c) - static_cast<uint32_t>(Value));
    const int64_t distance = std::llabs(static_cast<int64_t>(diff));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

TZQColorComboBox::TZQColorComboBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("ZQColorComboBox"));
  setEditable(false);
  setItemDelegate(new TSwatchDelegate(this));
  // A scrolling list of sixteen entries rather than a popup of all 134 over the screen.
  setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  setMaxVisibleItems(16);
  for (int i = 0; i < ColorCount; ++i) {
    const TColor c = EntryColor(i);
    addItem(QString(), c);
    // The entries have no text; the tool tip and screen readers name the colour.
    const QString name = QStringLiteral("Rot %1, Grün %2, Blau %3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
    setItemData(i, name, Qt::ToolTipRole);
    setItemData(i, name, Qt::AccessibleTextRole);
  }
  setCurrentIndex(0);
  FColorValue = EntryColor(0);
  resize(100, sizeHint().height());
  connect(this, &QComboBox::activated, this, [this](int index) { EntryChosen(index); });
}

void TZQColorComboBox::EntryChosen(int Index) {
  if (Index < 0 || Index >= ColorCount) return;
  FColorValue = EntryColor(Index);
  if (OnChange) OnChange(this);
}

void TZQColorComboBox::SetColorValue(TColor Value) {
  const int index = NearestEntry(Value);
  setCurrentIndex(index);
  FColorValue = EntryColor(index);
  if (OnChange) OnChange(this);
}

QSize TZQColorComboBox::sizeHint() const {
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  const QSize box = style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(40, ItemHeight(*this)), this);
  return {100, box.height()};
}

QSize TZQColorComboBox::minimumSizeHint() const { return sizeHint(); }

void TZQColorComboBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  DrawSwatch(p, field, FColorValue);
  if (hasFocus()) {
    QStyleOptionFocusRect f;
    f.initFrom(this);
    f.rect = field;
    f.backgroundColor = Qt::white;
    p.drawPrimitive(QStyle::PE_FrameFocusRect, f);
  }
}
