// The shell extension's registration: the program folder it starts the program from, and
// the library that adds the file managers' context-menu entry.
#include "app/untMain.h"

void TfrmMain::CheckShellExtension() { ShellExtensionRegistered = false; }

void TfrmMain::RegisterShellExtension(bool /*Register*/) {}
