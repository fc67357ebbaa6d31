// The application's editor settings and the settings file that holds them.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/Graphics.h"

class QAction;
class QMenu;
class TIniFile;

struct TZQDavAruOptions {
  bool UseShellExtension = false;
  int BytesPerRow = 16;
  int BytesPerColumn = 2;
  bool CreateBackup = true;
  bool DrawGridLines = true;
  bool Draw3DGutter = true;
  bool HexLowerCase = false;
  uint8_t MaskChar = '.';
  QString BackupExt = QStringLiteral(".bak");
  int HEFontHeight = -15;
  QString HEFontName = QStringLiteral("Courier New");
  int HEFontPitch = 0;
  int HEFontSize = 11;
  bool HEFontStyleBold = false;
  bool HEFontStyleItalic = false;
  bool HEFontStyleUnderline = false;
  bool HEFontStyleStrikeout = false;
  bool ShowRuler = true;
  bool OpenReadOnly = true;
  QString OffsetFormat = QStringLiteral("-!10:0x|");
  TColor ColorOffset = clBlack;
  TColor ColorActOffset = clWhite;
  TColor ColorChar = clBlack;
  TColor ColorEvenColumn = clNavy;
  TColor ColorOddColumn = clBlue;
  TColor ColorChangedData = clMaroon;
  TColor ColorGatter = clSilver;
  TColor BGColorOffset = clBtnFace;
  TColor BGColorActOffset = clGray;
  TColor BGColorChar = clWhite;
  TColor BGColorChangedData = 0x00A8FFFF;
  TColor BGColorFoundData = 0x0080FF80;  // bytes marked by "Alle suchen"
  bool SaveBookmarksWithFile = true;      // the ten bookmarks stay with each file between runs
  TColor BGColorDifferentData = 0x008080FF;  // bytes that differ in "Vergleichen ..."
};

extern TZQDavAruOptions DavAruOptions;

// Fills DavAruOptions from the file (never fails; missing keys and bad values give the
// defaults). A missing file gets the defaults, written at once (which may raise
// EIniFileException like WriteSettings). Something other than a regular file in its place (a
// FIFO, a device, a folder) is not opened: the defaults are set, the user is told so once
// (kSettingsNotAFile), and WriteSettingsAndRecentLists leaves it alone at the end of the run.
void ReadSettings(const QString& path);
// Writes the keys of the section "EDITOR" in one replacing step; raises
// EIniFileException "nach %s kann nicht geschrieben werden" when the file cannot be written
// (it is then as it was).
void WriteSettings(const QString& path);
// The same into an update of the file (TIniFile::BeginUpdate).
void WriteSettings(TIniFile& ini);
void SetDefaultSettings();

extern const QString kSettingsNotAFile;  // "%s": the settings file's path

// ---- the data inspector's own section "Dateninspektor", beside the editor settings

struct TInspectorOptions {
  bool Visible = false;
  bool BigEndian = false;
  bool LeftSide = false;  // "Seite": "Links" or "Rechts"
  bool Floating = false;
  int Width = 0;          // docked width in pixels; 0 leaves it to the window
  QRect FloatingGeometry;  // "Position" "x,y,Breite,Höhe"; empty when never floated
};

extern TInspectorOptions InspectorOptions;

// Missing file, section or keys give the defaults; never writes.
void ReadInspectorSettings(const QString& path);
// Raises EIniFileException when the file cannot be written.
void WriteInspectorSettings(const QString& path);
void WriteInspectorSettings(TIniFile& ini);

// The same keys for another dock in its own section ("BigEndian" belongs to the inspector).
TInspectorOptions ReadDockSettings(const QString& path, const QString& section);
void WriteDockSettings(TIniFile& ini, const QString& section, const TInspectorOptions& options);

// Where the settings file lives: the executable's path with its extension replaced by ".ini"
// (".ini" appended when it has none) when that folder is writable or the file exists and is
// writable and the program is not an installed one (ProgramInstalled); otherwise the same file
// name in the user's configuration folder (created when missing).
QString SettingsFilePath(const QString& executablePath);

// ---- recent files and folders
// Each entry of the two submenus holds one path, newest on top; RecentItemPath gives it back
// (the caption shows the path with its "&" doubled).

using TRecentClickEvent = std::function<void(QAction* Sender)>;
constexpr int MaxRecentItems = 8;

// Builds both submenus from the sections "Letzte Dateien" (DATEI_0, DATEI_1, ...) and
// "Letzte Ordner" (ORDNER_0, ...); each list stops at its first missing or empty key and
// after MaxRecentItems entries. A submenu with entries is enabled.
void LoadRecentLists(QMenu* Files, QMenu* Folders, const QString& Path, const TRecentClickEvent& Handler);
// Replaces both sections by the entries; an empty list leaves no section. Raises
// EIniFileException when the file cannot be written.
void SaveRecentLists(QMenu* Files, QMenu* Folders, const QString& Path);
void SaveRecentLists(QMenu* Files, QMenu* Folders, TIniFile& Ini);
// The end of a run: the editor settings, both recent lists and whatever More writes (the
// other sections of the program) reach the file in one replacing step, under the lock all
// writers of the file take, so a kill leaves the old or the new file and two copies of the
// program ending together leave the whole state of the one that ended last. Raises
// EIniFileException when the file cannot be written; it is then as it was. A file that
// ReadSettings refused (and reported) is left alone.
void WriteSettingsAndRecentLists(const QString& Path, QMenu* Files, QMenu* Folders,
                                 const std::function<void(TIniFile&)>& More = {});
// Puts Text at the top: an entry equal to it (letters a-z compared without case) moves up and
// keeps its spelling; otherwise a new entry is made and the oldest beyond MaxRecentItems goes.
void AddRecentItem(QMenu* Menu, const QString& Text, const TRecentClickEvent& Handler);
// Whether the settings file gives Path back as it is: one line, no blanks at either end
// (values are trimmed when read), not longer than a value may be.
bool SurvivesSettingsFile(const QString& Path);
// Removes every entry of both submenus and disables them.
void ClearRecentLists(QMenu* Files, QMenu* Folders);
// The path an entry stands for.
QString RecentItemPath(const QAction* Item);
// Paths compare equal when they do after a-z are turned into capitals (umlauts compare exactly).
bool SameRecentPath(const QString& A, const QString& B);
