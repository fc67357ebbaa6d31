/*
 * Reads and writes the program's settings file: the editor options in section EDITOR, the data
 * inspector's dock settings, and the menus of recently used files and folders. One table of key
 * names with pointers to fields of TZQDavAruOptions drives both reading and writing of the
 * options, so their order and defaults live in one place. Writes that take a path go through
 * WriteAtOnce, one TIniFile update each, and WriteSettingsAndRecentLists puts the options, both
 * recent lists and any further sections into a single update. A settings path that exists but is
 * no regular file is reported once per run, yields defaults and is not written at the end.
 */
#include "app/untIniFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QStandardPaths>

#include <type_traits>
#include <vector>

#include <unistd.h>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

// The options the program works with; ReadSettings fills this record and WriteSettings stores it.
TZQDavAruOptions DavAruOptions;

namespace {

const QString kSection = QStringLiteral("EDITOR");

// The keys of the section "EDITOR" in the order they are written, each with its
// field. Reading goes through the same table; the defaults are those of a fresh record.
enum class TKind { Integer, Boolean, Character, String, Colour };

// Only the member pointer that matches Kind is set; Colour entries use Int as well, which the
// static_assert below makes possible.
struct TKey {
  const char* Name;
  TKind Kind;
  int TZQDavAruOptions::* Int = nullptr;
  bool TZQDavAruOptions::* Bool = nullptr;
  uint8_t TZQDavAruOptions::* Char = nullptr;
  QString TZQDavAruOptions::* Str = nullptr;
};

// Each helper fills the struct positionally, so the member pointers it does not name stay null.
TKey IntKey(const char* n, int TZQDavAruOptions::* f) { return {n, TKind::Integer, f}; }
TKey ColKey(const char* n, TColor TZQDavAruOptions::* f) { return {n, TKind::Colour, f}; }
TKey BoolKey(const char* n, bool TZQDavAruOptions::* f) { return {n, TKind::Boolean, nullptr, f}; }
TKey CharKey(const char* n, uint8_t TZQDavAruOptions::* f) {
  return {n, TKind::Character, nullptr, nullptr, f};
}
TKey StrKey(const char* n, QString TZQDavAruOptions::* f) {
  return {n, TKind::String, nullptr, nullptr, nullptr, f};
}

// Built once, on first use; the order of the entries is the order in which the keys are written.
const std::vector<TKey>& Keys() {
  using O = TZQDavAruOptions;
  static const std::vector<TKey> keys = {
      IntKey("BytesPerRow", &O::BytesPerRow),
      IntKey("BytesPerColumn", &O::BytesPerColumn),
      BoolKey("CreateBackup", &O::CreateBackup),
      BoolKey("DrawGridLines", &O::DrawGridLines),
      BoolKey("Draw3DGutter", &O::Draw3DGutter),
      BoolKey("HexLowerCase", &O::HexLowerCase),
      CharKey("MaskChar", &O::MaskChar),
      StrKey("BackupExt", &O::BackupExt),
      BoolKey("OpenReadOnly", &O::OpenReadOnly),
      BoolKey("ShowRuler", &O::ShowRuler),
      IntKey("HEFontHeight", &O::HEFontHeight),
      StrKey("HEFontName", &O::HEFontName),
      IntKey("HEFontPitch", &O::HEFontPitch),
      IntKey("HEFontSize", &O::HEFontSize),
      BoolKey("HEFontStyleBold", &O::HEFontStyleBold),
      BoolKey("HEFontStyleItalic", &O::HEFontStyleItalic),
      BoolKey("HEFontStyleUnderline", &O::HEFontStyleUnderline),
      BoolKey("HEFontStyleStrikeout", &O::HEFontStyleStrikeout),
      StrKey("OffsetFormat", &O::OffsetFormat),
      ColKey("ColorOffset", &O::ColorOffset),
      ColKey("ColorActOffset", &O::ColorActOffset),
      ColKey("ColorChar", &O::ColorChar),
      ColKey("ColorEvenColumn", &O::ColorEvenColumn),
      ColKey("ColorOddColumn", &O::ColorOddColumn),
      ColKey("ColorChangedData", &O::ColorChangedData),
      ColKey("ColorGatter", &O::ColorGatter),
      ColKey("BGColorOffset", &O::BGColorOffset),
      ColKey("BGColorActOffset", &O::BGColorActOffset),
      ColKey("BGColorChar", &O::BGColorChar),
      ColKey("BGColorChangedData", &O::BGColorChangedData),
      ColKey("BGColorFoundData", &O::BGColorFoundData),
      BoolKey("SaveBookmarksWithFile", &O::SaveBookmarksWithFile),
      ColKey("BGColorDifferentData", &O::BGColorDifferentData),
  };
  return keys;
}

// ColKey stores a TColor member pointer in the int slot, which compiles only while TColor is int.
static_assert(std::is_same_v<TColor, int>, "colours are stored as 32-bit integers");

// Asks the system through access(2) whether this process may use path in mode, such as W_OK | X_OK
// to create files in a folder; the path is converted with Qt's file-name encoding.
bool CanWrite(const QString& path, int mode) {
  return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// The settings files that ReadSettings refused and reported in this run.
QSet<QString>& RefusedFiles() {
  static QSet<QString> refused;
  return refused;
}

// Runs write on one update of the file: one replacing step, under the writers' lock.
void WriteAtOnce(const QString& path, const std::function<void(TIniFile&)>& write) {
  // BeginUpdate and EndUpdate bracket all of write's changes, so the file is replaced in one step
  // rather than key by key.
  TIniFile ini(path);
  ini.BeginUpdate();
  write(ini);
  ini.EndUpdate();
}

}  // namespace

const QString kSettingsNotAFile = QStringLiteral(
    "Die Einstellungsdatei %s ist keine reguläre Datei. Es gelten die Vorgaben; beim Beenden wird "
    "nichts gespeichert.");

// Resets every option to a fresh record's value except UseShellExtension, which keeps its current
// value.
void SetDefaultSettings() {
  const bool shell = DavAruOptions.UseShellExtension;
  DavAruOptions = TZQDavAruOptions();
  DavAruOptions.UseShellExtension = shell;
}

void ReadSettings(const QString& path) {
  // A directory or other non-file at path: defaults apply, and recording the path in RefusedFiles
  // makes WriteSettingsAndRecentLists skip it later.
  if (ExistsButNotAFile(path)) {
    SetDefaultSettings();
    // Once per run and file: the end of the run leaves it alone without a second message.
    if (!RefusedFiles().contains(path))
      Prompts().ShowMessageBox(Format(kSettingsNotAFile, {path}), ApplicationTitle(), mtWarning);
    RefusedFiles().insert(path);
    return;
  }
  // No file yet: the defaults are written at once, so the file exists with every key afterwards.
  if (!FileExists(path)) {
    SetDefaultSettings();
    WriteSettings(path);
    return;
  }
  const TIniFile ini(path);
  // A missing key takes a fresh record's value, not the value the program currently holds.
  const TZQDavAruOptions defaults;
  TZQDavAruOptions& o = DavAruOptions;
  for (const TKey& k : Keys()) {
    const QString name = QString::fromLatin1(k.Name);
    switch (k.Kind) {
      case TKind::Integer:
      case TKind::Colour: o.*k.Int = ini.ReadInteger(kSection, name, defaults.*k.Int); break;
      case TKind::Boolean: o.*k.Bool = ini.ReadBool(kSection, name, defaults.*k.Bool); break;
      case TKind::Character:
        // Only the low 8 bits are kept: a stored 321 reads back as 65.
        o.*k.Char = static_cast<uint8_t>(ini.ReadInteger(kSection, name, defaults.*k.Char) & 0xFF);
        break;
      case TKind::String: o.*k.Str = ini.ReadString(kSection, name, defaults.*k.Str); break;
    }
  }
}

void WriteSettings(const QString& path) {
  WriteAtOnce(path, [](TIniFile& ini) { WriteSettings(ini); });
}

// Writes every key in table order; character options are written as their number.
void WriteSettings(TIniFile& ini) {
  const TZQDavAruOptions& o = DavAruOptions;
  for (const TKey& k : Keys()) {
    const QString name = QString::fromLatin1(k.Name);
    switch (k.Kind) {
      case TKind::Integer:
      case TKind::Colour: ini.WriteInteger(kSection, name, o.*k.Int); break;
      case TKind::Boolean: ini.WriteBool(kSection, name, o.*k.Bool); break;
      case TKind::Character: ini.WriteInteger(kSection, name, o.*k.Char); break;
      case TKind::String: ini.WriteString(kSection, name, o.*k.Str); break;
    }
  }
}

// ---------------------------------------------------------------- data inspector

TInspectorOptions InspectorOptions;

namespace {
const QString kInspectorSection = QStringLiteral("Dateninspektor");
const QString kInspectorVisible = QStringLiteral("Sichtbar");
const QString kInspectorBigEndian = QStringLiteral("BigEndian");
const QString kInspectorSide = QStringLiteral("Seite");
const QString kInspectorFloating = QStringLiteral("Schwebend");
const QString kInspectorWidth = QStringLiteral("Breite");
const QString kInspectorPosition = QStringLiteral("Position");
const QString kLeft = QStringLiteral("Links");
const QString kRight = QStringLiteral("Rechts");
// Widths outside 50 to 10000 are read back as the default width.
constexpr int kMinDockWidth = 50;
constexpr int kMaxDockWidth = 10000;
constexpr int kMaxCoordinate = 100000;

// "x,y,Breite,Höhe" with a size of at least 1 × 1 and coordinates a screen can have; anything
// else is no geometry at all.
QRect ParseGeometry(const QString& text) {
  // Parts are trimmed before conversion: "10, 20, 300, 200" gives QRect(10, 20, 300, 200), while
  // three parts, a letter or a width of 0 give an empty QRect.
  const QStringList parts = text.split(u',');
  if (parts.size() != 4) return QRect();
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || v[i] < -kMaxCoordinate || v[i] > kMaxCoordinate) return QRect();
  }
  if (v[2] < 1 || v[3] < 1) return QRect();
  return QRect(v[0], v[1], v[2], v[3]);
}
}  // namespace

TInspectorOptions ReadDockSettings(const QString& path, const QString& section) {
  const TIniFile ini(path);
  const TInspectorOptions defaults;
  TInspectorOptions o;
  o.Visible = ini.ReadBool(section, kInspectorVisible, defaults.Visible);
  // BigEndian is read only for the inspector's own section; for any other section it is false.
  o.BigEndian = section == kInspectorSection && ini.ReadBool(section, kInspectorBigEndian, defaults.BigEndian);
  const QString side = ini.ReadString(section, kInspectorSide, QString());
  // Only "Links", in any letter case, means left; an empty or unknown value means right.
  o.LeftSide = side.compare(kLeft, Qt::CaseInsensitive) == 0;
  o.Floating = ini.ReadBool(section, kInspectorFloating, defaults.Floating);
  const int width = ini.ReadInteger(section, kInspectorWidth, defaults.Width);
  o.Width = width >= kMinDockWidth && width <= kMaxDockWidth ? width : defaults.Width;
  o.FloatingGeometry = ParseGeometry(ini.ReadString(section, kInspectorPosition, QString()));
  return o;
}

void WriteDockSettings(TIniFile& ini, const QString& section, const TInspectorOptions& o) {
  ini.WriteBool(section, kInspectorVisible, o.Visible);
  if (section == kInspectorSection) ini.WriteBool(section, kInspectorBigEndian, o.BigEndian);
  ini.WriteString(section, kInspectorSide, o.LeftSide ? kLeft : kRight);
  ini.WriteBool(section, kInspectorFloating, o.Floating);
  ini.WriteInteger(section, kInspectorWidth, o.Width);
  const QRect& g = o.FloatingGeometry;
  // An empty geometry is written as an empty value, which ParseGeometry reads back as empty.
  ini.WriteString(section, kInspectorPosition,
                  g.isEmpty() ? QString() : QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
}

void ReadInspectorSettings(const QString& path) { InspectorOptions = ReadDockSettings(path, kInspectorSection); }

void WriteInspectorSettings(const QString& path) {
  WriteAtOnce(path, [](TIniFile& ini) { WriteInspectorSettings(ini); });
}

void WriteInspectorSettings(TIniFile& ini) { WriteDockSettings(ini, kInspectorSection, InspectorOptions); }

// The file sits beside the program, named after it with the extension .ini, when the program is
// not installed and its folder, or an existing file of that name, is writable; otherwise it goes
// into the user's configuration folder under the same file name.
QString SettingsFilePath(const QString& executablePath) {
  const QString beside = ChangeFileExt(executablePath, QStringLiteral(".ini"));
  QString folder = ExtractFileDir(beside);
  // A bare program name has no folder part, so the current folder is checked instead.
  if (folder.isEmpty()) folder = QStringLiteral(".");
  // An installed program keeps its settings with the user even where its folder is writable
  // (run by root), so that nothing is left in the system's folders.
  if (!ProgramInstalled(folder) && ((DirectoryExists(folder) && CanWrite(folder, W_OK | X_OK)) ||
                                    (FileExists(beside) && CanWrite(beside, W_OK))))
    return beside;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // With no configuration folder known at all, the file beside the program is used even if it
  // cannot be written.
  if (dir.isEmpty()) return beside;
  // mkpath creates the folder if it is missing, so that the first write can succeed.
  QDir().mkpath(dir);
  return QDir(dir).filePath(ExtractFileName(beside));
}

// ---------------------------------------------------------------- recent files and folders

namespace {

const QString kFilesSection = QStringLiteral("Letzte Dateien");
const QString kFoldersSection = QStringLiteral("Letzte Ordner");
const QString kFilesPrefix = QStringLiteral("DATEI_");
const QString kFoldersPrefix = QStringLiteral("ORDNER_");
// Each menu entry keeps its unescaped path in this property, because its caption has every '&'
// doubled.
const char* const kPathProperty = "recentPath";

QAction* NewRecentItem(QMenu* Menu, const QString& Text, const TRecentClickEvent& Handler) {
  QString caption = Text;
  caption.replace(u'&', QStringLiteral("&&"));  // a path's "&" is no access key
  auto* a = new QAction(caption, Menu);
  a->setProperty(kPathProperty, Text);
  // The handler is copied into the lambda, and the action is the context object, so the connection
  // ends when the action is deleted.
  QObject::connect(a, &QAction::triggered, a, [a, Handler] {
    if (Handler) Handler(a);
  });
  return a;
}

void RemoveRecentItem(QMenu* Menu, QAction* Item) {
  Menu->removeAction(Item);
  // The entry may be the one whose click is running right now.
  Item->deleteLater();
}

// Reads DATEI_0, DATEI_1 and so on (ORDNER_ for folders) up to MaxRecentItems - 1 and stops at the
// first empty or missing value, so a gap hides every later entry. The menu is only ever enabled
// here, never disabled.
void LoadList(QMenu* Menu, const TIniFile& Ini, const QString& Section, const QString& Prefix,
              const TRecentClickEvent& Handler) {
  for (int n = 0; n < MaxRecentItems; ++n) {
    const QString value = Ini.ReadString(Section, Prefix + QString::number(n), QString());
    if (value.isEmpty()) break;
    Menu->addAction(NewRecentItem(Menu, value, Handler));
  }
  if (!Menu->actions().isEmpty()) Menu->menuAction()->setEnabled(true);
}

// Numbers the entries from 0 in menu order, newest first; SaveRecentLists erases the section
// beforehand, so no stale higher numbers remain.
void SaveList(QMenu* Menu, TIniFile& Ini, const QString& Section, const QString& Prefix) {
  const QList<QAction*> items = Menu->actions();
  for (qsizetype i = 0; i < items.size(); ++i)
    Ini.WriteString(Section, Prefix + QString::number(i), RecentItemPath(items.at(i)));
}

}  // namespace

QString RecentItemPath(const QAction* Item) { return Item ? Item->property(kPathProperty).toString() : QString(); }

// Ignores case for the ASCII letters a to z only: "ab" matches "AB", but "äb" does not match "Äb".
bool SameRecentPath(const QString& A, const QString& B) {
  if (A.size() != B.size()) return false;
  auto upper = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  for (qsizetype i = 0; i < A.size(); ++i)
    if (upper(A.at(i).unicode()) != upper(B.at(i).unicode())) return false;
  return true;
}

void LoadRecentLists(QMenu* Files, QMenu* Folders, const QString& Path, const TRecentClickEvent& Handler) {
  const TIniFile ini(Path);
  LoadList(Files, ini, kFilesSection, kFilesPrefix, Handler);
  LoadList(Folders, ini, kFoldersSection, kFoldersPrefix, Handler);
}

void SaveRecentLists(QMenu* Files, QMenu* Folders, const QString& Path) {
  WriteAtOnce(Path, [&](TIniFile& ini) { SaveRecentLists(Files, Folders, ini); });
}

void SaveRecentLists(QMenu* Files, QMenu* Folders, TIniFile& Ini) {
  // Erasing both sections first removes entries numbered beyond the current lengths of the lists.
  Ini.EraseSection(kFilesSection);
  Ini.EraseSection(kFoldersSection);
  SaveList(Files, Ini, kFilesSection, kFilesPrefix);
  SaveList(Folders, Ini, kFoldersSection, kFoldersPrefix);
}

void WriteSettingsAndRecentLists(const QString& Path, QMenu* Files, QMenu* Folders,
                                 const std::function<void(TIniFile&)>& More) {
  // Skipped only for a path ReadSettings refused that is still no regular file; a path that has
  // become a file again is written.
  if (RefusedFiles().contains(Path) && ExistsButNotAFile(Path)) return;
  WriteAtOnce(Path, [&](TIniFile& ini) {
    WriteSettings(ini);
    SaveRecentLists(Files, Folders, ini);
    if (More) More(ini);
  });
}

// A path already listed, compared as SameRecentPath does, moves to the top and keeps its existing
// action, caption and handler; only a new path gets a new entry.
void AddRecentItem(QMenu* Menu, const QString& Text, const TRecentClickEvent& Handler) {
  Menu->menuAction()->setEnabled(true);
  const QList<QAction*> items = Menu->actions();
  for (QAction* a : items) {
    if (!SameRecentPath(RecentItemPath(a), Text)) continue;
    if (a != items.first()) {
      Menu->removeAction(a);
      Menu->insertAction(Menu->actions().value(0), a);
    }
    return;
  }
  // Room for the new entry: the oldest ones go.
  for (qsizetype i = items.size() - 1; i >= MaxRecentItems - 1; --i) RemoveRecentItem(Menu, items.at(i));
  // On an empty menu actions().value(0) is null, and insertAction then appends.
  Menu->insertAction(Menu->actions().value(0), NewRecentItem(Menu, Text, Handler));
}

// A path is kept only if a settings value can hold it unchanged: no longer than
// TIniFile::MaxValueLength, with no leading or trailing white space and no line breaks.
bool SurvivesSettingsFile(const QString& Path) {
  return Path.size() <= TIniFile::MaxValueLength && Path.trimmed() == Path && !Path.contains(u'\r') &&
         !Path.contains(u'\n');
}

// Removes the entries from the end backwards, then disables both menus.
void ClearRecentLists(QMenu* Files, QMenu* Folders) {
  for (QMenu* m : {Files, Folders}) {
    const QList<QAction*> items = m->actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i) RemoveRecentItem(m, items.at(i));
    m->menuAction()->setEnabled(false);
  }
}
