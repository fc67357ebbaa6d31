/*
 * Starts the program and runs its main window. RunProgram sets up the application, lets
 * ProcessCommandLine take over a list of files handed over by the shell into StartupFiles, then
 * builds TfrmMain. Its constructor creates the actions, menus, toolbar and status bar, and ends
 * with FormCreate, which reads the settings file into DavAruOptions and the recent lists. The
 * first time the window is shown, FormShow opens the listed files as editor windows and applies
 * the stored settings to each one. On closing, FormCloseQuery closes every editor window, and then
 * FormClose writes all state back in one step; the rest of the file places, cascades, tiles and
 * lists the editor windows inside the MDI area.
 */
#include "app/untMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "app/untCompareSession.h"
#include "app/untHexFrm.h"
#include "app/untIcons.h"
#include "app/untIniFile.h"
#include "app/untProgress.h"
#include "hexeditorex/VXHFormatDialog.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

// Filled and sorted by ProcessCommandLine and read by FormShow, which opens at most
// kMaxStartupFiles of them.
QStringList StartupFiles;
// True only when the arguments were exactly a list file followed by "0"; when it is false,
// FormShow opens nothing.
bool StartedFromShell = false;

namespace {
constexpr TColor kClientColor = 0x00B4F0F0;
const QString kProgramTitle = QStringLiteral("ZQ HEXEditor 1.1");
constexpr int kMaxStartupFiles = 10;
// Pixel widths of the five status panels in order; CreateStatusBar fixes the first four and treats
// the last only as a minimum.
constexpr int kStatusPanelWidths[] = {100, 130, 52, 52, 50};
const QString kListFileError = QStringLiteral("Fehler beim Öffnen der markierten Dateien ...");

// Runs one handler of a menu command inside the error boundary.
template <typename F>
void connectGuarded(QAction* action, F&& fn) {
  // The action is the context object, so the connection ends when the action is destroyed; each
  // trigger runs the handler through Guarded.
  QObject::connect(action, &QAction::triggered, action, [fn = std::forward<F>(fn)] { Guarded(fn); });
}
}  // namespace

// ---------------------------------------------------------------- program start

QStringList SplitListFileLines(const QString& text) {
  // Each of CR, LF and the pair CR LF counts as one break, and empty lines inside are kept. For
  // example, "a\r\nb\n\nc" gives "a", "b", "" and "c". A trailing break adds no empty last line.
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    lines << text.mid(start, i - start);
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << text.mid(start);
  return lines;
}

// Sorts by the case-folded text with a locale-aware compare. The sort is stable, so two paths that
// fold to the same key keep the order they had in the list file.
void SortStartupList(QStringList& list) {
  std::vector<std::pair<QString, QString>> keyed;
  keyed.reserve(list.size());
  for (const QString& s : list) keyed.emplace_back(s.toCaseFolded(), s);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return QString::localeAwareCompare(a.first, b.first) < 0;
  });
  list.clear();
  for (auto& k : keyed) list << k.second;
}

// Both globals are reset first, so every early return leaves no startup files. params excludes the
// program name (RunProgram passes arguments().mid(1)), so the shell form is exactly two entries
// with "0" second.
void ProcessCommandLine(const QStringList& params) {
  StartedFromShell = false;
  StartupFiles.clear();
  if (params.size() != 2 || params.at(1) != QStringLiteral("0")) return;
  StartedFromShell = true;

  const QString& listFile = params.at(0);
  QFile file(listFile);
  // A missing or unopenable list file is reported and left where it is.
  if (!FileExists(listFile) || !file.open(QIODevice::ReadOnly)) {
    Prompts().ShowMessage(kListFileError);
    return;
  }
  QByteArray data = file.readAll();
  // readAll returns whatever it got, so the error state is checked separately before the data is
  // used.
  const bool readFailed = file.error() != QFileDevice::NoError;
  file.close();
  if (readFailed) {
    // The list stays where it is: it was not taken over.
    Prompts().ShowMessage(kListFileError);
    return;
  }
  // A matching three-byte prefix is dropped before decoding, so it never becomes part of the first
  // path.
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QStringList lines = SplitListFileLines(QFile::decodeName(data));
  SortStartupList(lines);
  StartupFiles = lines;
  // The list file is deleted only after its lines are stored in StartupFiles; the result of the
  // delete is not checked.
  DeleteFile(listFile);
}

// Every value goes through its property setter, in this order; a value the control refuses
// raises at its step and the later steps do not run.
void ApplySettings(TVXHexEditorEx& editor) {
  // Takes DavAruOptions as it is when called, so ReadSettings must already have run.
  const TZQDavAruOptions& o = DavAruOptions;
  editor.SetDrawGridLines(o.DrawGridLines);
  editor.SetDrawGutter3D(o.Draw3DGutter);
  editor.SetShowRuler(o.ShowRuler);
  editor.SetMaskChar(o.MaskChar);
  editor.SetBytesPerColumn(o.BytesPerColumn);
  editor.SetBytesPerRow(o.BytesPerRow);
  editor.SetHexLowerCase(o.HexLowerCase);
  editor.SetBackupExtension(o.BackupExt);
  editor.SetCreateBackup(o.CreateBackup);

  // One copy of the editor font is changed step by step and handed back after each property. That
  // way each value passes the setter on its own, and a refused value stops the later ones.
  TFont font = editor.Font();
  font.SetHeight(o.HEFontHeight);
  editor.SetFont(font);
  font.SetName(o.HEFontName);
  editor.SetFont(font);
  // A stored pitch outside fpDefault..fpFixed becomes fpDefault rather than being cast into the
  // enum.
  font.SetPitch(o.HEFontPitch >= fpDefault && o.HEFontPitch <= fpFixed ? static_cast<TFontPitch>(o.HEFontPitch)
                                                                        : fpDefault);
  editor.SetFont(font);
  font.SetSize(o.HEFontSize);  // after the height: the size decides
  editor.SetFont(font);
  TFontStyles style;
  if (o.HEFontStyleBold) style.Include(fsBold);
  if (o.HEFontStyleItalic) style.Include(fsItalic);
  if (o.HEFontStyleUnderline) style.Include(fsUnderline);
  if (o.HEFontStyleStrikeout) style.Include(fsStrikeOut);
  font.SetStyle(style);  // exactly the stored styles, not added to the current ones
  editor.SetFont(font);

  editor.SetOffsetFormat(o.OffsetFormat);
  // The color setters act on the editor's own color set through this reference.
  TVXHColors& c = editor.Colors();
  c.SetOffset(o.ColorOffset);
  c.SetCurrentOffset(o.ColorActOffset);
  // The character color belongs to the font, not to the color set, so the font is handed to the
  // editor once more.
  font.SetColor(o.ColorChar);
  editor.SetFont(font);
  c.SetEvenColumn(o.ColorEvenColumn);
  c.SetOddColumn(o.ColorOddColumn);
  c.SetChangedText(o.ColorChangedData);
  c.SetGrid(o.ColorGatter);
  c.SetOffsetBackGround(o.BGColorOffset);
  c.SetCurrentOffsetBackground(o.BGColorActOffset);
  c.SetBackground(o.BGColorChar);
  c.SetChangedBackground(o.BGColorChangedData);
  c.SetFoundBackground(o.BGColorFoundData);
  c.SetDifferentBackground(o.BGColorDifferentData);
}

// Name, title, icon and locale are set before any window exists.
void SetUpApplication() {
  QApplication::setApplicationName(QStringLiteral("ZQ HEXEditor"));
  SetApplicationTitle(kProgramTitle);
  QApplication::setWindowIcon(ProgramIcon());
  // Lets the desktop match the windows to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("de.olmand.ZQHEXeditor"));
  InstallGermanLocale();
}

int RunProgram(int argc, char** argv) {
  // Order matters: the application object first, then its setup, then the command line, and only
  // then the window that reads StartupFiles when it is shown.
  TApplication app(argc, argv);
  SetUpApplication();

  // Guarded, so a broken list file is reported and the program still starts without startup files.
  Guarded([&] { ProcessCommandLine(QApplication::arguments().mid(1)); });
  // Built without a settings file, so FormCreate derives the path from the executable.
  TfrmMain frmMain;
  // Showing the window goes through setVisible, which runs FormShow and opens the startup files.
  frmMain.showMaximized();
  return app.exec();
}

// ---------------------------------------------------------------- main window

TfrmMain::TfrmMain(const QString& settingsFile, QWidget* parent)
    : QMainWindow(parent), FSettingsFile(settingsFile) {
  // The UI is built before FormCreate runs at the end, because FormCreate fills miFileLastFiles,
  // miFileLastFolders and miReadOnly.
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(kProgramTitle);
  // The window's default font: 8 points (11 pixels) of a plain sans serif face, which is what
  // makes the fixed status panel widths fit their texts.
  QFont uiFont;
  uiFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  uiFont.setStyleHint(QFont::SansSerif);
  uiFont.setPixelSize(11);
  setFont(uiFont);

  // The MDI area holds every editor window; EditorWindows, the arrangement methods and the window
  // list all read it.
  FMDIClient = new QMdiArea(this);
  FMDIClient->setObjectName(QStringLiteral("MDIClient"));
  FMDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(FMDIClient);

  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();

  // The context menu reuses the same action objects, so enabled state and shortcuts follow the
  // main menu.
  popmnuHedEdt = new QMenu(this);
  popmnuHedEdt->setObjectName(QStringLiteral("popmnuHedEdt"));
  popmnuHedEdt->addAction(acUndo);
  popmnuHedEdt->addAction(acRedo);
  popmnuHedEdt->addSeparator();
  popmnuHedEdt->addAction(acCut);
  popmnuHedEdt->addAction(acCopy);
  popmnuHedEdt->addAction(acPaste);
  popmnuHedEdt->addAction(acSelectAll);
  popmnuHedEdt->addSeparator();
  popmnuHedEdt->addAction(acSearch);
  popmnuHedEdt->addAction(acGoto);
  ConnectFileCommands();
  ConnectEditCommands();
  ConnectOptionsCommands();
  ConnectHelpCommands();
  ConnectPrintCommands();
  // Files dragged from a file manager onto the window are opened.
  setAcceptDrops(true);
  // The paste-format dialog runs through the same modal runner as the other dialogs.
  SetFormatDialogRunner([self = QPointer<TfrmMain>(this)](QDialog& d) {
    // Through a QPointer, so after this window is destroyed the dialog falls back to its plain
    // exec.
    return self ? RunModal(d, self->RunDialog) : d.exec();
  });
  CreateCharsetCommands();
  ConnectChecksumCommands();
  ConnectFindCommands();
  CreateStructureCommands();
  CreateBookmarkCommands();
  ConnectCompareCommands();
  ConnectTransferCommands();

  // An error in one step ends the creation steps; the window is usable all the same.
  Guarded([this] { FormCreate(this); });
}

TfrmMain::~TfrmMain() {
  // The editor windows go with the children, after this window has stopped being one: a
  // comparison running then would still tell this window about its end.
  if (CompareSession) {
    // Disconnected before End, so the end of the comparison no longer reaches a window that is
    // being destroyed.
    CompareSession->disconnect(this);
    CompareSession->End();
  }
}

void TfrmMain::CreateActions() {
  // Each action is owned by the window and kept in ActionList1. imageIndex is stored even when it
  // is -1, which means no icon, and the hint serves as both status tip and tooltip.
  auto make = [this](QAction*& member, const char* name, const QString& caption, const QString& hint,
                     int image, const QKeySequence& shortcut) {
    member = new QAction(caption, this);
    member->setObjectName(QString::fromLatin1(name));
    member->setStatusTip(hint);
    member->setToolTip(hint);
    member->setProperty("imageIndex", image);
    if (image >= 0) member->setIcon(MainImage(image));
    if (!shortcut.isEmpty()) member->setShortcut(shortcut);
    ActionList1 << member;
  };
  const QKeySequence none;
  make(acFileNew, "acFileNew", QStringLiteral("&Neu"), QStringLiteral("Neue Datei"), iiFileNew,
       QKeySequence(Qt::CTRL | Qt::Key_N));
  make(acFileOpen, "acFileOpen", QStringLiteral("Ö&ffnen"), QStringLiteral("Datei öffnen"), iiFileOpen,
       QKeySequence(Qt::CTRL | Qt::Key_O));
  make(acFileSave, "acFileSave", QStringLiteral("&Speichern"), QStringLiteral("Datei speichern"), iiFileSave,
       QKeySequence(Qt::CTRL | Qt::Key_S));
  make(acFileSaveAs, "acFileSaveAs", QStringLiteral("Speichern &unter ..."),
       QStringLiteral("Datei speichern unter"), -1, none);
  make(acClose, "acClose", QStringLiteral("S&chließen"), QStringLiteral("Datei schließen"), -1, none);
  make(acCloseAll, "acCloseAll", QStringLiteral("Alle sc&hließen"), QStringLiteral("Alle Dateien schließen"),
       -1, none);
  make(acPrint, "acPrint", QStringLiteral("&Drucken ..."), QStringLiteral("Drucken"), iiPrint, none);
  make(acUndo, "acUndo", QStringLiteral("&Rückgängig"), QStringLiteral("Rückgängig"), iiUndo,
       QKeySequence(Qt::CTRL | Qt::Key_Z));
  make(acRedo, "acRedo", QStringLiteral("&Widerrufen"), QStringLiteral("Widerrufen"), iiRedo,
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  make(acCut, "acCut", QStringLiteral("&Ausschneiden"), QStringLiteral("Ausschneiden"), iiCut,
       QKeySequence(Qt::CTRL | Qt::Key_X));
  make(acCopy, "acCopy", QStringLiteral("&Kopieren"), QStringLiteral("Kopieren"), iiCopy,
       QKeySequence(Qt::CTRL | Qt::Key_C));
  make(acPaste, "acPaste", QStringLiteral("&Einfügen"), QStringLiteral("Einfügen"), iiPaste,
       QKeySequence(Qt::CTRL | Qt::Key_V));
  make(acSelectAll, "acSelectAll", QStringLiteral("Alles &markieren"), QStringLiteral("Alles markieren"), -1,
       none);
  make(acSearch, "acSearch", QStringLiteral("&Suchen ..."), QStringLiteral("Suchen"), iiSearch,
       QKeySequence(Qt::CTRL | Qt::Key_F));
  make(acSearchAgain, "acSearchAgain", QStringLiteral("&Weitersuchen"), QStringLiteral("Weitersuchen"),
       iiSearchAgain, QKeySequence(Qt::Key_F3));
  make(acReplace, "acReplace", QStringLiteral("Erset&zen ..."), QStringLiteral("Suchen/Ersetzen"), iiReplace,
       QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
  make(acGoto, "acGoto", QStringLiteral("&Gehe zu ..."), QStringLiteral("Gehe zu"), -1,
       QKeySequence(Qt::CTRL | Qt::Key_G));
  // Only these four actions get their handlers in this method.
  connectGuarded(acSearch, [this] { acSearchExecute(); });
  connectGuarded(acSearchAgain, [this] { acSearchAgainExecute(); });
  connectGuarded(acReplace, [this] { acReplaceExecute(); });
  connectGuarded(acGoto, [this] { acGotoExecute(); });
  // Ctrl+P belongs to the options here, not to printing.
  make(acOptions, "acOptions", QStringLiteral("&Optionen ..."), QStringLiteral("Einstellungen"), iiOptions,
       QKeySequence(Qt::CTRL | Qt::Key_P));
}

void TfrmMain::CreateMenus() {
  mnuMain = menuBar();
  mnuMain->setObjectName(QStringLiteral("mnuMain"));
  ShowMenuBarKeyboardSelection(*mnuMain);

  // A null parent makes a top-level menu in the menu bar.
  auto menu = [this](QMenu* parentMenu, const char* name, const QString& caption) {
    QMenu* m = parentMenu ? parentMenu->addMenu(caption) : mnuMain->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // Items made here are owned by the window, not by the menu.
  auto item = [this](QMenu* m, const char* name, const QString& caption, const QKeySequence& shortcut = {}) {
    QAction* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    m->addAction(a);
    return a;
  };

  miFile = menu(nullptr, "miFile", QStringLiteral("&Datei"));
  miFile->addAction(acFileNew);
  miFile->addAction(acFileOpen);
  miFileLastFiles = menu(miFile, "miFileLastFiles", QStringLiteral("Letzte Dateien"));
  // Both recent submenus start disabled; LoadRecentLists enables one that gets entries.
  miFileLastFiles->menuAction()->setEnabled(false);
  miFileLastFolders = menu(miFile, "miFileLastFolders", QStringLiteral("Letzte Ordner"));
  miFileLastFolders->menuAction()->setEnabled(false);
  miFile->addSeparator();
  miFile->addAction(acFileSave);
  miFile->addAction(acFileSaveAs);
  miFile->addSeparator();
  miFile->addAction(acClose);
  miFile->addAction(acCloseAll);
  miFile->addSeparator();
  miFilePrintSetup = item(miFile, "miFilePrintSetup", QStringLiteral("Drucker einrichten ..."));
  miFile->addAction(acPrint);
  miFile->addSeparator();
  miFileExit = item(miFile, "miFileExit", QStringLiteral("&Beenden"));
  connectGuarded(miFileExit, [this] { miFileExitClick(); });

  miEdit = menu(nullptr, "miEdit", QStringLiteral("&Bearbeiten"));
  miEdit->addAction(acUndo);
  miEdit->addAction(acRedo);
  miEdit->addSeparator();
  miEdit->addAction(acCut);
  miEdit->addAction(acCopy);
  miEdit->addAction(acPaste);
  miEdit->addAction(acSelectAll);
  miEdit->addSeparator();
  miEditInsertNibble = item(miEdit, "miEditInsertNibble", QStringLiteral("Halbbyte einfügen"),
                            QKeySequence(Qt::CTRL | Qt::Key_I));
  // The nibble items start disabled.
  miEditInsertNibble->setEnabled(false);
  miEditDeleteNibble = item(miEdit, "miEditDeleteNibble", QStringLiteral("Halbbyte löschen"),
                            QKeySequence(Qt::CTRL | Qt::Key_D));
  miEditDeleteNibble->setEnabled(false);
  miEdit->addSeparator();
  miEdit->addAction(acSearch);
  miEdit->addAction(acSearchAgain);
  miEdit->addAction(acReplace);
  miEdit->addSeparator();
  miEdit->addAction(acGoto);

  miOptions = menu(nullptr, "miOptions", QStringLiteral("&Einstellungen"));
  miOptionsWinExplorer = item(miOptions, "miOptionsWinExplorer", QStringLiteral("&Windows-Explorer öffnen"),
                              QKeySequence(Qt::Key_F6));
  miReadOnly = item(miOptions, "miReadOnly", QStringLiteral("&Bearbeitungsmodus"), QKeySequence(Qt::Key_F2));
  miReadOnly->setCheckable(true);
  miOptions->addAction(acOptions);

  miBookmarks = menu(nullptr, "miBookmarks", QStringLiteral("&Lesezeichen"));
  miSetBookmark = menu(miBookmarks, "miSetBookmark", QStringLiteral("&Setzen"));
  miGotoBookmark = menu(miBookmarks, "miGotoBookmark", QStringLiteral("&Gehe zu"));
  // The data tells the items apart: set bookmark 3 carries 3 and go to bookmark 3 carries 13, so
  // set and go-to items share the range 1 to 20 without overlap.
  for (int i = 1; i <= 10; ++i) {
    QAction* set = item(miSetBookmark, "", QString::number(i));
    set->setObjectName(QStringLiteral("miSetBookmark%1").arg(i));
    set->setData(i);
    QAction* go = item(miGotoBookmark, "", QString::number(i));
    go->setObjectName(QStringLiteral("miGotoBookmark%1").arg(i));
    go->setData(i + 10);
  }

  miWindow = menu(nullptr, "miWindow", QStringLiteral("&Fenster"));
  miOverlapped = item(miWindow, "miOverlapped", QStringLiteral("Ü&berlappend"));
  miWindowHorizontal = item(miWindow, "miWindowHorizontal", QStringLiteral("&Horizontal anordnen"));
  miWindowVertical = item(miWindow, "miWindowVertical", QStringLiteral("&Vertikal anordnen"));
  miWindowIconized = item(miWindow, "miWindowIconized", QStringLiteral("Alle &verkleinern"));
  miWindowArrange = item(miWindow, "miWindowArrange", QStringLiteral("Alle an&ordnen"));
  connectGuarded(miOverlapped, [this] { miOverlappedClick(); });
  connectGuarded(miWindowHorizontal, [this] { miWindowHorizontalClick(); });
  connectGuarded(miWindowVertical, [this] { miWindowVerticalClick(); });
  connectGuarded(miWindowIconized, [this] { miWindowIconizedClick(); });
  connectGuarded(miWindowArrange, [this] { miWindowArrangeClick(); });
  // The platform's list of open editor windows follows the five items.
  connect(miWindow, &QMenu::aboutToShow, this, [this] { Guarded([this] { UpdateWindowList(); }); });

  miHelp = menu(nullptr, "miHelp", QStringLiteral("&Hilfe"));
  miHelpContent = item(miHelp, "miHelpContent", QStringLiteral("I&nhalt"));
  miHelp->addSeparator();
  miHelpAsciiCodes = item(miHelp, "miHelpAsciiCodes", QStringLiteral("&ASCII-Codes anzeigen"));
  // The two code-table items are told apart by their data, 1 and 2.
  miHelpAsciiCodes->setData(1);
  miHelpAnsiCodes = item(miHelp, "miHelpAnsiCodes", QStringLiteral("A&NSI-Codes anzeigen"));
  miHelpAnsiCodes->setData(2);
  miHelp->addSeparator();
  miHelpInfo = item(miHelp, "miHelpInfo", QStringLiteral("&Info ..."));
}

void TfrmMain::CreateToolBar() {
  // A fixed, icon-only bar whose background is painted in the clMenu color.
  tlbrMain = addToolBar(QStringLiteral("tlbrMain"));
  tlbrMain->setObjectName(QStringLiteral("tlbrMain"));
  tlbrMain->setMovable(false);
  tlbrMain->setFloatable(false);
  tlbrMain->setIconSize(QSize(16, 16));
  tlbrMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
  QPalette pal = tlbrMain->palette();
  pal.setColor(QPalette::Window, ColorToQColor(clMenu));
  tlbrMain->setPalette(pal);
  tlbrMain->setAutoFillBackground(true);
  // Paste stands before copy.
  for (QAction* a : {acFileNew, acFileOpen, acFileSave, static_cast<QAction*>(nullptr), acCut, acPaste, acCopy,
                     static_cast<QAction*>(nullptr), acSearch, acSearchAgain, acReplace,
                     static_cast<QAction*>(nullptr), acUndo, acRedo, static_cast<QAction*>(nullptr), acPrint,
                     static_cast<QAction*>(nullptr), acOptions}) {
    // Null entries in the list stand for separators.
    if (a)
      tlbrMain->addAction(a);
    else
      tlbrMain->addSeparator();
  }
}

void TfrmMain::CreateStatusBar() {
  stbrMain = statusBar();
  stbrMain->setObjectName(QStringLiteral("stbrMain"));
  for (int width : kStatusPanelWidths) {
    auto* panel = new QLabel(stbrMain);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setIndent(2);  // the texts fill the fixed widths nearly to the edge
    // The last panel reaches to the right edge, so that its two marks are read in full.
    const bool last = FStatusPanels.size() + 1 == int(std::size(kStatusPanelWidths));
    if (last) panel->setMinimumWidth(width);
    else panel->setFixedWidth(width);
    stbrMain->addWidget(panel, last ? 1 : 0);
    FStatusPanels << panel;
  }
}

QLabel* TfrmMain::StatusPanel(int index) const {
  // Returns null for any index outside 0..4.
  return index >= 0 && index < FStatusPanels.size() ? FStatusPanels.at(index) : nullptr;
}

// ---------------------------------------------------------------- creation, showing, ending

void TfrmMain::FormCreate(QObject* /*Sender*/) {
  ProgramFolder = ExtractFileDir(QCoreApplication::applicationFilePath());
  // A trailing separator is cut off so that later joins do not double it.
  if (ProgramFolder.endsWith(u'/') || ProgramFolder.endsWith(u'\\')) ProgramFolder.chop(1);
  CheckShellExtension();
  FirstSearch = false;
  LastFolder.clear();
  WindowCount = 0;
  // An explicit settings file from the constructor wins; otherwise the path follows the
  // executable's location.
  IniFileName =
      FSettingsFile.isEmpty() ? SettingsFilePath(QCoreApplication::applicationFilePath()) : FSettingsFile;
  // Settings are read before the recent lists and before the read-only check below, which both
  // depend on them.
  ReadSettings(IniFileName);
  LoadRecentLists(miFileLastFiles, miFileLastFolders, IniFileName,
                  [this](QAction* item) { Guarded([&] { RecentItemClick(item); }); });
  // The actual registration overrides whatever the file stored.
  DavAruOptions.UseShellExtension = ShellExtensionRegistered;
  // The item means edit mode, so it is checked when files are not opened read-only.
  miReadOnly->setChecked(!DavAruOptions.OpenReadOnly);
  LoadInspectorState();
  LoadStructureState();
  LoadBookmarkListState();
  if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance())) {
    QPointer<TfrmMain> self(this);
    // Replaces any earlier idle hook. The QPointer makes it do nothing once the window is gone.
    app->OnIdle = [self] {
      if (!self) return;
      self->ApplicationIdle();
      self->UpdateCharsetCommands();
      self->UpdateStructureCommands();
      self->UpdateBookmarkCommands();
      self->UpdateTransferCommands();
    };
  }
  FMDIClient->setBackground(ColorToQColor(kClientColor));
}

// FormShow runs once the window has been handed to the screen, not from its show event, which
// comes before that: a file loaded then shows its progress over the main window.
void TfrmMain::setVisible(bool visible) {
  QMainWindow::setVisible(visible);
  // FShown makes FormShow run only on the first show; hiding and showing again does not reopen the
  // files.
  if (!visible || FShown) return;
  FShown = true;
  Guarded([this] { FormShow(this); });
}

void TfrmMain::WaitUntilExposed() {
  QWindow* window = windowHandle();
  if (!window) return;
  QElapsedTimer waited;
  waited.start();
  // The desktop maps and sizes the window in its own time; a second is plenty.
  while (!window->isExposed() && waited.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (!window->isExposed()) QThread::msleep(5);
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // painted once
}

void TfrmMain::FormShow(QObject* /*Sender*/) {
  // Without the shell list, a normal start opens nothing here.
  if (!StartedFromShell) return;
  // At most ten entries are looked at. Missing paths are skipped but still use up places: with
  // twelve listed, only the first ten are considered.
  const int n = std::min<int>(static_cast<int>(StartupFiles.size()), kMaxStartupFiles);
  if (n > 0) WaitUntilExposed();
  bool settingsReported = false;
  for (int i = 0; i < n; ++i) {
    const QString path = StartupFiles.at(i);
    if (!FileExists(path)) continue;
    // Added before loading, so a file that then fails to load still appears in the recent list.
    AddToRecentLists(path);
    // A file that cannot be loaded is reported; the others are opened all the same.
    Guarded([&] {
      TfrmDavAru* frm = CreateEditorWindow();
      try {
        frm->setWindowTitle(path);
        // A stored setting the control refuses is the same for every file: it is reported
        // once, and each file is still loaded with the settings that could be applied.
        try {
          ApplySettings(*frm->davaruMain);
        } catch (const std::exception& e) {
          if (!settingsReported) HandleException(e);
          settingsReported = true;
        }
        // Set after the settings, so the stored read-only choice holds whatever they did.
        frm->davaruMain->SetReadOnlyView(DavAruOptions.OpenReadOnly);
        frm->LoadDocumentFile(path);
        RestoreBookmarks(*frm);
        frm->show();
      } catch (...) {
        // The half-made window is released and the error goes on to Guarded, which reports it; the
        // loop continues with the next file.
        frm->Release();
        throw;
      }
    });
  }
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  try {
    // An error while asking the editor windows keeps the program open.
    FormCloseQuery(this, canClose);
  } catch (const std::exception& ex) {
    canClose = false;
    HandleException(ex);
  } catch (...) {
    canClose = false;
    HandleUnknownException();
  }
  if (!canClose) {
    e->ignore();
    return;
  }
  TCloseAction action = caFree;
  // Errors from FormClose are reported but do not stop the close.
  Guarded([&] { FormClose(this, action); });
  e->accept();
}

void TfrmMain::FormCloseQuery(QObject* /*Sender*/, bool& CanClose) {
  // CloseCancelled is reset here and checked after each window's close.
  CloseCancelled = false;
  CanClose = true;
  const QList<TfrmDavAru*> windows = EditorWindows();
  // Windows close newest first. Those already closed stay closed when a later one refuses, and the
  // QPointer skips a window destroyed meanwhile.
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    QPointer<TfrmDavAru> frm = windows.at(i);
    if (!frm) continue;
    // A window that refused to close for any reason keeps the program open too:
    // ending now would destroy its unsaved document.
    const bool closed = frm->close();
    if (CloseCancelled || !closed) {
      CanClose = false;
      return;
    }
  }
}

void TfrmMain::FormClose(QObject* /*Sender*/, TCloseAction& Action) {
  // A settings file that cannot be written must not keep the program from ending:
  // the error is shown and the settings of this run are lost. Everything goes in one step,
  // so that a kill or another copy ending at the same time cannot leave a mixture.
  Guarded([this] {
    WriteSettingsAndRecentLists(IniFileName, miFileLastFiles, miFileLastFolders,
                                [this](TIniFile& ini) {
                                  SaveInspectorState(ini);
                                  SaveStructureState(ini);
                                  SaveBookmarkListState(ini);
                                });
  });
  // Always caFree; the window closes whether or not the settings were written.
  Action = caFree;
}

// Goes through closeEvent, so the same query and saving apply as for the title bar button.
void TfrmMain::miFileExitClick() { close(); }

// ---------------------------------------------------------------- editor windows

TfrmDavAru* TfrmMain::CreateEditorWindow() {
  auto* frm = new TfrmDavAru(this);
  FMDIClient->addSubWindow(frm);
  // WindowCount counts the windows created; closing one does not lower it here.
  ++WindowCount;
  // Sized and placed when it is first shown, once the stored settings are on its editor.
  return frm;
}

int TfrmMain::CascadeStep() const {
  // One title-bar height, and never less than 16 pixels.
  return std::max(16, FMDIClient->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, FMDIClient));
}

// Width: one row of the editor or the minimum size hint, whichever is larger. Height: the largest
// of three quarters of the area, eight rows and the minimum. The result never exceeds the area.
// For a 800x600 area and eight rows needing 300, the height is 450.
QSize TfrmMain::UsefulEditorWindowSize(const TfrmDavAru& frm, const QSize& Area) const {
  const QSize row = frm.SizeForRows(1);
  const QSize minimum = frm.minimumSizeHint();
  const int width = std::max(row.width(), minimum.width());
  const int height = std::max({Area.height() * 3 / 4, frm.SizeForRows(8).height(), minimum.height()});
  return QSize(width, height).boundedTo(Area);
}

void TfrmMain::PlaceNewEditorWindow(TfrmDavAru& frm) {
  // A window that opens maximised or minimised keeps the place the area gives it.
  if (frm.isMaximized() || frm.isMinimized()) return;
  const QSize area = FMDIClient->viewport()->size();
  const QSize size = UsefulEditorWindowSize(frm, area);
  // New windows cascade from the top left, as MDI children are placed by default, and
  // start again at the top once the next step would push them out of the client area.
  const int step = CascadeStep();
  // Example: area 800x600, size 700x450, step 20 gives room 100 and six positions. With eight
  // sub-windows, the new one included, the offset is (7 % 6) * 20 = 40. The first window always
  // gets offset 0.
  const int room = std::min(area.width() - size.width(), area.height() - size.height());
  const int positions = std::max(1, room / step + 1);
  const int offset = static_cast<int>(std::max<qsizetype>(FMDIClient->subWindowList().size() - 1, 0)) % positions * step;
  frm.setGeometry(QRect(QPoint(offset, offset), size));
}

QList<TfrmDavAru*> TfrmMain::EditorWindows() const {
  QList<TfrmDavAru*> result;
  // Creation order; windows already closed are left out.
  for (QMdiSubWindow* w : FMDIClient->subWindowList(QMdiArea::CreationOrder)) {
    auto* frm = qobject_cast<TfrmDavAru*>(w);
    if (frm && !frm->IsClosed()) result << frm;
  }
  return result;
}

TfrmDavAru* TfrmMain::ActiveEditorWindow() const {
  // The current window stays current while another program has the focus.
  auto* frm = qobject_cast<TfrmDavAru*>(FMDIClient->currentSubWindow());
  // Null when no editor window is current or the current one is closed.
  return frm && !frm->IsClosed() ? frm : nullptr;
}

void TfrmMain::UpdateWindowList() {
  // Rebuilt each time the menu opens: the previous entries are removed and deleted later, then one
  // is made per open window.
  for (QAction* a : FWindowListActions) {
    miWindow->removeAction(a);
    a->deleteLater();
  }
  FWindowListActions.clear();
  const QList<TfrmDavAru*> windows = EditorWindows();
  if (windows.isEmpty()) return;
  FWindowListActions << miWindow->addSeparator();
  TfrmDavAru* active = ActiveEditorWindow();
  int number = 1;
  for (TfrmDavAru* frm : windows) {
    QString caption = frm->windowTitle();
    // Titles have their "&" doubled, so "A&B" shows as "&1 A&&B"; only windows 1 to 9 get a
    // keyboard number.
    caption.replace(u'&', QStringLiteral("&&"));
    const QString text = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                                     : QStringLiteral("%1 %2").arg(number).arg(caption);
    QAction* a = miWindow->addAction(text);
    a->setCheckable(true);
    a->setChecked(frm == active);
    QPointer<TfrmDavAru> target = frm;
    connect(a, &QAction::triggered, this, [this, target] {
      // A window closed after the menu was built is ignored.
      if (!target || target->IsClosed()) return;
      if (target->isMinimized()) target->showNormal();
      FMDIClient->setActiveSubWindow(target);
    });
    FWindowListActions << a;
    ++number;
  }
}

// ---------------------------------------------------------------- window menu

void TfrmMain::miOverlappedClick() { Cascade(); }

void TfrmMain::miWindowHorizontalClick() {
  TileMode = tbHorizontal;
  Tile();
}

void TfrmMain::miWindowVerticalClick() {
  TileMode = tbVertical;
  Tile();
}

void TfrmMain::miWindowIconizedClick() {
  const QList<TfrmDavAru*> windows = EditorWindows();
  // One window is minimised per pass, and there are at most as many passes as windows. The loop
  // stops early once none is left unminimised.
  for (qsizetype i = 0; i < windows.size(); ++i) {
    // Minimising one window makes another one active; fall back to any that is still open.
    TfrmDavAru* frm = ActiveEditorWindow();
    if (!frm || frm->isMinimized()) {
      frm = nullptr;
      for (TfrmDavAru* w : windows)
        if (!w->isMinimized()) {
          frm = w;
          break;
        }
    }
    if (!frm) break;
    frm->showMinimized();
  }
}

void TfrmMain::miWindowArrangeClick() { ArrangeIcons(); }

QList<QMdiSubWindow*> TfrmMain::TileableWindows() const {
  QList<QMdiSubWindow*> result;
  // Only shown, unminimised windows take part in cascading and tiling.
  for (TfrmDavAru* frm : EditorWindows())
    if (frm->isVisible() && !frm->isMinimized()) result << frm;
  return result;
}

// Minimised windows are laid out in rows from the bottom up and left to right; the return value is
// the height used. Example: area 600 high and 400 wide, three 160x30 icons: the first two go at y
// 570, the third wraps to y 540, and 60 is returned.
int TfrmMain::ArrangeIcons() {
  const QRect area = FMDIClient->viewport()->rect();
  int x = 0;
  int rowHeight = 0;
  int used = 0;
  int y = area.bottom() + 1;
  for (TfrmDavAru* frm : EditorWindows()) {
    if (!frm->isVisible() || !frm->isMinimized()) continue;
    const QSize size = frm->size();
    if (rowHeight == 0 || (x > 0 && x + size.width() > area.width())) {
      // Start a new row above the previous one.
      y -= rowHeight == 0 ? size.height() : rowHeight;
      used += rowHeight == 0 ? size.height() : rowHeight;
      rowHeight = size.height();
      x = 0;
    }
    frm->move(x, y);
    x += size.width();
  }
  return used;
}

QRect TfrmMain::PrepareArrangement(const QList<QMdiSubWindow*>& Windows) {
  // Maximised windows are restored first, so they can be given a geometry.
  for (QMdiSubWindow* w : Windows)
    if (w->isMaximized()) w->showNormal();
  QRect area = FMDIClient->viewport()->rect();
  // The icon rows at the bottom are kept free of the arrangement.
  area.setBottom(area.bottom() - ArrangeIcons());
  return area;
}

void TfrmMain::Cascade() {
  QList<QMdiSubWindow*> windows = TileableWindows();
  const QRect area = PrepareArrangement(windows);
  if (windows.isEmpty()) return;
  // The active window comes last, so that it lies on top of the others.
  if (QMdiSubWindow* active = FMDIClient->activeSubWindow(); windows.removeOne(active)) windows << active;

  // Room for a few steps is kept free, so that even wide windows cascade visibly.
  const int step = CascadeStep();
  // Room for at most three steps is reserved. Example: area 800x600, step 20, five windows: within
  // is 740x540, and it is never shrunk below half the area. A window that would cross the edge at
  // its offset starts again at the top left.
  const int steps = std::min<int>(static_cast<int>(windows.size()), 4) - 1;
  const QSize within = area.size() - QSize(steps * step, steps * step);
  int k = 0;
  for (QMdiSubWindow* w : windows) {
    const QSize size = UsefulEditorWindowSize(*static_cast<TfrmDavAru*>(w), area.size())
                           .boundedTo(within.expandedTo(area.size() / 2));
    int offset = k * step;
    if (k > 0 && (offset + size.width() > area.width() || offset + size.height() > area.height())) {
      k = 0;
      offset = 0;
    }
    w->setGeometry(QRect(area.topLeft() + QPoint(offset, offset), size));
    w->raise();
    ++k;
  }
  // The active window was moved to the end, so it ends up on top and active.
  if (QMdiSubWindow* last = windows.last()) FMDIClient->setActiveSubWindow(last);
}

void TfrmMain::Tile() {
  const QList<QMdiSubWindow*> windows = TileableWindows();
  const QRect area = PrepareArrangement(windows);
  if (windows.isEmpty()) return;

  // Horizontal: the windows lie one above the other (in columns once there are many);
  // vertical: side by side (in rows once there are many).
  const int n = static_cast<int>(windows.size());
  // Bands is the rounded-down square root from four windows on. Example n=7: two bands, three
  // windows in the first and four in the last. The boundaries come from integer ratios, so the
  // pieces fill the area with no gaps.
  const int bands = n < 4 ? 1 : static_cast<int>(std::sqrt(static_cast<double>(n)));
  const int perBand = n / bands;
  const int extra = n % bands;  // the last bands take one window more
  const bool horizontal = TileMode == tbHorizontal;
  // Horizontal tiling makes the bands columns across the width and stacks windows down each
  // column; vertical does the transpose.
  const int across = horizontal ? area.width() : area.height();
  const int along = horizontal ? area.height() : area.width();
  int k = 0;
  for (int b = 0; b < bands; ++b) {
    const int count = perBand + (b >= bands - extra ? 1 : 0);
    const int a0 = across * b / bands;
    const int a1 = across * (b + 1) / bands;
    for (int j = 0; j < count; ++j) {
      const int l0 = along * j / count;
      const int l1 = along * (j + 1) / count;
      const QRect r = horizontal ? QRect(area.left() + a0, area.top() + l0, a1 - a0, l1 - l0)
                                 : QRect(area.left() + l0, area.top() + a0, l1 - l0, a1 - a0);
      windows.at(k++)->setGeometry(r);
    }
  }
}
