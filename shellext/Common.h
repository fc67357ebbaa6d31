// File and folder helpers of the shell extension and its launcher (no Qt: the library lives
// in the program's process but must not depend on it).
#pragma once

#include <string>
#include <sys/types.h>

namespace ShellExt {

// $XDG_DATA_HOME, or ~/.local/share when it is not an absolute path; empty when unknown.
std::string DataHome();
std::string FolderOf(const std::string& path);  // without the trailing slash
bool IsFolder(const std::string& path);
bool IsExecutableFile(const std::string& path);
bool ReadFile(const std::string& path, std::string& text);
// Creates the folder and the missing folders above it.
bool MakeFolders(const std::string& path, mode_t mode);
// Writes all of text to fd, going on after interrupted and partial writes.
bool WriteAll(int fd, const std::string& text);
// Replaces the file in one step: a new file beside it, flushed, given the mode, renamed over it.
bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode);

// Where the program is installed relative to a file of this component: the component sits in
// <prefix>/<libdir>/zqhexeditor, the program in <prefix>/<bindir>. Empty when componentDir is
// not such a folder.
std::string InstalledProgramPath(const std::string& componentDir);

}  // namespace ShellExt
