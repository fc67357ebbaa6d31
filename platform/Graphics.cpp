/*
 * Converts the editor's colour, font and cursor values to Qt's and picks readable text colours. A
 * TColor with high byte 0x80 is looked up in the application palette, and any other is read as BGR
 * bytes. ReadableTextColor compares the WCAG contrast of the resolved pair and substitutes a
 * palette text colour, or black or white, when it is too low. TFont keeps its height in pixels and
 * derives points from its pixels per inch.
 */
#include "platform/Graphics.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <cmath>

QColor ColorToQColor(TColor c) {
  const uint32_t v = static_cast<uint32_t>(c);
  if ((v & 0xFF000000u) == 0x80000000u) {
    const QPalette pal = QGuiApplication::palette();
    // Several indices share one palette role: 0, 10, 11 and 15 all give Button.
    switch (v & 0xFF) {
      case 0: return pal.color(QPalette::Button);                       // scroll bar
      case 1: return pal.color(QPalette::Dark);                         // desktop
      case 2: return pal.color(QPalette::Active, QPalette::Highlight);  // captions
      case 3: return pal.color(QPalette::Inactive, QPalette::Highlight);
      case 4: return pal.color(QPalette::Window);                       // menu
      case 5: return pal.color(QPalette::Base);                         // window
      case 6: return pal.color(QPalette::Shadow);
      case 7: return pal.color(QPalette::WindowText);
      case 8: return pal.color(QPalette::Text);
      case 9: return pal.color(QPalette::Active, QPalette::HighlightedText);
      case 10:
      case 11: return pal.color(QPalette::Button);
      case 12: return pal.color(QPalette::Dark);                        // application work space
      case 13: return pal.color(QPalette::Highlight);
      case 14: return pal.color(QPalette::HighlightedText);
      case 15: return pal.color(QPalette::Button);                      // button face
      case 16: return pal.color(QPalette::Mid);                         // button shadow
      case 17: return pal.color(QPalette::Disabled, QPalette::Text);
      case 18: return pal.color(QPalette::ButtonText);
      case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
      case 20: return pal.color(QPalette::Light);                       // button highlight
      case 21: return pal.color(QPalette::Shadow);
      case 22: return pal.color(QPalette::Midlight);
      case 23: return pal.color(QPalette::ToolTipText);
      case 24: return pal.color(QPalette::ToolTipBase);
      // An index past 24 gives the window colour.
      default: return pal.color(QPalette::Window);
    }
  }
  // Red is the low byte, so clRed 0x0000FF gives (255, 0, 0). Any high byte other than 0x80 is
  // ignored.
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

TColor QColorToColor(const QColor& c) { return RGBToColor(c.red(), c.green(), c.blue()); }

namespace {
bool IsSystemColor(TColor c) { return (static_cast<uint32_t>(c) & 0xFF000000u) == 0x80000000u; }

double RelativeLuminance(const QColor& c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    // Applies the sRGB transfer curve: channels at or below 0.04045 are linear, and the rest
    // follow the 2.4 power.
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Below this text is hard to read. Black on the light button face has 18, a fuchsia link
// hovered there 2.7; black on a dark button face has 1.7, navy on a dark window 1.1.
constexpr double kReadableContrast = 2.5;

// The system colour meant for text on a system background.
TColor TextColorFor(TColor Background) {
  switch (Background) {
    case clMenu: return clMenuText;
    case clWindow: return clWindowText;
    case clHighlight: return clHighlightText;
    case clActiveCaption: return clCaptionText;
    case clInactiveCaption: return clInactiveCaptionText;
    case clInfoBk: return clInfoText;
    case clBtnShadow: return clBtnHighlight;
    default: return clBtnText;
  }
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // Example: black on white is (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextColor(TColor Text, TColor Background) {
  const QColor text = ColorToQColor(Text);
  // Two fixed or two system colours are returned without a contrast check.
  if (IsSystemColor(Text) == IsSystemColor(Background)) return text;
  const QColor back = ColorToQColor(Background);
  if (ContrastRatio(text, back) >= kReadableContrast) return text;
  // Only a system background has a matching system text colour to try.
  if (IsSystemColor(Background)) {
    const QColor matching = ColorToQColor(TextColorFor(Background));
    if (ContrastRatio(matching, back) >= kReadableContrast) return matching;
  }
  const QColor black(0, 0, 0), white(255, 255, 255);
  // On a tie, black wins.
  return ContrastRatio(black, back) >= ContrastRatio(white, back) ? black : white;
}

int ScreenPixelsPerInch() {
  // Without a GUI application or without a screen, 96 is assumed.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) return qRound(s->logicalDotsPerInchY());
  return 96;
}

// Reads the screen at construction, replacing the member default of 96.
TFont::TFont() : FPixelsPerInch(ScreenPixelsPerInch()) {}

int TFont::Size() const {
  // Delphi rounds half away from zero: Size = -MulDiv(Height, 72, ppi).
  const double s = -static_cast<double>(FHeight) * 72.0 / FPixelsPerInch;
  return static_cast<int>(std::lround(s));
}

void TFont::SetSize(int points) {
  // Example: 11 points at 96 ppi is -14.67, stored as -15, so Size and Height do not round-trip
  // for every Height.
  const double h = -static_cast<double>(points) * FPixelsPerInch / 72.0;
  FHeight = static_cast<int>(std::lround(h));
}

QFont TFont::ToQFont() const {
  QFont f(FName);
  // Either sign is used as the pixel size, and a Height of 0 keeps QFont's default size.
  if (FHeight < 0) f.setPixelSize(-FHeight);
  else if (FHeight > 0) f.setPixelSize(FHeight);  // cell height: close enough
  f.setBold(FStyle.Contains(fsBold));
  f.setItalic(FStyle.Contains(fsItalic));
  f.setUnderline(FStyle.Contains(fsUnderline));
  f.setStrikeOut(FStyle.Contains(fsStrikeOut));
  if (FPitch == fpFixed) f.setFixedPitch(true);
  // TypeWriter steers font matching towards a monospaced face when the name does not resolve.
  f.setStyleHint(FPitch == fpFixed ? QFont::TypeWriter : QFont::AnyStyle);
  return f;
}

Qt::CursorShape CursorToShape(TCursor c) {
  switch (c) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    // Unlisted values, crDefault and crArrow among them, give the arrow.
    default: return Qt::ArrowCursor;
  }
}
