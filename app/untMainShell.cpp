// The shell extension's registration: the program folder it starts the program from, and
// the library that adds the file managers' context-menu entry.
#include <QApplication>
#include <QLibrary>

#include "app/untMain.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"

namespace {
const QString kProgramKey = QStringLiteral("\\Software\\Olmand\\ZQDavAru");
const QString kPathValue = QStringLiteral("Path");
const QString kHandlerKey = QStringLiteral("\\*\\shellex\\ContextMenuHandlers\\ZQDavAru");
const QString kStoreNotAFile = QStringLiteral(
    "Die Registrierungsdatei %s ist keine reguläre Datei. Der Programmordner wird nicht für die "
    "Shell-Erweiterung eingetragen.");
#ifdef _WIN32
const QString kShellExtensionLibrary = QStringLiteral("ZQDavAruse.dll");
#else
const QString kShellExtensionLibrary = QStringLiteral("libZQDavAruse.so");
#endif
}  // namespace

void TfrmMain::CheckShellExtension() {
  ShellExtensionRegistered = false;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kProgramKey, true)) {
    // The store is never opened then (a FIFO would keep the program from starting); it
    // counts as holding nothing, and the user learns why the extension cannot find the program.
    const QString store = TRegistry::StoreFileName();
    if (ExistsButNotAFile(store))
      Prompts().ShowMessageBox(Format(kStoreNotAFile, {store}), ApplicationTitle(), mtWarning);
    return;
  }
  // A store that cannot be written costs the extension its way to the program, not the
  // program its start: the check goes on without the value.
  try {
    if (reg.GetDataType(kPathValue) != rdString || reg.ReadString(kPathValue) != ProgramFolder)
      reg.WriteString(kPathValue, ProgramFolder);
  } catch (const ERegistryException&) {
  }
  reg.CloseKey();
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ShellExtensionRegistered = reg.KeyExists(kHandlerKey);
}

void TfrmMain::RegisterShellExtension(bool Register) {
  // Stays loaded, as a registered extension library does.
  QLibrary library(ProgramFilePath(kShellExtensionLibrary));
  if (!library.load()) return;
  using TServerFunction = int32_t (*)();
  const auto fn = reinterpret_cast<TServerFunction>(
      library.resolve(Register ? "DllRegisterServer" : "DllUnregisterServer"));
  if (fn) fn();
}
