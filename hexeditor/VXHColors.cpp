/*
 * Keeps one editor's colour set. Every setter goes through Store, which ignores an unchanged
 * value; otherwise it writes the value and asks the owner, if there is one, to invalidate its
 * grid. The background also sets the owner's control colour. A copy starts without an owner and
 * takes the colours through Assign, so copying repaints nothing, while assigning into an owned set
 * repaints once for each colour that changes. Two free helpers derive an inverted and a grey
 * colour.
 */
#include "hexeditor/VXHColors.h"
#include "hexeditor/VXHexEditor.h"

TVXHColors::TVXHColors(TCustomVXHexEditor* AOwner) : FOwner(AOwner) {}

// FOwner is null before Assign runs, so the copy's setters reach no editor.
TVXHColors::TVXHColors(const TVXHColors& Source) : FOwner(nullptr) { Assign(Source); }

TVXHColors& TVXHColors::operator=(const TVXHColors& Source) {
  if (this != &Source) Assign(Source);
  return *this;
}

void TVXHColors::Assign(const TVXHColors& Source) {
  if (this == &Source) return;
  SetBackground(Source.FBackground);
  SetChangedText(Source.FChangedText);
  SetCursorFrame(Source.FCursorFrame);
  SetNonFocusCursorFrame(Source.FNonFocusCursorFrame);
  SetOffset(Source.FOffset);
  SetOddColumn(Source.FOddColumn);
  SetEvenColumn(Source.FEvenColumn);
  SetChangedBackground(Source.FChangedBackground);
  SetCurrentOffsetBackground(Source.FCurrentOffsetBackground);
  SetCurrentOffset(Source.FCurrentOffset);
  SetOffsetBackGround(Source.FOffsetBackGround);
  SetGrid(Source.FGrid);
  SetFoundBackground(Source.FFoundBackground);
  SetDifferentBackground(Source.FDifferentBackground);
}

// Only the colours are compared: two sets with different owners but the same colours are equal.
bool TVXHColors::operator==(const TVXHColors& o) const {
  return FOffset == o.FOffset && FOddColumn == o.FOddColumn && FEvenColumn == o.FEvenColumn &&
         FCursorFrame == o.FCursorFrame && FNonFocusCursorFrame == o.FNonFocusCursorFrame &&
         FBackground == o.FBackground && FChangedText == o.FChangedText &&
         FChangedBackground == o.FChangedBackground && FCurrentOffsetBackground == o.FCurrentOffsetBackground &&
         FOffsetBackGround == o.FOffsetBackGround && FCurrentOffset == o.FCurrentOffset && FGrid == o.FGrid &&
         FFoundBackground == o.FFoundBackground && FDifferentBackground == o.FDifferentBackground;
}

// The equality test keeps a repeated assignment of the same value from repainting the grid.
void TVXHColors::Store(TColor& field, TColor value) {
  if (field == value) return;
  field = value;
  if (FOwner) FOwner->InvalidateGrid();
}

void TVXHColors::SetOffset(TColor value) { Store(FOffset, value); }
void TVXHColors::SetOddColumn(TColor value) { Store(FOddColumn, value); }
void TVXHColors::SetEvenColumn(TColor value) { Store(FEvenColumn, value); }
void TVXHColors::SetCursorFrame(TColor value) { Store(FCursorFrame, value); }
void TVXHColors::SetNonFocusCursorFrame(TColor value) { Store(FNonFocusCursorFrame, value); }
void TVXHColors::SetChangedText(TColor value) { Store(FChangedText, value); }
void TVXHColors::SetChangedBackground(TColor value) { Store(FChangedBackground, value); }
void TVXHColors::SetCurrentOffsetBackground(TColor value) { Store(FCurrentOffsetBackground, value); }
void TVXHColors::SetOffsetBackGround(TColor value) { Store(FOffsetBackGround, value); }
void TVXHColors::SetCurrentOffset(TColor value) { Store(FCurrentOffset, value); }
void TVXHColors::SetGrid(TColor value) { Store(FGrid, value); }

void TVXHColors::SetBackground(TColor value) {
  // Returning here also keeps the owner's control colour from being set again to the same value;
  // the control colour is set before the field changes.
  if (FBackground == value) return;
  // The control colour is what the unpainted cells show, so it follows the background.
  if (FOwner) FOwner->SetColor(value);
  Store(FBackground, value);
}

// ------------------------------------------------------------------ helpers

TColor InvertColor(TColor c) { return QColorToColor(ColorToQColor(c)) ^ 0xFFFFFF; }

TColor GrayColor(TColor c) {
  const QColor q = ColorToQColor(c);
  // The weights add up to 256, so a grey keeps its level: white gives 255*256/256 = 255, and pure
  // red gives 74*255/256 = 73.
  const int v = (74 * q.red() + 146 * q.green() + 36 * q.blue()) / 256;
  return RGBToColor(v, v, v);
}

void TVXHColors::SetFoundBackground(TColor value) { Store(FFoundBackground, value); }
void TVXHColors::SetDifferentBackground(TColor value) { Store(FDifferentBackground, value); }
