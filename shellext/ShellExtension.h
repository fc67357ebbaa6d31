// The shell extension: what the program calls in the library, and the names that the library,
// its launcher and the program agree on. The program loads the library only to call the two
// exports; the launcher hands the files marked in a file manager to the program as a list file
// (one full path a line) with the arguments (list file, "0").
#pragma once

#include <cstdint>

extern "C" {
// Adds "Mit ZQ HEXEditor öffnen" to this user's file managers and creates the handler key.
// 0 on success; on failure nothing is left behind.
int32_t DllRegisterServer(void);
// Removes what DllRegisterServer added. 0 on success.
int32_t DllUnregisterServer(void);
}

namespace ShellExt {

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

// The desktop-file id of the program, also the name of its icon.
inline constexpr char kAppId[] = "de.olmand.ZQHEXeditor";
inline constexpr char kProgramName[] = "ZQHEXeditor";
inline constexpr char kLauncherName[] = "zqhexeditor-open";
inline constexpr char kProgramKey[] = "HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru";
inline constexpr char kPathValue[] = "Path";
// Its existence tells the program that the extension is registered.
inline constexpr char kHandlerKey[] = "HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\ZQDavAru";
inline constexpr char kMenuText[] = "Mit ZQ HEXEditor öffnen";
// Marks the files that registering wrote, so that unregistering never removes a user's own.
inline constexpr char kMarker[] = "X-ZQDavAru-ShellExtension";

}  // namespace ShellExt
