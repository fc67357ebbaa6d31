// The character set of the active editor window ("Zeichensatz" in "&Einstellungen") and the
// data inspector dock with its switch in "&Fenster".
#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>

#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untDataDock.h"
#include "app/untMain.h"
#include "hexeditor/VXHTranslation.h"
#include "platform/Dialogs.h"

namespace {

constexpr int kUnicodeItem = 6;
constexpr int kUnicodeBigEndianItem = 7;

// A host program may fill the custom tables; until then the kind is the identity.
bool CustomTableSet() {
  for (int i = 0; i < 256; ++i)
    if (CustomFromForeign[i] != i || CustomToForeign[i] != i) return true;
  return false;
}

int CharsetItemOf(const TVXHexEditorEx& c) {
  if (c.UnicodeChars()) return c.UnicodeBigEndian() ? kUnicodeBigEndianItem : kUnicodeItem;
  return c.Translation();
}

}  // namespace

void TfrmMain::CreateCharsetCommands() {
  miOptions->addSeparator();
  miCharset = miOptions->addMenu(QStringLiteral("&Zeichensatz"));
  miCharset->setObjectName(QStringLiteral("miCharset"));
  grpCharset = new QActionGroup(this);
  // No entry is checked while no editor window is open.
  grpCharset->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const char* const names[] = {"miCharsetWindows", "miCharsetDos8", "miCharsetASCII", "miCharsetMac",
                               "miCharsetBCD", "miCharsetCustom", "miCharsetUnicode", "miCharsetUnicodeBE"};
  // Where each name takes its access key: the first letter, but "Unicode &Big Endian".
  const int accessKeys[] = {0, 0, 0, 0, 0, 0, 0, 8};
  for (int i = 0; i < 8; ++i) {
    QString caption = i < kUnicodeItem ? TranslationName(static_cast<TVXHTranslationKind>(i))
                      : i == kUnicodeItem ? VXHStrings::UnicodeName
                                          : VXHStrings::UnicodeBigEndianName;
    caption.insert(accessKeys[i], u'&');
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(names[i]));
    a->setCheckable(true);
    a->setData(i);
    grpCharset->addAction(a);
    miCharset->addAction(a);
    CharsetItems << a;
  }
  connect(grpCharset, &QActionGroup::triggered, this, [this](QAction* a) {
    Guarded([&] { miCharsetClick(a); });
    // The group has already moved the check mark; it goes back where a refused switch left it.
    UpdateCharsetCommands();
  });
  connect(miCharset, &QMenu::aboutToShow, this, [this] { UpdateCharsetCommands(); });

  frmInspector = new TfrmInspector(this);
  addDockWidget(Qt::RightDockWidgetArea, frmInspector);
  frmInspector->hide();
  miWindowInspector = frmInspector->toggleViewAction();
  miWindowInspector->setText(QStringLiteral("&Dateninspektor"));
  miWindowInspector->setObjectName(QStringLiteral("miWindowInspector"));
  // Before the list of open windows, which is rebuilt behind the fixed items.
  miWindow->addSeparator();
  miWindow->addAction(miWindowInspector);
  // Also emitted while the main window is being destroyed, so the handler must not touch it.
  connect(MDIClient(), &QMdiArea::subWindowActivated, frmInspector, [inspector = frmInspector](QMdiSubWindow* w) {
    auto* frm = qobject_cast<TfrmDavAru*>(w);
    inspector->SetEditor(frm && !frm->IsClosed() ? frm->davaruMain : nullptr);
  });
}

void TfrmMain::miCharsetClick(QAction* Sender) {
  TVXHexEditorEx* c = ActiveEditor();
  if (!c) return;
  const int item = Sender->data().toInt();
  if (item < kUnicodeItem) {
    if (c->UnicodeChars()) {
      c->SetUnicodeChars(false);
      // The 16-bit display leaves the unit at two bytes; byte-wise text edits byte by byte again.
      c->SetBytesPerUnit(1);
      // The byte order belongs to the 16-bit entries: pasted Unicode text arrives low byte
      // first again while an 8-bit set is shown.
      c->SetUnicodeBigEndian(false);
    }
    c->SetTranslation(static_cast<TVXHTranslationKind>(item));
  } else {
    // Refused with the editor's message when rows, columns or the document have an odd
    // number of bytes; nothing has changed then.
    c->SetUnicodeChars(true);
    c->SetUnicodeBigEndian(item == kUnicodeBigEndianItem);
  }
  frmInspector->Refresh();
}

void TfrmMain::UpdateCharsetCommands() {
  TVXHexEditorEx* c = ActiveEditor();
  const int checked = c ? CharsetItemOf(*c) : -1;
  grpCharset->setEnabled(c != nullptr);
  for (QAction* a : CharsetItems) {
    const int item = a->data().toInt();
    if (a->isChecked() != (item == checked)) a->setChecked(item == checked);
  }
  const bool custom = CustomTableSet() || checked == tkCustom;
  if (CharsetItems.at(tkCustom)->isVisible() != custom) CharsetItems.at(tkCustom)->setVisible(custom);
  frmInspector->SetEditor(c);
  frmInspector->UpdateReadOnly();
}

void TfrmMain::LoadDockState(QDockWidget* Dock, const TInspectorOptions& o) {
  if (o.LeftSide) addDockWidget(Qt::LeftDockWidgetArea, Dock);
  if (o.Floating) {
    Dock->setFloating(true);
    // A place that no screen shows any more (another monitor set-up) is left to the window system.
    const QRect& g = o.FloatingGeometry;
    const QScreen* screen = g.isEmpty() ? nullptr : QGuiApplication::screenAt(g.center());
    if (screen) Dock->setGeometry(g);
  } else if (o.Width > 0) {
    resizeDocks({Dock}, {o.Width}, Qt::Horizontal);
  }
  Dock->setVisible(o.Visible);
}

void TfrmMain::SaveDockState(QDockWidget* Dock, TInspectorOptions& o) {
  o.Visible = !Dock->isHidden();
  o.LeftSide = dockWidgetArea(Dock) == Qt::LeftDockWidgetArea;
  o.Floating = Dock->isFloating();
  // Sizes are only known for a dock that has been shown; otherwise the stored ones stay.
  if (!Dock->isHidden()) {
    if (Dock->isFloating())
      o.FloatingGeometry = Dock->geometry();
    else
      o.Width = Dock->width();
  }
}

void TfrmMain::LoadInspectorState() {
  ReadInspectorSettings(IniFileName);
  frmInspector->cbBigEndian->setChecked(InspectorOptions.BigEndian);
  LoadDockState(frmInspector, InspectorOptions);
}

void TfrmMain::SaveInspectorState(TIniFile& Ini) {
  InspectorOptions.BigEndian = frmInspector->cbBigEndian->isChecked();
  SaveDockState(frmInspector, InspectorOptions);
  WriteInspectorSettings(Ini);
}
