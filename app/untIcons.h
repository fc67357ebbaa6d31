// The pictures of the main window's image list and the program icon, painted at run time
// so the program carries no image files of its own.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// Image indices of imglstMain.
enum : int {
  iiFileNew = 0, iiFileOpen = 1, iiFileSave = 2, iiCut = 3, iiCopy = 4, iiPaste = 5,
  iiUndo = 6, iiRedo = 7, iiPrint = 8, iiUnused = 9, iiOptions = 10, iiSearch = 11,
  iiReplace = 12, iiSearchAgain = 13
};
constexpr int MainImageCount = 14;

// One picture, square, size × size pixels; an index outside the list gives a transparent picture.
QPixmap PaintMainImage(int index, int size);
// The standard icon name (freedesktop naming) that stands for the picture; empty when none does.
QString MainImageThemeName(int index);
// The desktop's icon of that name where its icon theme has one, as Qt programs on the desktop
// show them; otherwise the program's own picture at 16 and 32 pixels.
QIcon MainImage(int index);
// The program icon at any size (the installed PNG icons are painted by the same code).
QImage PaintProgramIcon(int size);
QIcon ProgramIcon();
