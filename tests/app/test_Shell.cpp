// The main window's side of the shell integration: the registry check at start, registering
// through the extension library, finding the files that ship with the program, and the menu
// and toolbar icons from the desktop's icon theme.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <sys/stat.h>

#include "app/untIcons.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "common/ScriptedPrompts.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "shellext/ShellFixture.h"

namespace {

// Registry key that PathValue reads back; each start is expected to leave the program folder in
// its "Path" value.
const QString kProgramKey = QStringLiteral("\\Software\\Olmand\\ZQDavAru");
// Context-menu handler key under HKEY_CLASSES_ROOT; whether it exists at a start decides
// ShellExtensionRegistered and the UseShellExtension option.
const QString kHandlerKey = QStringLiteral("\\*\\shellex\\ContextMenuHandlers\\ZQDavAru");

// Yields 0 when stat fails, as for a missing store. The tests take a changed inode to mean the
// start wrote the store file, which tells a write from an untouched file even when the text would
// come out equal.
ino_t Inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Main is built only through Start, so a test can start several times. The tests that check
// Prompts.Log expect it empty, meaning no start or registration showed a prompt.
class ShellMainTest : public ShellTest {
protected:
  ScriptedPrompts Prompts;
  std::unique_ptr<TfrmMain> Main;

  // The program-files folder is pointed at the build directory, where the extension library is
  // expected to lie beside the program.
  void SetUp() override {
    SetDefaultSettings();
    ProcessCommandLine({});
    SetProgramFilesFolder(QStringLiteral(ZQ_BUILD_DIR));
  }
  // The window goes first, then its deferred deletes are flushed so nothing of it outlives the
  // test. The folder and the option are global and would otherwise leak into the next test.
  void TearDown() override {
    Main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetProgramFilesFolder(QString());
    DavAruOptions.UseShellExtension = false;
  }
  // A start of the program: FormCreate runs the registry check.
  TfrmMain& Start() {
    // Each call replaces the previous window. All starts in one test share the same zq.ini, so
    // settings saved by one start are read by the next.
    Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("zq.ini")));
    return *Main;
  }
  static QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }
  // "<no key>" makes a missing key show in the failure message instead of reading as an empty
  // value.
  static QString PathValue() {
    TRegistry reg;
    return reg.OpenKey(kProgramKey, false) ? reg.ReadString(QStringLiteral("Path")) : QStringLiteral("<no key>");
  }
  static bool HandlerKeyExists() {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    return reg.KeyExists(kHandlerKey);
  }
};

TEST_F(ShellMainTest, TheStartWritesThePathOnlyWhenItIsMissingOrDifferent) {
  const QString folder = ProgramFolder();
  // The comparison is case-sensitive: the upper-cased folder counts as different. A dword value
  // counts as no string. Only an identical string leaves the store alone.
  struct Case {
    const char* name;
    QByteArray store;  // empty: no store yet
    bool written;
  } cases[] = {
      {"no store", QByteArray(), true},
      {"no value", "[HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru]\n", true},
      {"another folder", "[HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru]\n\"Path\"=\"/opt/old\"\n", true},
      {"other letter case", "[HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru]\n\"Path\"=\"" + folder.toUpper().toUtf8() + "\"\n", true},
      {"not a string", "[HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru]\n\"Path\"=dword:00000001\n", true},
      {"the same folder", "[HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru]\n\"Path\"=\"" + folder.toUtf8() + "\"\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(StoreFile());
    if (!c.store.isEmpty()) WriteStore(c.store);
    // Taken before the start, so in the "no store" case before is 0 and any created file differs.
    const ino_t before = Inode(StoreFile());
    const QByteArray textBefore = StoreText();
    Start();
    EXPECT_EQ(Main->ProgramFolder, folder);
    EXPECT_EQ(PathValue(), folder);
    if (c.written) {
      // A new inode means the start replaced the store.
      EXPECT_NE(Inode(StoreFile()), before) << "not written";
    } else {
      // Same inode and same text: the start neither rewrote nor touched the store.
      EXPECT_EQ(Inode(StoreFile()), before) << "written again";
      EXPECT_EQ(StoreText(), textBefore);
    }
    // Destroys the window so the next case's Start runs the check afresh.
    Main.reset();
  }
  EXPECT_TRUE(Prompts.Log.isEmpty()) << Prompts.Log.join(u'\n').toStdString();
}

TEST_F(ShellMainTest, TheOptionFollowsTheHandlerKeyAtEveryStart) {
  // The order true, false, true covers both transitions and a registration after a removal.
  for (const bool registered : {true, false, true}) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (registered)
      ASSERT_TRUE(reg.CreateKey(kHandlerKey));
    else
      ASSERT_TRUE(reg.DeleteKey(kHandlerKey));
    // The option starts opposite to the key, so a passing test shows that the start takes it from
    // the key and does not keep the saved value.
    DavAruOptions.UseShellExtension = !registered;
    Start();
    EXPECT_EQ(Main->ShellExtensionRegistered, registered);
    EXPECT_EQ(DavAruOptions.UseShellExtension, registered);
    Main.reset();
  }
}

TEST_F(ShellMainTest, AStoreThatCannotBeWrittenDoesNotStopTheStart) {
  // XDG_CONFIG_HOME names a plain file, so no folder can be made under it and the store cannot be
  // written.
  TScopedEnv blocked("XDG_CONFIG_HOME", Dir.Write(QStringLiteral("not-a-folder"), "x"));
  DavAruOptions.UseShellExtension = true;
  // With OpenReadOnly false, an unchecked read-only item shows that the options reached the menu
  // after the failed registry step.
  DavAruOptions.OpenReadOnly = false;
  Start();
  EXPECT_FALSE(Main->ShellExtensionRegistered);
  EXPECT_FALSE(DavAruOptions.UseShellExtension);
  // The later creation steps ran: the settings were read (and written, being new) and applied.
  EXPECT_TRUE(QFile::exists(Dir.Path(QStringLiteral("zq.ini"))));
  EXPECT_FALSE(Main->miReadOnly->isChecked());
  EXPECT_TRUE(Prompts.Log.isEmpty()) << Prompts.Log.join(u'\n').toStdString();
}

TEST_F(ShellMainTest, TickingAndUntickingReachesTheNextStart) {
  // Registering creates the handler key and a desktop entry under DataHome. The second Start reads
  // the option back as set.
  Start().RegisterShellExtension(true);
  EXPECT_TRUE(HandlerKeyExists());
  EXPECT_TRUE(QFile::exists(DataHome + QStringLiteral("/applications/de.olmand.ZQHEXeditor.desktop")));
  Start();
  EXPECT_TRUE(DavAruOptions.UseShellExtension);

  // Unregistering removes both the key and the desktop entry.
  Main->RegisterShellExtension(false);
  EXPECT_FALSE(HandlerKeyExists());
  EXPECT_FALSE(QFile::exists(DataHome + QStringLiteral("/applications/de.olmand.ZQHEXeditor.desktop")));
  Start();
  EXPECT_FALSE(DavAruOptions.UseShellExtension);
  EXPECT_TRUE(Prompts.Log.isEmpty()) << Prompts.Log.join(u'\n').toStdString();
}

TEST_F(ShellMainTest, AMissingOrBrokenLibraryDoesNothingAndSaysNothing) {
  const QString empty = Dir.Path(QStringLiteral("empty"));
  const QString broken = Dir.Path(QStringLiteral("broken"));
  QDir().mkpath(empty);
  QDir().mkpath(broken);
  // A file with the library's name that is not a library.
  Dir.Write(QStringLiteral("broken/libZQDavAruse.so"), "not a library");
  Start();
  for (const QString& folder : {empty, broken}) {
    SetProgramFilesFolder(folder);
    Main->RegisterShellExtension(true);
    EXPECT_FALSE(HandlerKeyExists());
    // Unregistering after each folder leaves no state behind for the next one.
    Main->RegisterShellExtension(false);
  }
  EXPECT_TRUE(Prompts.Log.isEmpty()) << Prompts.Log.join(u'\n').toStdString();
}

// ---------------------------------------------------------------- files that ship with the program

TEST(ProgramFiles, FoundBesideTheExecutableOrInTheInstallTree) {
  TempDir d;
  const QString bin = d.Path(QStringLiteral("usr/bin"));
  // For a bin folder of an install tree, the share folder comes first, then a folder under lib.
  // Only the start and end of the lib path are checked.
  const QStringList folders = InstalledProgramFolders(bin);
  ASSERT_EQ(folders.size(), 2);
  EXPECT_EQ(folders[0], d.Path(QStringLiteral("usr/share/zqhexeditor")));
  EXPECT_TRUE(folders[1].startsWith(d.Path(QStringLiteral("usr/lib"))) && folders[1].endsWith(QStringLiteral("/zqhexeditor")))
      << folders[1].toStdString();
  // The folders do not exist yet, so the tree is not installed.
  EXPECT_FALSE(ProgramInstalled(bin));
  for (const QString& f : {bin, folders[0], folders[1]}) QDir().mkpath(f);
  d.Write(QStringLiteral("usr/share/zqhexeditor/ZQHEXeditor.qhc"), "help");
  QFile::copy(d.Path(QStringLiteral("usr/share/zqhexeditor/ZQHEXeditor.qhc")), folders[1] + QStringLiteral("/libZQDavAruse.so"));
  // With the help file in share and the library name in lib, the tree counts as installed.
  EXPECT_TRUE(ProgramInstalled(bin));

  EXPECT_EQ(ProgramFilePath(QStringLiteral("ZQHEXeditor.qhc"), bin), folders[0] + QStringLiteral("/ZQHEXeditor.qhc"));
  EXPECT_EQ(ProgramFilePath(QStringLiteral("libZQDavAruse.so"), bin), folders[1] + QStringLiteral("/libZQDavAruse.so"));
  // A file found nowhere falls back to the path beside the executable.
  EXPECT_EQ(ProgramFilePath(QStringLiteral("missing.txt"), bin), bin + QStringLiteral("/missing.txt"));
  // Beside the executable comes first, as in the build tree.
  d.Write(QStringLiteral("usr/bin/ZQHEXeditor.qhc"), "beside");
  EXPECT_EQ(ProgramFilePath(QStringLiteral("ZQHEXeditor.qhc"), bin), bin + QStringLiteral("/ZQHEXeditor.qhc"));

  // A folder that is no install tree's bin folder has only what is beside the executable.
  const QString build = d.Path(QStringLiteral("build/release"));
  QDir().mkpath(build);
  // The build/release path yields no install folders, so every lookup resolves beside the
  // executable.
  EXPECT_TRUE(InstalledProgramFolders(build).isEmpty());
  EXPECT_FALSE(ProgramInstalled(build));
  EXPECT_EQ(ProgramFilePath(QStringLiteral("libZQDavAruse.so"), build), build + QStringLiteral("/libZQDavAruse.so"));

  // This build: the extension library beside the program.
  EXPECT_TRUE(QFile::exists(ProgramFilePath(QStringLiteral("libZQDavAruse.so"), QStringLiteral(ZQ_BUILD_DIR))));
}

TEST(ProgramFiles, AnInstalledProgramKeepsItsSettingsWithTheUser) {
  TempDir d;
  TScopedEnv config("XDG_CONFIG_HOME", d.Path(QStringLiteral("config")));
  const QString bin = d.Path(QStringLiteral("usr/bin"));
  QDir().mkpath(bin);
  // Writable (as for root), but not installed: beside the executable.
  EXPECT_EQ(SettingsFilePath(bin + QStringLiteral("/ZQHEXeditor")), bin + QStringLiteral("/ZQHEXeditor.ini"));
  QDir().mkpath(d.Path(QStringLiteral("usr/share/zqhexeditor")));
  // Once the share folder exists, the settings move under XDG_CONFIG_HOME.
  const QString path = SettingsFilePath(bin + QStringLiteral("/ZQHEXeditor"));
  EXPECT_TRUE(path.startsWith(d.Path(QStringLiteral("config/")))) << path.toStdString();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/ZQHEXeditor.ini")));
}

// ---------------------------------------------------------------- icons from the desktop's theme

TEST(ThemeIcons, StandardNamesComeFromTheThemeTheRestFromTheProgram) {
  TempDir d;
  // Builds a one-directory theme named probe whose only icon is a red 16-pixel document-open.
  QDir().mkpath(d.Path(QStringLiteral("icons/probe/16x16/actions")));
  d.Write(QStringLiteral("icons/probe/index.theme"),
          "[Icon Theme]\nName=probe\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(d.Path(QStringLiteral("icons/probe/16x16/actions/document-open.png"))));
  // The theme search paths and name are process-wide, so they are saved here and restored at the
  // end.
  const QStringList oldPaths = QIcon::themeSearchPaths();
  const QString oldTheme = QIcon::themeName();
  QIcon::setThemeSearchPaths({d.Path(QStringLiteral("icons"))});
  QIcon::setThemeName(QStringLiteral("probe"));

  // iiFileOpen resolves by its theme name. The red centre pixel proves the picture came from the
  // theme file.
  const QIcon open = MainImage(iiFileOpen);
  EXPECT_EQ(open.name(), QStringLiteral("document-open"));
  EXPECT_EQ(open.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32).pixel(8, 8), QColor(Qt::red).rgba());
  // Not in the theme: the program's own picture.
  const QIcon cut = MainImage(iiCut);
  // Compared pixel by pixel with the program's own painting at 16 pixels.
  EXPECT_EQ(cut.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32),
            PaintMainImage(iiCut, 16).toImage().convertToFormat(QImage::Format_ARGB32));
  // The main window's toolbar and menus show the same.
  {
    ScriptedPrompts prompts;
    TempDir settings;
    // Built inside the block so it is destroyed, and its deferred deletes flushed, before the
    // theme is restored.
    TfrmMain main(settings.Path(QStringLiteral("zq.ini")));
    EXPECT_EQ(main.acFileOpen->icon().name(), QStringLiteral("document-open"));
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QIcon::setThemeName(oldTheme);
  QIcon::setThemeSearchPaths(oldPaths);
}

}  // namespace
