// A label that works as a web link: a hand pointer and its own colour while the mouse is
// over it, and a click opens the maker's web page in the desktop's browser.
#pragma once

#include <QLabel>
#include <QUrl>
#include <functional>

#include "platform/Graphics.h"

// Opens an address (a web page, a folder) with the desktop's program for it, as the
// Windows shell does; false when nothing could be started. Tests replace the opener.
using TUrlOpener = std::function<bool(const QUrl&)>;
bool ShellOpenUrl(const QUrl& Url);
// Installs an opener; an empty one restores the desktop's.
void SetUrlOpener(TUrlOpener Opener);
// Opens a folder in the desktop's file manager. Failed runs when none could show it: at once,
// or, when the desktop's launcher only learns that later, once it has given up.
void ShellOpenFolder(const QString& Folder, const std::function<void()>& Failed);

class THTMLLabel : public QLabel {
  Q_OBJECT
public:
  explicit THTMLLabel(QWidget* parent = nullptr);

  // The address every link label opens; the caption only shows it.
  static const QUrl MakerAddress;

  // Colour of the text while the mouse is over the label.
  TColor HTMLColor() const { return FHTMLColor; }
  void SetHTMLColor(TColor Value);
  // The text colour (the font's colour).
  TColor FontColor() const;
  void SetFontColor(TColor Value);

  // The label's normal click, fired before the page is opened.
  std::function<void(QObject*)> OnClick;

  // What the mouse does, callable by tests.
  void MouseEnter();
  void MouseLeave();
  void Click();

protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  TColor FHTMLColor;
  TColor FFontColor;
  TColor FSavedColor;
  bool FInside = false;
};
