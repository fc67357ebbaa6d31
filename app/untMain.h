// The program's start-up and its MDI main window, which owns every command.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "app/untFindDialog.h"
#include "app/untReplace.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TfrmDavAru;
class TfrmInspector;
class TIniFile;
class TfrmStructure;
class QDockWidget;
struct TInspectorOptions;
class TfrmBookmarks;
class TVXHexEditorEx;
class TZQHtmlHelp;

// The files handed over on the command line, sorted.
extern QStringList StartupFiles;
// The program was started in the two-argument list-file form.
extern bool StartedFromShell;

// Reads the command line (the arguments without the program's own name). Only the form
// (list file, "0") is looked at: the list file is read into StartupFiles, sorted and deleted.
void ProcessCommandLine(const QStringList& params);
// Splits a list file's text at CR, LF or CRLF; empty lines are entries, a final line end is not.
QStringList SplitListFileLines(const QString& text);
// Sorts ascending, ignoring letter case, in the user's locale.
void SortStartupList(QStringList& list);

// "Auswahl: 10h–1Fh, 16 Bytes": the selection as the last status panel shows it after its marks.
QString SelectionStatusText(TVXHexEditorEx& Editor);

// Puts the stored settings onto a new editor control.
void ApplySettings(TVXHexEditorEx& editor);

// Names the program, its title and icon, and makes it speak German (formats and Qt's texts).
void SetUpApplication();
int RunProgram(int argc, char** argv);

enum TTileMode : uint8_t { tbHorizontal, tbVertical };

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  // settingsFile overrides the settings file next to the executable (tests use it).
  explicit TfrmMain(const QString& settingsFile = QString(), QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- ActionList1
  QAction* acFileNew;
  QAction* acFileOpen;
  QAction* acFileSave;
  QAction* acFileSaveAs;
  QAction* acClose;
  QAction* acCloseAll;
  QAction* acPrint;
  QAction* acUndo;
  QAction* acRedo;
  QAction* acCut;
  QAction* acCopy;
  QAction* acPaste;
  QAction* acSelectAll;
  QAction* acSearch;
  QAction* acSearchAgain;
  QAction* acReplace;
  QAction* acGoto;
  QAction* acOptions;
  QList<QAction*> ActionList1;

  // ---- mnuMain
  QMenuBar* mnuMain;
  QMenu* miFile;
  QMenu* miFileLastFiles;
  QMenu* miFileLastFolders;
  QAction* miFilePrintSetup;
  QAction* miFileExit;
  QMenu* miEdit;
  QAction* miEditInsertNibble;
  QAction* miEditDeleteNibble;
  QAction* miEditChecksums;
  QMenu* miOptions;
  QAction* miOptionsWinExplorer;
  QAction* miReadOnly;
  QMenu* miBookmarks;
  QMenu* miSetBookmark;
  QMenu* miGotoBookmark;
  QMenu* miWindow;
  QAction* miOverlapped;
  QAction* miWindowHorizontal;
  QAction* miWindowVertical;
  QAction* miWindowIconized;
  QAction* miWindowArrange;
  QMenu* miHelp;
  QAction* miHelpContent;
  QAction* miHelpAsciiCodes;
  QAction* miHelpAnsiCodes;
  QAction* miHelpInfo;

  QMenu* popmnuHedEdt;
  QToolBar* tlbrMain;
  QStatusBar* stbrMain;

  // ---- state
  bool FirstSearch = false;
  QString LastSearchText;
  QString ProgramFolder;
  bool ShellExtensionRegistered = false;
  QString LastFolder;
  int WindowCount = 0;
  QString IniFileName;
  bool CloseCancelled = false;
  TTileMode TileMode = tbHorizontal;
  // Typing into a read-only view has shown its hint on F2 (once a run).
  bool ReadOnlyHintShown = false;

  // ---- handlers
  void FormCreate(QObject* Sender);
  void FormShow(QObject* Sender);
  void FormCloseQuery(QObject* Sender, bool& CanClose);
  void FormClose(QObject* Sender, TCloseAction& Action);
  void miFileExitClick();
  void miOverlappedClick();
  void miWindowHorizontalClick();
  void miWindowVerticalClick();
  void miWindowIconizedClick();
  void miWindowArrangeClick();

  // ---- file commands
  TFileDialogRequest opndlgMain;
  TFileDialogRequest svdlgMain;
  void acFileNewExecute();
  void acFileOpenExecute();
  // Opens a file in a new editor window, as "Ö&ffnen" does once it has the path; files
  // dropped on the main window open the same way.
  void OpenFile(const QString& path);
  // The part that a recent-file entry shares: a new window with the stored settings and the
  // file loaded into it, in the view mode the settings ask for.
  TVXHexEditorEx& OpenInNewWindow(const QString& path);
  static constexpr int kMaxDroppedFiles = 10;
  void acFileSaveExecute() { SaveDocument(false); }
  void acFileSaveAsExecute() { SaveDocument(true); }
  void acCloseExecute();
  void acCloseAllExecute();
  // Saves the active document; false when a dialog was cancelled or the save failed.
  bool SaveDocument(bool saveAs);
  // The editor context menu, for windows created by the file commands.
  void AttachContextMenu(TfrmDavAru& frm);

  // ---- status bar and edit commands
  void ApplicationIdle();
  void acUndoExecute();
  void acRedoExecute();
  void acCutExecute();
  void acCopyExecute();
  void acPasteExecute();
  void acSelectAllExecute();
  void miReadOnlyClick();
  void miBookmarkClick(QAction* Sender);
  void miEditInsertNibbleClick();
  void miEditDeleteNibbleClick();

  // ---- search, replace, go-to
  TFindRec FindRec;
  TReplaceRec ReplaceRec;
  // Runs the modal dialogs of these commands; empty runs them with exec(). Tests put in
  // one that fills and closes the dialog.
  TModalRunner RunDialog;
  void acSearchExecute();
  void acSearchAgainExecute();
  void acReplaceExecute();
  void acGotoExecute();

  // ---- recent files and folders, options
  // Opens a file of "Letzte Dateien" in a new window, or starts "Öffnen" in a folder of
  // "Letzte Ordner"; an entry whose file or folder has gone does nothing.
  void RecentItemClick(QAction* Sender);
  // The path to the top of "Letzte Dateien", its folder to the top of "Letzte Ordner".
  void AddToRecentLists(const QString& Path);
  // The path without one trailing separator; the root folder stays "/".
  static QString FolderWithoutBackslash(const QString& Path);
  void acOptionsExecute();
  // ---- help menu and the file manager
  TZQHtmlHelp* ZQHtmlHelp1;
  void CodesanzeigenClick(QAction* Sender);
  void miHelpContentClick();
  void miHelpInfoClick();
  void miOptionsWinExplorerClick();
  // ---- printing
  void acPrintExecute();
  void miFilePrintSetupClick();

  // ---- checksums of the selection or the whole document
  void miEditChecksumsClick();

  // ---- shell integration
  // Writes the program folder for the shell extension and reads whether it is registered.
  void CheckShellExtension();
  // Registers or unregisters the shell extension library; nothing when it is missing.
  void RegisterShellExtension(bool Register);

  // ---- character set and data inspector
  QMenu* miCharset;
  QActionGroup* grpCharset;
  // "Windows" .. "Custom Translation" (data 0 to 5, the translation kinds), "Unicode" (6),
  // "Unicode Big Endian" (7).
  QList<QAction*> CharsetItems;
  TfrmInspector* frmInspector;
  QAction* miWindowInspector;
  // Switches the active window's character set; a switch the editor refuses is reported.
  void miCharsetClick(QAction* Sender);
  // Check mark, enabling and the custom entry of "Zeichensatz", and the inspector's editor.
  void UpdateCharsetCommands();
  void LoadInspectorState();
  // Into the update of the settings file that the end of the run writes.
  void SaveInspectorState(TIniFile& Ini);

  // ---- searching with patterns, backwards and for all matches (untMainFind.cpp)
  QAction* acSearchBack;
  QAction* acFindAll;
  class TfrmSearchResults* frmSearchResults;
  // "Rückwärts suchen" (Shift+F3): the last search, towards the start.
  void acSearchBackExecute();
  // "Alle suchen ...": the search dialog, then every match listed.
  void acFindAllExecute();
  // Lists every match of the last search in the active window.
  void RunFindAll();
  // Whether the last search or replace needs the pattern search (a regular expression,
  // wildcards, the whole file); otherwise the plain one runs.
  bool UsesPatternSearch() const;
  bool UsesPatternReplace() const;
  void PatternSearch(bool Backward);
  void PatternReplace();
  // Side, floating place, width and visibility of a dock, as the settings file keeps them.
  void LoadDockState(QDockWidget* Dock, const TInspectorOptions& Options);
  void SaveDockState(QDockWidget* Dock, TInspectorOptions& Options);

  // ---- structure dock
  TfrmStructure* frmStructure;
  QAction* miWindowStructure;
  QAction* miEditStructure;  // "Struktur anwenden ..."
  void miEditStructureClick();
  void LoadStructureState();
  void SaveStructureState(TIniFile& Ini);
  // Enabling of "Struktur anwenden ..." and the dock's editor; cheap, run on every idle pass.
  void UpdateStructureCommands();

  // ---- comparing two documents (untMainCompare.cpp)
  QAction* acCompare;
  QAction* acNextDifference;
  QAction* acPreviousDifference;
  QAction* acRealign;
  QAction* acCompareEnd;
  QAction* miWindowDifferences;
  class TCompareSession* CompareSession = nullptr;
  class TfrmCompareResults* frmCompareResults;
  // "Vergleichen ..." (Ctrl+K): asks for the second document, an open window or a file
  // opened read-only, and tiles both windows side by side.
  void acCompareExecute();
  // Compares two windows: the first on the left, the second on the right.
  void StartCompare(TfrmDavAru* A, TfrmDavAru* B);
  // "Nächster Unterschied" (F8), "Vorheriger Unterschied" (Shift+F8): both windows.
  void acNextDifferenceExecute();
  void acPreviousDifferenceExecute();
  void acCompareEndExecute();
  // Enables the commands that need a running comparison.
  void UpdateCompareCommands();

  // ---- copy as, paste as, saving the selection, inserting a file (untMainTransfer.cpp)
  QMenu* miEditCopyAs;
  QMenu* miEditPasteAs;
  QList<QAction*> CopyAsItems;   // data: the text form
  QList<QAction*> PasteAsItems;  // data: the text form read
  QAction* miEditInsertFile;
  QAction* miFileSaveSelection;
  TFileDialogRequest svdlgSelection;
  int SelectionFilterIndex = 1;  // the file type last chosen for "Auswahl speichern unter ..."
  // Copies the selection as the text form of the item; that form moves to the top.
  void miCopyAsClick(QAction* Sender);
  void miPasteAsClick(QAction* Sender);
  void miFileSaveSelectionClick();
  void miEditInsertFileClick();
  void UpdateTransferCommands();

  // ---- MDI frame services
  QMdiArea* MDIClient() const { return FMDIClient; }
  // A new, still hidden editor window in the client area; counts towards WindowCount.
  TfrmDavAru* CreateEditorWindow();
  // The size an editor window opens at and keeps when windows are cascaded: one full row of
  // its editor wide and three quarters of the client area high, both within Area.
  QSize UsefulEditorWindowSize(const TfrmDavAru& frm, const QSize& Area) const;
  // Sizes a window that is shown for the first time and puts it on the next cascade place.
  void PlaceNewEditorWindow(TfrmDavAru& frm);
  // The editor windows in creation order, without those already closing.
  QList<TfrmDavAru*> EditorWindows() const;
  TfrmDavAru* ActiveEditorWindow() const;
  // Lays the non-minimised editor windows out by TileMode.
  void Tile();
  // Puts the non-minimised editor windows one title bar apart from the top left, each at its
  // useful size; the active one ends on top.
  void Cascade();
  // Lines the minimised editor windows up along the bottom of the client area;
  // returns the height their rows take.
  int ArrangeIcons();

  // The five panels of stbrMain, 0 to 4.
  QLabel* StatusPanel(int index) const;

  // ---- bookmarks kept with the file, and the bookmark list
  TfrmBookmarks* frmBookmarks;
  QAction* miWindowBookmarks;  // the list's switch, in "&Lesezeichen" and "&Fenster"
  // "bookmarks.ini" beside the settings file.
  QString BookmarkStoreFile() const;
  // After a document was loaded from its file: its stored bookmarks come back when they fit.
  void RestoreBookmarks(TfrmDavAru& Frm);
  // After a save, and when a window closes: the set bookmarks are stored for the document's
  // file, as long as the document is what that file holds.
  void StoreBookmarks(TfrmDavAru& Frm);
  // Removes every stored bookmark (the option was switched off).
  void ClearBookmarkStore();
  // Check marks of the bookmark menus; the list's editor and format.
  void UpdateBookmarkMenus();
  void UpdateBookmarkCommands();
  void LoadBookmarkListState();
  void SaveBookmarkListState(TIniFile& Ini);

  void setVisible(bool visible) override;

protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void ConnectFileCommands();
  void ConnectEditCommands();
  void ConnectOptionsCommands();
  void ConnectHelpCommands();
  void ConnectPrintCommands();
  void CreateCharsetCommands();
  void ConnectChecksumCommands();
  void ConnectFindCommands();
  void CreateStructureCommands();
  void CreateBookmarkCommands();
  // A store that cannot be read or written is reported once a run; then it is passed over.
  void ReportBookmarkStore(const QString& Text);
  bool FBookmarkStoreReported = false;
  void ConnectCompareCommands();
  void ConnectTransferCommands();
  TVXHexEditorEx* ActiveEditor() const;
  void UpdateWindowList();
  QList<QMdiSubWindow*> TileableWindows() const;
  int CascadeStep() const;
  // Brings maximised windows back to normal and lines the minimised ones up; the room left.
  QRect PrepareArrangement(const QList<QMdiSubWindow*>& Windows);

  QMdiArea* FMDIClient;
  QList<QLabel*> FStatusPanels;
  QList<QAction*> FWindowListActions;
  QString FSettingsFile;
  bool FShown = false;
  // Waits (briefly) until the window is on the screen at its final size.
  void WaitUntilExposed();
};
