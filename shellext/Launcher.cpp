// zqhexeditor-open FILE...: what the file managers start for "Mit ZQ HEXEditor öffnen".
// Writes the files' full paths, one a line, into a new list file that only the user can read,
// and replaces itself by the program with the arguments (list file, "0"); the program reads
// and deletes the list. Without files it starts the program alone. The program is the one in
// the folder of the registry value "Path" (the folder it last started from), else the one
// beside the launcher or in the install tree the launcher belongs to.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/RegistryStore.h"
#include "shellext/Common.h"
#include "shellext/ShellExtension.h"

namespace {

using namespace ShellExt;

void complain(const std::string& text) { std::fprintf(stderr, "ZQ HEXEditor: %s\n", text.c_str()); }

std::string ownFolder() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return FolderOf(std::string(buf, static_cast<size_t>(n)));
}

std::string findProgram() {
  const RegistryStore::TStore store = RegistryStore::Load(RegistryStore::DefaultFileName());
  if (const RegistryStore::TKey* key = store.Find(kProgramKey))
    if (const RegistryStore::TValue* v = RegistryStore::TStore::FindValue(*key, kPathValue))
      if (v->IsString && !v->Data.empty() && IsExecutableFile(v->Data + "/" + kProgramName))
        return v->Data + "/" + kProgramName;
  const std::string own = ownFolder();
  if (own.empty()) return std::string();
  if (IsExecutableFile(own + "/" + kProgramName)) return own + "/" + kProgramName;
  const std::string installed = InstalledProgramPath(own);
  return !installed.empty() && IsExecutableFile(installed) ? installed : std::string();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A local file URI ("file:///a%20b") as a path; empty for any other host or a broken escape.
std::string pathOfUri(const std::string& uri) {
  std::string rest = uri.substr(7);
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::string();
  const std::string host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::string();
  rest = rest.substr(slash);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size() || hexValue(rest[i + 1]) < 0 || hexValue(rest[i + 2]) < 0) return std::string();
    path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
    i += 2;
  }
  return path;
}

// The user's runtime folder when there is one (private to the user, emptied at log-out),
// otherwise the temporary-files folder.
std::string listFolder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/' && IsFolder(v)) return v;
  }
  return "/tmp";
}

// A new list file (unique name, readable and writable by the user only); empty on failure.
std::string writeList(const std::vector<std::string>& files) {
  std::string name = listFolder() + "/zqhexeditor-XXXXXX.lst";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const int fd = ::mkostemps(buf.data(), 4, O_CLOEXEC);
  if (fd < 0) return std::string();
  name = buf.data();
  std::string text;
  for (const std::string& f : files) text += f + '\n';
  bool ok = WriteAll(fd, text);
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(name.c_str());
    return std::string();
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  char cwd[PATH_MAX];
  const std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : "";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("file://", 0) == 0) {
      const std::string path = pathOfUri(arg);
      if (path.empty()) {
        complain("„" + arg + "“ ist keine lokale Datei und wird übergangen.");
        continue;
      }
      arg = path;
    }
    if (arg.empty()) continue;
    // The list holds one path a line: a name with a line break in it cannot be handed over.
    if (arg.find_first_of("\r\n") != std::string::npos) {
      complain("Der Dateiname „" + arg + "“ enthält einen Zeilenumbruch und wird übergangen.");
      continue;
    }
    if (arg[0] != '/') {
      if (here.empty()) {
        complain("Der Pfad von „" + arg + "“ kann nicht bestimmt werden; die Datei wird übergangen.");
        continue;
      }
      arg = (here == "/" ? "" : here) + "/" + arg;
    }
    files.push_back(arg);
  }
  if (argc > 1 && files.empty()) return 1;

  const std::string program = findProgram();
  if (program.empty()) {
    complain("Das Programm ZQHEXeditor wurde nicht gefunden. Starten Sie ZQ HEXEditor bitte einmal direkt.");
    return 1;
  }
  if (files.empty()) {
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    complain("„" + program + "“ kann nicht gestartet werden: " + std::strerror(errno));
    return 1;
  }
  const std::string list = writeList(files);
  if (list.empty()) {
    complain("Die Liste der markierten Dateien kann nicht angelegt werden: " + std::string(std::strerror(errno)));
    return 1;
  }
  ::execl(program.c_str(), program.c_str(), list.c_str(), "0", static_cast<char*>(nullptr));
  const int error = errno;
  ::unlink(list.c_str());
  complain("„" + program + "“ kann nicht gestartet werden: " + std::strerror(error));
  return 1;
}
