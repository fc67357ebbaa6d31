// The library that adds "Mit ZQ HEXEditor öffnen" to the file managers of the current user.
// Everything goes to the user's own folders, so no root rights are needed:
//   applications/      a desktop entry for the program: "Open with" in every freedesktop file
//                      manager (it stands in for the system-wide one of the same id)
//   kio/servicemenus/  Dolphin's context-menu action
//   nautilus/scripts/  Nautilus' "Skripte" entry
//   file-manager/actions/  the FileManager-Actions format (Caja, PCManFM, Nautilus with the
//                      actions extension)
// and the handler key in the registry store, from which the program reads the state.
#include "shellext/ShellExtension.h"

#include <cerrno>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/RegistryStore.h"
#include "shellext/Common.h"

extern char** environ;

namespace {

using namespace ShellExt;

// The MIME types of the program's desktop entry; the system-wide entry lists the same.
const char kMimeTypes[] =
    "application/octet-stream;application/x-executable;application/x-sharedlib;application/x-object;"
    "application/x-core;application/x-dosexec;application/x-raw-disk-image;application/x-cd-image;";

struct TEntry {
  std::string RelativePath;  // below the data home
  std::string Text;
  mode_t Mode;
};

// Key-file string escaping (backslash, line ends).
std::string keyFileEscape(const std::string& s) {
  std::string r;
  for (const char c : s) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  return r;
}

// One argument of an Exec line: double-quoted with ", `, $ and \ escaped and % doubled, then
// escaped as a key-file string.
std::string execArgument(const std::string& arg) {
  std::string q = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    q += c;
    if (c == '%') q += '%';
  }
  return keyFileEscape(q + '"');
}

std::string shellQuote(const std::string& s) {
  std::string r = "'";
  for (const char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + '\'';
}

std::vector<TEntry> entries(const std::string& launcher) {
  const std::string id = kAppId;
  const std::string exec = execArgument(launcher) + " %F";
  const std::string marker = std::string(kMarker) + "=true\n";
  std::vector<TEntry> list;
  list.push_back({"applications/" + id + ".desktop",
                  "[Desktop Entry]\n"
                  "Type=Application\n"
                  "Version=1.4\n"
                  "Name=ZQ HEXEditor\n"
                  "GenericName=Hex-Editor\n"
                  "Comment=Dateien Byte für Byte ansehen und bearbeiten\n"
                  "Icon=" + id + "\n"
                  "TryExec=" + keyFileEscape(launcher) + "\n"
                  "Exec=" + exec + "\n"
                  "Terminal=false\n"
                  "NoDisplay=false\n"
                  "Categories=Qt;Utility;\n"
                  "Keywords=Hex;Hexadezimal;Binär;Byte;\n"
                  "MimeType=" + kMimeTypes + "\n" + marker,
                  0644});
  list.push_back({"kio/servicemenus/" + id + ".desktop",
                  "[Desktop Entry]\n"
                  "Type=Service\n"
                  "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                  "MimeType=all/allfiles;\n"
                  "Actions=open;\n"
                  "X-KDE-Priority=TopLevel\n"
                  "TryExec=" + keyFileEscape(launcher) + "\n" + marker +
                  "\n[Desktop Action open]\n"
                  "Name=" + kMenuText + "\n"
                  "Icon=" + id + "\n"
                  "Exec=" + exec + "\n",
                  0755});  // Dolphin runs a user's own service menus only when they are executable
  list.push_back({std::string("nautilus/scripts/") + kMenuText,
                  "#!/bin/sh\n"
                  "# " + std::string(kMarker) + ": added by ZQ HEXEditor, removed when the shell extension is switched off.\n"
                  "exec " + shellQuote(launcher) + " \"$@\"\n",
                  0755});
  list.push_back({"file-manager/actions/" + id + ".desktop",
                  "[Desktop Entry]\n"
                  "Type=Action\n"
                  "Name=" + std::string(kMenuText) + "\n"
                  "Tooltip=Die markierten Dateien im ZQ HEXEditor öffnen\n"
                  "Icon=" + id + "\n"
                  "Profiles=files;\n" + marker +
                  "\n[X-Action-Profile files]\n"
                  "Name=Dateien\n"
                  "MimeTypes=all/allfiles;\n"
                  "SelectionCount=>0\n"
                  "Exec=" + exec + "\n",
                  0644});
  return list;
}

std::string ownFolder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return std::string();
  char resolved[4096];
  if (!::realpath(info.dli_fname, resolved)) return std::string();
  return FolderOf(resolved);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool ours(const std::string& path) {
  std::string text;
  return ReadFile(path, text) && text.find(kMarker) != std::string::npos;
}

// Keeps a MIME cache of the applications folder in step when there is one; file managers that
// read it would otherwise not see the entry.
void refreshCaches(const std::string& dataHome) {
  const std::string apps = dataHome + "/applications";
  if (!exists(apps + "/mimeinfo.cache")) return;
  const char* argv[] = {"update-desktop-database", "-q", apps.c_str(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool setHandlerKey(bool present) {
  return RegistryStore::Update(RegistryStore::DefaultFileName(), [present](RegistryStore::TStore& s) {
    if (!present) return s.Remove(kHandlerKey);
    if (s.Find(kHandlerKey)) return false;
    s.Ensure(kHandlerKey);
    return true;
  });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer(void) {
  const std::string folder = ownFolder();
  const std::string launcher = folder + "/" + kLauncherName;
  const std::string data = DataHome();
  if (folder.empty() || !IsExecutableFile(launcher) || data.empty() || !MakeFolders(data, 0700)) return E_FAIL;

  std::vector<std::string> created;
  auto rollBack = [&] {
    for (const std::string& p : created) ::unlink(p.c_str());
    return E_FAIL;
  };
  for (const TEntry& e : entries(launcher)) {
    const std::string path = data + "/" + e.RelativePath;
    const bool existed = exists(path);
    if (existed && !ours(path)) continue;  // the user's own file of that name stays
    if (!MakeFolders(FolderOf(path), 0755) || !WriteFileAtomically(path, e.Text, e.Mode)) return rollBack();
    if (!existed) created.push_back(path);
  }
  if (!setHandlerKey(true)) return rollBack();
  refreshCaches(data);
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) int32_t DllUnregisterServer(void) {
  const std::string data = DataHome();
  bool ok = true;
  if (!data.empty())
    for (const TEntry& e : entries(std::string())) {
      const std::string path = data + "/" + e.RelativePath;
      if (exists(path) && ours(path) && ::unlink(path.c_str()) != 0) ok = false;
    }
  ok = setHandlerKey(false) && ok;
  if (!data.empty()) refreshCaches(data);
  return ok ? S_OK : E_FAIL;
}
