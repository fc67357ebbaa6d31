// The shell extension library (registering and unregistering for this user's file managers)
// and its launcher (the list-file hand-over to the program).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include "app/untMain.h"
#include "common/ScriptedPrompts.h"
#include "platform/Registry.h"
#include "shellext/ShellFixture.h"

namespace {

// The handler key that registering creates under the classes root and unregistering removes;
// HandlerKeyExists looks for exactly this path.
const QString kHandlerKey = QStringLiteral("\\*\\shellex\\ContextMenuHandlers\\ZQDavAru");
const QString kMenuText = QStringLiteral("Mit ZQ HEXEditor öffnen");

using TServerFunction = int32_t (*)();

// Loads the extension library once into a function-local static and resolves the named export. It
// returns nullptr when the library cannot be loaded or lacks the name, and a later call tries
// loading again. Register and Unregister call the result directly, so they rely on SetUp having
// asserted that the export resolves.
TServerFunction Export(const char* name) {
  static QLibrary library(BuildPath(QStringLiteral("libZQDavAruse.so")));
  if (!library.isLoaded() && !library.load()) return nullptr;
  return reinterpret_cast<TServerFunction>(library.resolve(name));
}
// The tests count 0 as success and any other result as failure.
int32_t Register() { return Export("DllRegisterServer")(); }
int32_t Unregister() { return Export("DllUnregisterServer")(); }

// Switches to the classes root, because the handler key lives there and not under the current
// user.
bool HandlerKeyExists() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  return reg.KeyExists(kHandlerKey);
}

// A key of a desktop-format file, as written (no unescaping needed for what is checked here).
QString DesktopValue(const QString& path, const QString& group, const QString& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // The group of the last header line seen. It stays empty before the first header, so keys above
  // any header never match a named group.
  QString current;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
    // Strips the brackets, so "[Desktop Entry]" becomes "Desktop Entry".
    if (line.startsWith(u'[')) current = line.mid(1, line.size() - 2);
    else if (current == group && line.startsWith(key + u'=')) return line.mid(key.size() + 1);
  }
  // The first matching line wins; a missing file, group or key gives an empty string.
  return QString();
}

// Each test gets fresh configuration and data folders from ShellTest. TearDown unregisters even
// after a failed assertion, so nothing registered outlives the test.
class ShellExtensionTest : public ShellTest {
protected:
  // A fatal failure here skips the test body, so no test calls through a null export.
  void SetUp() override { ASSERT_NE(Export("DllRegisterServer"), nullptr); }
  void TearDown() override { Unregister(); }

  QString Launcher() const { return BuildPath(QStringLiteral("zqhexeditor-open")); }
  // These paths lie under DataHome, which ShellTest sets as XDG_DATA_HOME, so registering writes
  // there.
  QString OpenWithEntry() const { return DataHome + QStringLiteral("/applications/de.olmand.ZQHEXeditor.desktop"); }
  QString DolphinMenu() const { return DataHome + QStringLiteral("/kio/servicemenus/de.olmand.ZQHEXeditor.desktop"); }
  // The script's file name is the menu text itself.
  QString NautilusScript() const { return DataHome + QStringLiteral("/nautilus/scripts/") + kMenuText; }
  QString FileManagerAction() const { return DataHome + QStringLiteral("/file-manager/actions/de.olmand.ZQHEXeditor.desktop"); }
  // The four files that registering must create and unregistering must remove.
  QStringList AllFiles() const { return {OpenWithEntry(), DolphinMenu(), NautilusScript(), FileManagerAction()}; }
};

TEST_F(ShellExtensionTest, RegisteringAddsTheEntriesAndTheHandlerKeyUnregisteringRemovesBoth) {
  ASSERT_EQ(Register(), 0);
  EXPECT_TRUE(HandlerKeyExists());
  for (const QString& f : AllFiles()) {
    ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
    // Each entry must start the launcher by its full build path.
    EXPECT_TRUE(TempDir::Read(f).contains(Launcher().toUtf8())) << f.toStdString();
  }
  // The quoted launcher path followed by %F, the desktop-entry field code for the selected files
  // as local paths.
  const QString exec = u'"' + Launcher() + QStringLiteral("\" %F");
  EXPECT_EQ(DesktopValue(OpenWithEntry(), QStringLiteral("Desktop Entry"), QStringLiteral("Exec")), exec);
  EXPECT_EQ(DesktopValue(OpenWithEntry(), QStringLiteral("Desktop Entry"), QStringLiteral("NoDisplay")),
            QStringLiteral("false"));
  EXPECT_EQ(DesktopValue(DolphinMenu(), QStringLiteral("Desktop Action open"), QStringLiteral("Name")), kMenuText);
  EXPECT_EQ(DesktopValue(DolphinMenu(), QStringLiteral("Desktop Action open"), QStringLiteral("Exec")), exec);
  EXPECT_EQ(DesktopValue(FileManagerAction(), QStringLiteral("Desktop Entry"), QStringLiteral("Name")), kMenuText);
  EXPECT_EQ(DesktopValue(FileManagerAction(), QStringLiteral("X-Action-Profile files"), QStringLiteral("Exec")), exec);
  // Dolphin and Nautilus run only what is executable.
  EXPECT_TRUE(QFileInfo(DolphinMenu()).isExecutable());
  EXPECT_TRUE(QFileInfo(NautilusScript()).isExecutable());
  // Validation runs only where the tool is installed.
  if (ToolAvailable(QStringLiteral("desktop-file-validate"))) {
    const TRunResult r = RunHelper(QStringLiteral("desktop-file-validate"), {OpenWithEntry()});
    EXPECT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  }

  // Registering again over an existing registration must still succeed, and so must unregistering
  // when nothing is registered.
  EXPECT_EQ(Register(), 0) << "registering twice";
  ASSERT_EQ(Unregister(), 0);
  EXPECT_FALSE(HandlerKeyExists());
  for (const QString& f : AllFiles()) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
  EXPECT_EQ(Unregister(), 0) << "unregistering twice";
}

TEST_F(ShellExtensionTest, TheNautilusScriptHandsItsFilesToTheLauncher) {
  ASSERT_EQ(Register(), 0);
  // The script must reach the launcher with every argument intact; a stand-in launcher
  // records what arrives.
  QString script = QString::fromUtf8(TempDir::Read(NautilusScript()));
  const QString recorder = WriteFakeProgram(Dir.Path(QStringLiteral("rec")));
  // Puts the recorder in place of the launcher, so running the script writes down what it would
  // hand over.
  script.replace(Launcher(), recorder);
  const QString copy = Dir.Write(QStringLiteral("script.sh"), script.toUtf8());
  // A blank, quotes, an apostrophe and a dollar sign catch word splitting, quoting slips or
  // expansion; "$HOME" must arrive literally.
  const QStringList files = {QStringLiteral("a b.bin"), QStringLiteral("it's \"x\".bin"), QStringLiteral("$HOME")};
  const TRunResult r = RunHelper(QStringLiteral("/bin/sh"), QStringList{copy} + files);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  // RecordedArguments yields one entry per line, so equality means each name arrived as one
  // unchanged argument.
  EXPECT_EQ(RecordedArguments(Dir.Path(QStringLiteral("rec"))), files);
}

TEST_F(ShellExtensionTest, AUsersOwnFilesOfTheSameNamesStay) {
  QDir().mkpath(QFileInfo(NautilusScript()).path());
  // The user's own script is moved into place under the name registering would use.
  const QString own = Dir.Write(QStringLiteral("x"), "#!/bin/sh\necho mine\n");
  QFile::rename(own, NautilusScript());
  ASSERT_EQ(Register(), 0);
  // Registering must not overwrite it, and unregistering must not delete it.
  EXPECT_EQ(TempDir::Read(NautilusScript()), QByteArray("#!/bin/sh\necho mine\n"));
  ASSERT_EQ(Unregister(), 0);
  EXPECT_EQ(TempDir::Read(NautilusScript()), QByteArray("#!/bin/sh\necho mine\n"));
}

TEST_F(ShellExtensionTest, AFailedRegistrationLeavesNothingBehind) {
  // The store cannot be created: the entries written so far are taken back.
  {
    // XDG_CONFIG_HOME pointing at a regular file makes the store impossible to create. The scope
    // restores the fixture's folder, so the checks below read the real store.
    TScopedEnv blocked("XDG_CONFIG_HOME", Dir.Write(QStringLiteral("config-file"), "x"));
    EXPECT_NE(Register(), 0);
  }
  EXPECT_FALSE(HandlerKeyExists());
  for (const QString& f : AllFiles()) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
  // The data folder cannot be created: no handler key either.
  {
    // The same with the data folder, which cannot be created under a regular file.
    TScopedEnv blocked("XDG_DATA_HOME", Dir.Write(QStringLiteral("data-file"), "x"));
    EXPECT_NE(Register(), 0);
  }
  EXPECT_FALSE(HandlerKeyExists());
}

TEST_F(ShellExtensionTest, TheOpenWithEntryOffersTheSameTypesAsTheInstalledOne) {
  ASSERT_EQ(Register(), 0);
  // The desktop template packaged from the source tree.
  const QString installed = QStringLiteral(ZQ_SOURCE_DIR "/packaging/de.olmand.ZQHEXeditor.desktop.in");
  const QString types = DesktopValue(installed, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType"));
  // Guards against an empty result, which would otherwise match an entry that lacks MimeType as
  // well.
  EXPECT_TRUE(types.startsWith(QStringLiteral("application/octet-stream;")));
  EXPECT_EQ(DesktopValue(OpenWithEntry(), QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")), types);
}

// ---------------------------------------------------------------- launcher

class LauncherTest : public ShellTest {
protected:
  // Program holds the fake ZQHEXeditor and its args.txt. Runtime serves as XDG_RUNTIME_DIR, where
  // the launcher puts list files.
  QString Program = Dir.Path(QStringLiteral("program"));
  QString Runtime = Dir.Path(QStringLiteral("run"));

  void SetUp() override {
    ASSERT_FALSE(WriteFakeProgram(Program).isEmpty());
    ASSERT_TRUE(QDir().mkpath(Runtime));
    // Owner-only access, as the base-directory rules require of a runtime folder.
    QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Writes the Path value into the store in the fixture's configuration folder, which Launch
  // passes on to the launcher.
  void SetPath(const QString& folder) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Olmand\\ZQDavAru"), true));
    reg.WriteString(QStringLiteral("Path"), folder);
  }
  // The working folder is Dir's root, so a relative name such as "docs/beta.bin" resolves against
  // it.
  TRunResult Launch(const QStringList& args, const QString& launcher = BuildPath(QStringLiteral("zqhexeditor-open"))) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    return RunHelper(launcher, args, Dir.Path(QString()), env);
  }
  // Any file here is a list file; args.txt lives in Program, not here.
  QStringList ListFiles() const { return QDir(Runtime).entryList(QDir::Files); }
  // A copy of the launcher in a folder of its own (with nothing beside it).
  QString LauncherCopy(const QString& folder) {
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/zqhexeditor-open");
    QFile::copy(BuildPath(QStringLiteral("zqhexeditor-open")), copy);
    return copy;
  }
};

TEST_F(LauncherTest, ThreeFilesReachTheProgramThroughAListFileThatItReadsAndDeletes) {
  SetPath(Program);
  QDir().mkpath(Dir.Path(QStringLiteral("docs")));
  const QString docs = Dir.Path(QStringLiteral("docs"));
  // As file managers hand them over: a name relative to the folder, a full path, a file URI.
  const TRunResult r = Launch({QStringLiteral("docs/beta.bin"), docs + QStringLiteral("/Alpha.BIN"),
                               QStringLiteral("file://") + docs + QStringLiteral("/gamma%20C.bin")});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  const std::optional<QStringList> args = RecordedArguments(Program);
  ASSERT_TRUE(args);
  ASSERT_EQ(args->size(), 2);
  // The program gets exactly two arguments: the list file and "0".
  EXPECT_EQ(args->at(1), QStringLiteral("0"));
  const QString list = args->at(0);
  EXPECT_EQ(QFileInfo(list).path(), Runtime);
  // No group or other read or write bits may be set on the list.
  EXPECT_EQ(QFileInfo(list).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  // One absolute path per line in the order given: the relative name is made absolute, and the URI
  // is decoded, so %20 becomes a blank.
  EXPECT_EQ(TempDir::Read(list), (docs + "/beta.bin\n" + docs + "/Alpha.BIN\n" + docs + "/gamma C.bin\n").toUtf8());

  // The program's side of the protocol.
  ScriptedPrompts prompts;
  ProcessCommandLine(*args);
  EXPECT_TRUE(StartedFromShell);
  // Alpha.BIN comes first here, though it was second in the list file.
  EXPECT_EQ(StartupFiles, (QStringList{docs + "/Alpha.BIN", docs + "/beta.bin", docs + "/gamma C.bin"}));
  EXPECT_FALSE(QFile::exists(list));
  EXPECT_TRUE(prompts.Log.isEmpty()) << prompts.Log.join(u'\n').toStdString();
  ProcessCommandLine({});
}

TEST_F(LauncherTest, WithoutFilesTheProgramStartsAlone) {
  SetPath(Program);
  const TRunResult r = Launch({});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  // An empty list of arguments, not nullopt: the program was started, only with nothing to open.
  EXPECT_EQ(RecordedArguments(Program), QStringList());
  EXPECT_EQ(ListFiles(), QStringList());
}

TEST_F(LauncherTest, FindsTheProgramBesideItselfWhenPathDoesNotLeadToIt) {
  const QString folder = Dir.Path(QStringLiteral("tree"));
  const QString launcher = LauncherCopy(folder);
  ASSERT_FALSE(WriteFakeProgram(folder).isEmpty());
  // First with no Path value at all, then with Path naming a missing folder; both times the
  // program beside the copy must be found.
  for (const std::optional<QString>& path : {std::optional<QString>(), std::optional<QString>(Dir.Path("nowhere"))}) {
    if (path) SetPath(*path);
    const TRunResult r = Launch({QStringLiteral("/x/a.bin")}, launcher);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
    const std::optional<QStringList> args = RecordedArguments(folder);
    ASSERT_TRUE(args);
    EXPECT_EQ(TempDir::Read(args->at(0)), QByteArray("/x/a.bin\n"));
    // Removes the record so the second round cannot pass on the first round's arguments.
    QFile::remove(folder + QStringLiteral("/args.txt"));
  }
}

TEST_F(LauncherTest, FailuresSayWhyAndLeaveNoListFile) {
  struct Case {
    const char* name;
    bool programFound;
    QStringList args;
    QString message;
  } cases[] = {
      {"no program", false, {QStringLiteral("/x/a.bin")}, QStringLiteral("Das Programm ZQHEXeditor wurde nicht gefunden")},
      {"only a name with a line break", true, {QStringLiteral("/x/a\nb.bin")}, QStringLiteral("enthält einen Zeilenumbruch")},
      {"a remote file", true, {QStringLiteral("file://server/x.bin")}, QStringLiteral("ist keine lokale Datei")},
  };
  // The "no program" case must come first: SetPath from later cases stays in the store, and this
  // copy has nothing beside it.
  const QString alone = LauncherCopy(Dir.Path(QStringLiteral("alone")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.programFound) SetPath(Program);
    const TRunResult r = Launch(c.args, c.programFound ? BuildPath(QStringLiteral("zqhexeditor-open")) : alone);
    // Each failure exits with 1 and gives its reason on standard error.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Errors.contains(c.message)) << r.Errors.toStdString();
    // The program was never started and no list file remains in Runtime.
    EXPECT_FALSE(RecordedArguments(Program));
    EXPECT_EQ(ListFiles(), QStringList());
  }
}

TEST_F(LauncherTest, ANameThatCannotBeHandedOverIsLeftOutAndTheOthersGo) {
  SetPath(Program);
  // The name with a line break is left out with a warning. The run still exits with 0, and the
  // list holds only the other file.
  const TRunResult r = Launch({QStringLiteral("/x/a\nb.bin"), QStringLiteral("/x/c.bin")});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  EXPECT_TRUE(r.Errors.contains(QStringLiteral("enthält einen Zeilenumbruch")));
  const std::optional<QStringList> args = RecordedArguments(Program);
  ASSERT_TRUE(args);
  EXPECT_EQ(TempDir::Read(args->at(0)), QByteArray("/x/c.bin\n"));
}

}  // namespace
