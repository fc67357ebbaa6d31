// What every fuzz target needs: an application object for the widgets (headless), prompts
// that answer nothing, a scratch file, and a way to stop on a finding.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

// Messages and dialogs of the code under test go nowhere: a fuzzer must never block.
class TSilentPrompts : public TPromptService {
public:
  void ShowMessage(const QString&) override {}
  void ShowError(const QString&) override {}
  TModalResult ConfirmYesNoCancel(const QString&, const QString&) override { return mrCancel; }
  bool OpenFileDialog(const TFileDialogRequest&, QString&) override { return false; }
  bool SaveFileDialog(const TFileDialogRequest&, QString&) override { return false; }
  void ShowMessageBox(const QString&, const QString&, TMsgIcon) override {}
  bool FontDialog(TFont&, const TFontDialogOptions&) override { return false; }
};

inline void FuzzSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static TApplication app(argc, argv);
  static TSilentPrompts prompts;
  SetPrompts(&prompts);
}

// libFuzzer's set-up hook: every target is one program that includes this header once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

// A file of this process's own holding Data, in memory where the system offers a folder
// there (files are written, flushed and renamed many times a second).
inline QString FuzzFile(const char* Suffix, const uint8_t* Data, size_t Size) {
  static const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  const QString path = dir + QStringLiteral("/zqhex-fuzz-%1-%2").arg(::getpid()).arg(QLatin1String(Suffix));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(reinterpret_cast<const char*>(Data), qint64(Size));
  return path;
}

// A finding: the message, then a crash the fuzzer records with its input.
[[noreturn]] inline void FuzzFinding(const std::string& What) {
  std::fprintf(stderr, "FINDING: %s\n", What.c_str());
  std::abort();
}
