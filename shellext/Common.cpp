/*
 * Small POSIX helpers shared by the shell extension library and its launcher, with no Qt. They
 * find the user's data folder, test paths, read a whole file, create folder chains, replace a file
 * in one step and map the component's folder to the installed program. Each helper stands alone
 * and reports failure only through its return value. The install layout macros must be defined at
 * build time, or the check below stops the build.
 */
#include "shellext/Common.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "shellext/ShellExtension.h"

#if !defined(ZQ_INSTALL_PREFIX) || !defined(ZQ_INSTALL_BINDIR) || !defined(ZQ_INSTALL_LIBDIR) || \
     !defined(ZQ_PACKAGE_FOLDER)
#error "the install layout comes from packaging/Layout.cmake"
#endif

namespace ShellExt {

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME counts; a relative one falls through to the home folder.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  // An empty HOME is treated like a missing one, and the password database is asked next.
  if (!home || !*home) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  // Without any home folder the caller gets empty text and must not build paths from it.
  if (!home || !*home) return std::string();
  return std::string(home) + "/.local/share";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Worked cases: "name" gives ".", "/a" gives "/", "/a/b" gives "/a".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to an executable regular file also counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool ReadFile(const std::string& path, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // An interrupted read is retried. Any other read error ends the loop with false, and text
    // keeps what was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

bool MakeFolders(const std::string& path, mode_t mode) {
  // Starting at 1 skips the leading slash of an absolute path, so the first prefix tried is "/a"
  // rather than "".
  size_t pos = 1;
  for (;;) {
    const size_t next = path.find('/', pos);
    const std::string part = path.substr(0, next);
    // EEXIST is accepted for every prefix, even for a plain file; the final IsFolder check catches
    // that case. For "/a/b" this calls mkdir on "/a", then "/a/b".
    if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return IsFolder(path);
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A partial write advances done and loops; a write of zero bytes counts as failure, so the
    // loop cannot spin.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  // The temporary file sits beside path (path plus ".XXXXXX"), so the rename stays on one file
  // system.
  std::vector<char> tmp(path.begin(), path.end());
  for (const char c : std::string(".XXXXXX")) tmp.push_back(c);
  tmp.push_back('\0');
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text);
  // The mode is set and the data flushed before the rename, so the name never shows partial
  // content. close runs even after an earlier failure.
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.data(), path.c_str()) == 0;
  // On any failure the temporary file is removed and the file at path stays as it was.
  if (!ok) ::unlink(tmp.data());
  return ok;
}

std::string InstalledProgramPath(const std::string& componentDir) {
  const std::string lib = ZQ_INSTALL_LIBDIR;
  const std::string bin = ZQ_INSTALL_BINDIR;
  const std::string own = (lib[0] == '/' ? lib : "/" + lib) + "/" ZQ_PACKAGE_FOLDER;
  std::string prefix;
  // With an absolute libdir only that exact folder matches, and the prefix is the configured one.
  if (lib[0] == '/') {
    if (componentDir != own) return std::string();
    prefix = ZQ_INSTALL_PREFIX;
  } else {
    // With a relative libdir, componentDir must end in "/<libdir>/<package folder>", and whatever
    // comes before is the prefix, so a moved tree still works. Example: libdir "lib", bindir
    // "bin", componentDir "/opt/zq/lib/<package folder>" gives prefix "/opt/zq" and
    // "/opt/zq/bin/ZQHEXeditor".
    if (componentDir.size() < own.size() || componentDir.compare(componentDir.size() - own.size(), own.size(), own) != 0)
      return std::string();
    prefix = componentDir.substr(0, componentDir.size() - own.size());
  }
  return (bin[0] == '/' ? bin : prefix + "/" + bin) + "/" + kProgramName;
}

}  // namespace ShellExt
