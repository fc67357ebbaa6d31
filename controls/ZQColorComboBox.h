// A drop-down list of 134 colour swatches: the 125 colours whose red, green and blue each
// take one of five levels, then nine greys.
#pragma once

#include <QComboBox>
#include <functional>

#include "platform/Graphics.h"

class TZQColorComboBox : public QComboBox {
  Q_OBJECT
public:
  static constexpr int ColorCount = 134;

  explicit TZQColorComboBox(QWidget* parent = nullptr);

  // The colour of entry Index (0 .. ColorCount - 1).
  static TColor EntryColor(int Index);
  // The entry a colour value selects: the first equal entry, else the nearest one by the
  // distance |c - v| on wrapping 32-bit integers (the first of equal distances).
  static int NearestEntry(TColor Value);

  TColor ColorValue() const { return FColorValue; }
  // Selects the entry NearestEntry(Value) and takes that entry's colour (not Value);
  // the change event fires every time, also when nothing changed.
  void SetColorValue(TColor Value);

  // The change event: a new entry was chosen, or ColorValue was written.
  std::function<void(QObject* Sender)> OnChange;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  void EntryChosen(int Index);
  TColor FColorValue = 0;
};
