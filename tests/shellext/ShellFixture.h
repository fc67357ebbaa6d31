// Helpers of the shell-integration tests: environment variables set for one test, a private
// configuration and data folder, a fake program that records how it was started, and running
// a helper program.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/TempDir.h"

// Sets (or, with nullopt, removes) an environment variable until the end of the scope.
class TScopedEnv {
public:
  TScopedEnv(const char* name, const std::optional<QString>& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = std::string(old);
    if (value)
      setenv(name, QFile::encodeName(*value).constData(), 1);
    else
      unsetenv(name);
  }
  ~TScopedEnv() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  const char* FName;
  std::optional<std::string> FOld;
};

// A test with its own configuration and data folders (registry store, desktop files).
class ShellTest : public ::testing::Test {
protected:
  TempDir Dir;
  QString ConfigHome = Dir.Path(QStringLiteral("config"));
  QString DataHome = Dir.Path(QStringLiteral("data"));
  TScopedEnv ConfigEnv{"XDG_CONFIG_HOME", ConfigHome};
  TScopedEnv DataEnv{"XDG_DATA_HOME", DataHome};

  QString StoreFile() const { return ConfigHome + QStringLiteral("/ZQ HEXEditor/registry.reg"); }
  void WriteStore(const QByteArray& text) {
    QDir().mkpath(ConfigHome + QStringLiteral("/ZQ HEXEditor"));
    QFile f(StoreFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray StoreText() const { return TempDir::Read(StoreFile()); }
};

#ifdef ZQ_BUILD_DIR
// A file the build put beside the executable.
inline QString BuildPath(const QString& name) { return QStringLiteral(ZQ_BUILD_DIR "/") + name; }
#endif

inline bool ToolAvailable(const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// A program "ZQHEXeditor" in folder that writes its arguments, one a line, to folder/args.txt.
inline QString WriteFakeProgram(const QString& folder) {
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/ZQHEXeditor");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

// The arguments the fake program in folder was started with; nullopt when it was not started.
inline std::optional<QStringList> RecordedArguments(const QString& folder) {
  QFile f(folder + QStringLiteral("/args.txt"));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QStringList args = QString::fromUtf8(f.readAll()).split(u'\n');
  args.removeLast();  // behind the last line end
  return args;
}

struct TRunResult {
  int ExitCode = -1;
  QString Errors;
};

inline TRunResult RunHelper(const QString& program, const QStringList& args, const QString& workingDir = QString(),
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
  p.start(program, args);
  TRunResult r;
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
    p.kill();
    p.waitForFinished();
    r.Errors = QStringLiteral("did not finish: ") + p.errorString();
    return r;
  }
  r.ExitCode = p.exitCode();
  r.Errors = QString::fromUtf8(p.readAllStandardError());
  return r;
}
