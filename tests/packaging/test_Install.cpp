// The install tree: `cmake --install` of this build into a temporary prefix holds the program,
// the shell extension, the desktop entry, the icons and the metainfo, and they work together
// from there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "platform/SysUtils.h"
#include "shellext/ShellFixture.h"

namespace {

// The application id that the desktop entry, metainfo and icon file names are built from; the
// desktop entry's Icon key must also equal it.
const QString kId = QStringLiteral("de.olmand.ZQHEXeditor");

// Installs once for the whole suite and lets every test read the same tree; the static members
// carry the prefix and the install result from SetUpTestSuite to each test.
class InstallTree : public ShellTest {
protected:
  // Installs the build into a "prefix" folder of a fresh temporary tree. Tests share this tree and
  // must not change it, which is why the launcher test works on a copy.
  static void SetUpTestSuite() {
    Tree = new TempDir;
    Prefix = Tree->Path(QStringLiteral("prefix"));
    // The exit code and error text are kept rather than asserted here, so a failed install is
    // reported by each test through SetUp.
    Result = RunHelper(QStringLiteral(ZQ_CMAKE_COMMAND),
                       {QStringLiteral("--install"), QStringLiteral(ZQ_BUILD_DIR), QStringLiteral("--prefix"), Prefix});
  }
  static void TearDownTestSuite() {
    // Deleting Tree frees the temporary tree; resetting the pointer leaves the static in its
    // starting state.
    delete Tree;
    Tree = nullptr;
  }
  // Ends each test at once when the install failed and prints the install's error output, so no
  // test checks a partial tree.
  void SetUp() override { ASSERT_EQ(Result.ExitCode, 0) << Result.Errors.toStdString(); }

  // Joins a relative path to the prefix, e.g. "bin" gives Prefix + "/bin"; it does not check that
  // the file exists.
  static QString Installed(const QString& relative) { return Prefix + u'/' + relative; }
  static QString Bin() { return Installed(QStringLiteral("bin")); }
  static QString DesktopEntry() { return Installed(QStringLiteral("share/applications/") + kId + QStringLiteral(".desktop")); }
  static QString Metainfo() { return Installed(QStringLiteral("share/metainfo/") + kId + QStringLiteral(".metainfo.xml")); }
  // The launcher as ProgramFilePath resolves it from the installed bin folder; the Exec key check
  // compares against this exact path.
  static QString Launcher() { return ProgramFilePath(QStringLiteral("zqhexeditor-open"), Bin()); }

  static inline TempDir* Tree = nullptr;
  static inline QString Prefix;
  static inline TRunResult Result;
};

// Returns the text after "key=" on the first line that starts with it, or an empty string when the
// file can't be opened or no line matches. With key "Icon" and a line "Icon=abc" it returns "abc".
// Because "=" must follow at once, "Name" does not match "Name[de]=..."; group headers are not
// considered.
QString DesktopKey(const QString& path, const QString& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
    if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
  return QString();
}

TEST_F(InstallTree, HoldsTheProgramAndFindsItsFilesFromThere) {
  // The program binary stays in bin, and ProgramInstalled must accept bin as an installed layout.
  EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/ZQHEXeditor"))).isExecutable());
  EXPECT_TRUE(ProgramInstalled(Bin()));
  QStringList shipped = {QStringLiteral("libZQDavAruse.so"), QStringLiteral("zqhexeditor-open")};
  // The help collection, where the build made one.
  if (QFile::exists(BuildPath(QStringLiteral("ZQHEXeditor.qhc"))))
    shipped << QStringLiteral("ZQHEXeditor.qhc") << QStringLiteral("ZQHEXeditor.qch");
  // Each shipped file must exist where ProgramFilePath points from bin, and that place must lie
  // outside bin.
  for (const QString& name : shipped) {
    const QString path = ProgramFilePath(name, Bin());
    EXPECT_TRUE(QFile::exists(path)) << name.toStdString();
    EXPECT_FALSE(path.startsWith(Bin())) << name.toStdString() << " not in the program's own folders";
  }
  EXPECT_TRUE(QFileInfo(Launcher()).isExecutable());
}

TEST_F(InstallTree, DesktopEntryStartsTheInstalledLauncherForAnyFile) {
  EXPECT_EQ(DesktopKey(DesktopEntry(), QStringLiteral("Name")), QStringLiteral("ZQ HEXEditor"));
  // The launcher's full path is quoted, and %F hands over any number of local files.
  EXPECT_EQ(DesktopKey(DesktopEntry(), QStringLiteral("Exec")), u'"' + Launcher() + QStringLiteral("\" %F"));
  EXPECT_EQ(DesktopKey(DesktopEntry(), QStringLiteral("Icon")), kId);
  EXPECT_EQ(DesktopKey(DesktopEntry(), QStringLiteral("NoDisplay")), QStringLiteral("false"));
  EXPECT_TRUE(DesktopKey(DesktopEntry(), QStringLiteral("MimeType")).split(u';').contains(QStringLiteral("application/octet-stream")));
  // The key checks above have already run by the time the test skips for a missing validator.
  if (!ToolAvailable(QStringLiteral("desktop-file-validate"))) GTEST_SKIP() << "desktop-file-validate is not installed";
  const TRunResult r = RunHelper(QStringLiteral("desktop-file-validate"), {DesktopEntry()});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
}

TEST_F(InstallTree, MetainfoIsValid) {
  // The launchable tag must name the desktop entry by the same id, so the metainfo points at the
  // installed entry.
  EXPECT_TRUE(TempDir::Read(Metainfo()).contains("<launchable type=\"desktop-id\">" + kId.toUtf8() + ".desktop</launchable>"));
  if (!ToolAvailable(QStringLiteral("appstreamcli"))) GTEST_SKIP() << "appstreamcli is not installed";
  const TRunResult r = RunHelper(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--strict"), Metainfo()});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
}

TEST_F(InstallTree, IconInEveryHicolorSize) {
  EXPECT_TRUE(TempDir::Read(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + kId + QStringLiteral(".svg")))
                  .contains("<svg"));
  // Each size must load as a PNG of exactly that square size; a missing or unreadable file gives a
  // null QImage, whose size fails the check.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage icon(Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kId + QStringLiteral(".png")));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
  }
}

// Before the program has ever run there is no "Path": the launcher of the install tree starts
// the program of the same tree.
TEST_F(InstallTree, LauncherStartsTheProgramOfItsOwnTree) {
  TempDir copy;
  const QString tree = copy.Path(QStringLiteral("tree"));
  // cp -a keeps file modes, so the launcher in the copy stays executable.
  ASSERT_EQ(RunHelper(QStringLiteral("cp"), {QStringLiteral("-a"), Prefix, tree}).ExitCode, 0);
  // The real program would open a window; a stand-in of the same name records its start.
  QFile::remove(tree + QStringLiteral("/bin/ZQHEXeditor"));
  ASSERT_FALSE(WriteFakeProgram(tree + QStringLiteral("/bin")).isEmpty());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Config and runtime folders point into the fixture, so nothing outside the test can feed the
  // launcher a stored program path.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.Path(QString()));
  const QString launcher = ProgramFilePath(QStringLiteral("zqhexeditor-open"), tree + QStringLiteral("/bin"));
  const TRunResult r = RunHelper(launcher, {QStringLiteral("/x/a.bin")}, QString(), env);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors.toStdString();
  // Arguments are recorded from the copy's own bin, which shows that the launcher started the
  // program beside it.
  const std::optional<QStringList> args = RecordedArguments(tree + QStringLiteral("/bin"));
  ASSERT_TRUE(args);
  // The first of the two recorded arguments names a file that holds the requested path followed by
  // a newline.
  ASSERT_EQ(args->size(), 2);
  EXPECT_EQ(TempDir::Read(args->at(0)), QByteArray("/x/a.bin\n"));
}

}  // namespace
