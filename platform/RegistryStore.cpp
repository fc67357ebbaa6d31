/*
 * Implements the store: path splitting and case-blind name matching, the in-memory TStore with its
 * path index, the text format that Serialize writes and Parse reads, and the file access. Load
 * reads a regular file whole and parses it. Update takes an exclusive lock on the store's folder,
 * loads, lets the caller change the store, then writes a temporary file and renames it over the
 * old one. Keys are found through FIndex, which IndexOf rebuilds whenever its size differs from
 * Keys, so any step that reorders or drops keys must clear it.
 */
#include "platform/RegistryStore.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegistryStore {

namespace {

// The usual spellings of the roots; SplitPath replaces the first part of a path with the matching
// entry.
const char* const kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                              "HKEY_CURRENT_CONFIG"};

// ASCII letters only, so the bytes of UTF-8 sequences stay as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithName(const std::string& s, const std::string& prefix) {
  // Callers pass a prefix ending in a backslash, so HKEY_USERS\A matches HKEY_USERS\A\B but not
  // HKEY_USERS\AB.
  return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

std::string canonical(const std::string& path) {
  std::vector<std::string> parts;
  return SplitPath(path, parts) ? JoinPath(parts, parts.size()) : std::string();
}

// Blanks, tabs and stray carriage returns (a line end written twice) around a text.
std::string trim(const std::string& s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t b = 0;
  size_t e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string quote(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        // The other control bytes become \x followed by two hex digits, so byte 0x01 is written as
        // \x01. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable in the file.
        if (c < 0x20 || c == 0x7F) {
          r += "\\x";
          r += hex[c >> 4];
          r += hex[c & 15];
        } else {
          r += ch;
        }
    }
  }
  return r + '"';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted string starting at s[i] == '"'; i ends behind the closing quote.
bool unquote(const std::string& s, size_t& i, std::string& out) {
  out.clear();
  for (++i; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end, an unknown escape or a missing closing quote makes the whole
    // string invalid.
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Both hex digits must be present; i then moves onto the second, and the loop steps past
        // it.
        if (i + 2 >= s.size()) return false;
        const int h = hexDigit(s[i + 1]);
        const int l = hexDigit(s[i + 2]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool parseValueLine(const std::string& line, TValue& value) {
  size_t i = 0;
  // Parse calls this only for trimmed, non-empty lines that begin with @ or a quote. Example:
  // "Path" = "/usr/bin" gives the name Path and the data /usr/bin.
  if (line[0] == '@') {
    value.Name.clear();
    i = 1;
  } else if (!unquote(line, i, value.Name)) {
    return false;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '=') return false;
  const std::string data = trim(line.substr(i + 1));
  if (data.empty()) return false;
  // Data that is not quoted is kept as raw text with IsString false, so Serialize writes it back
  // unchanged.
  if (data[0] != '"') {
    value.IsString = false;
    value.Data = data;
    return true;
  }
  size_t j = 0;
  value.IsString = true;
  // Nothing may follow the closing quote of the data.
  return unquote(data, j, value.Data) && j == data.size();
}

// Closes the descriptor on every return path of Load and Update.
struct TFd {
  int fd = -1;
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
};

bool makeFolders(const std::string& dir) {
  std::string path;
  size_t pos = 0;
  while (pos <= dir.size()) {
    const size_t next = dir.find('/', pos);
    path = dir.substr(0, next == std::string::npos ? dir.size() : next);
    // Creates each prefix in turn with mode 0700 and accepts those that already exist. Example:
    // /h/u/.config/X tries /h, then /h/u, then /h/u/.config, then the full path. The empty prefix
    // before a leading slash is skipped.
    if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  struct stat st {};
  // EEXIST is also reported for a file, so the final stat confirms that the folder really is one.
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool replaceFile(const std::string& fileName, const std::string& data) {
  // The temporary file sits in the same folder as the store, so rename replaces the store in one
  // step within one file system.
  std::vector<char> tmp(fileName.begin(), fileName.end());
  for (const char c : std::string(".XXXXXX")) tmp.push_back(c);
  tmp.push_back('\0');
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // created for the user only
  if (fd < 0) return false;
  // fsync puts the data on disk before the name switches over. The result of close is checked as
  // well, since write errors may first be reported there.
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.data(), fileName.c_str()) == 0;
  // On any failure the temporary file is removed and the old store stays as it was.
  if (!ok) ::unlink(tmp.data());
  return ok;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool SplitPath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  size_t start = 0;
  // Using <= lets the last part after the final backslash be taken too. Empty parts are skipped,
  // so leading, doubled and trailing backslashes vanish, and an empty path yields no parts and
  // returns false.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return false;
  for (const std::string& p : parts)
    for (const char c : p)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  for (const char* root : kRoots)
    if (SameName(parts[0], root)) {
      parts[0] = root;
      return true;
    }
  return false;
}

std::string JoinPath(const std::vector<std::string>& parts, size_t count) {
  std::string r;
  // A count larger than the number of parts takes them all.
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) r += '\\';
    r += parts[i];
  }
  return r;
}

size_t TStore::TNameHash::operator()(const std::string& s) const noexcept {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  // Each byte is lowercased before hashing, so names that SameName calls equal hash alike, as
  // FIndex with TNameEqual requires.
  for (const char c : s) h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
  return static_cast<size_t>(h);
}

size_t TStore::IndexOf(const std::string& path) const {
  // A size mismatch means keys were appended directly or Remove cleared the index. If a path
  // occurs twice, emplace keeps the first position.
  if (FIndex.size() != Keys.size()) {
    FIndex.clear();
    FIndex.reserve(Keys.size());
    for (size_t i = 0; i < Keys.size(); ++i) FIndex.emplace(Keys[i].Path, i);
  }
  const auto it = FIndex.find(path);
  return it == FIndex.end() ? Keys.size() : it->second;
}

TKey* TStore::Find(const std::string& path) {
  // Canonicalising first lets a lookup with any root spelling, or with stray backslashes, reach
  // the index. The pointer returned points into Keys and becomes invalid when Keys grows.
  const std::string p = canonical(path);
  if (p.empty()) return nullptr;
  const size_t i = IndexOf(p);
  return i < Keys.size() ? &Keys[i] : nullptr;
}

// The non-const Find changes only the mutable index, never Keys.
const TKey* TStore::Find(const std::string& path) const { return const_cast<TStore*>(this)->Find(path); }

TKey& TStore::Ensure(const std::string& path) {
  std::vector<std::string> parts;
  SplitPath(path, parts);
  // A root has no key of its own, except to hold values stored on the root itself.
  size_t at = Keys.size();
  // A bare root gets a key of its own, but a deeper path starts at n = 2, so the root key is not
  // made for it. Example: HKEY_USERS\A\B ensures HKEY_USERS\A, then HKEY_USERS\A\B, and returns
  // the last.
  for (size_t n = parts.size() == 1 ? 1 : 2; n <= parts.size(); ++n) {
    const std::string p = JoinPath(parts, n);
    at = IndexOf(p);
    if (at == Keys.size()) {
      Keys.push_back(TKey{p, {}});
      // IndexOf has just brought the index to the old size, so adding the new entry keeps it in
      // step.
      FIndex.emplace(p, at);
    }
  }
  return Keys[at];
}

bool TStore::Remove(const std::string& path) {
  const std::string p = canonical(path);
  if (p.empty()) return false;
  const size_t before = Keys.size();
  std::vector<TKey> kept;
  for (TKey& k : Keys)
    if (!SameName(k.Path, p) && !startsWithName(k.Path, p + '\\')) kept.push_back(std::move(k));
  Keys = std::move(kept);
  // Positions have shifted, so the index is dropped and rebuilt by the next IndexOf.
  FIndex.clear();
  return Keys.size() != before;
}

std::vector<std::string> TStore::SubKeyNames(const std::string& path) const {
  const std::string prefix = canonical(path) + '\\';
  std::vector<std::string> names;
  for (const TKey& k : Keys)
    if (startsWithName(k.Path, prefix) && k.Path.find('\\', prefix.size()) == std::string::npos)
      names.push_back(k.Path.substr(prefix.size()));
  return names;
}

TValue* TStore::FindValue(TKey& key, const std::string& name) {
  for (TValue& v : key.Values)
    if (SameName(v.Name, name)) return &v;
  return nullptr;
}

const TValue* TStore::FindValue(const TKey& key, const std::string& name) {
  return FindValue(const_cast<TKey&>(key), name);
}

void TStore::SetString(TKey& key, const std::string& name, const std::string& data) {
  TValue* v = FindValue(key, name);
  if (!v) {
    // A new value keeps the case of the name it was given; an existing one keeps its old spelling
    // and becomes a string.
    key.Values.push_back(TValue{name, true, data});
    return;
  }
  v->IsString = true;
  v->Data = data;
}

bool TStore::DeleteValue(TKey& key, const std::string& name) {
  for (auto it = key.Values.begin(); it != key.Values.end(); ++it)
    if (SameName(it->Name, name)) {
      key.Values.erase(it);
      return true;
    }
  return false;
}

std::string TStore::Serialize() const {
  // Keys come out in creation order, the default value as @, and data that is not a string as its
  // raw text, so Parse reads the same store back.
  std::string out = "; Registry entries of ZQ HEXEditor for this user.\n";
  for (const TKey& k : Keys) {
    out += "\n[" + k.Path + "]\n";
    for (const TValue& v : k.Values)
      out += (v.Name.empty() ? std::string("@") : quote(v.Name)) + '=' + (v.IsString ? quote(v.Data) : v.Data) +
             '\n';
  }
  return out;
}

bool TStore::Parse(const std::string& text) {
  Keys.clear();
  FIndex.clear();
  // Each value's position in its key, by value name, for the keys read so far.
  std::vector<std::unordered_map<std::string, size_t, TNameHash, TNameEqual>> values;
  bool clean = true;
  size_t current = 0;
  bool inKey = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Lines may end in CRLF; the carriage return is dropped and the line trimmed before anything
    // else is checked.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      std::vector<std::string> parts;
      // An invalid key line clears inKey, so the value lines under it are skipped until the next
      // valid key line.
      inKey = line.size() > 2 && line.back() == ']' && SplitPath(line.substr(1, line.size() - 2), parts);
      if (inKey)
        current = static_cast<size_t>(&Ensure(JoinPath(parts, parts.size())) - Keys.data());
      else
        clean = false;
      continue;
    }
    TValue value;
    if (!inKey || (line[0] != '"' && line[0] != '@') || !parseValueLine(line, value)) {
      clean = false;
      continue;
    }
    TKey& key = Keys[current];
    // Grown on demand, since Ensure may have added keys above the current one.
    if (values.size() < Keys.size()) values.resize(Keys.size());
    const auto [it, added] = values[current].emplace(value.Name, key.Values.size());
    // A name seen again in the same key replaces the earlier value in place, so the last line wins
    // and the names stay unique.
    if (added)
      key.Values.push_back(std::move(value));
    else
      key.Values[it->second] = std::move(value);
  }
  return clean;
}

std::string DefaultFileName() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only as an absolute path. HOME comes next, then the user's
  // password-database entry.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) return std::string();
    base = std::string(home) + "/.config";
  }
  return base + "/ZQ HEXEditor/registry.reg";
}

bool Load(const std::string& fileName, TStore& store) {
  // Only a regular file is opened, and without waiting: a FIFO in the store's place would
  // keep the program from starting until another program wrote into it.
  struct stat st {};
  // A missing file is an empty store, not an error.
  if (::stat(fileName.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  TFd f;
  f.fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.fd < 0) return errno == ENOENT;
  // The type is checked again on the open descriptor, because the name may have been replaced
  // since the stat.
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string text;
  char buf[65536];
  bool whole = true;
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A read error stops the loop; what was read so far is still parsed, but false is returned.
    if (n < 0) whole = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  store.Parse(text);
  return whole;
}

TStore Load(const std::string& fileName) {
  TStore store;
  Load(fileName, store);
  return store;
}

bool Update(const std::string& fileName, const std::function<bool(TStore&)>& change) {
  if (fileName.empty()) return false;
  // A store kept behind a symbolic link (a managed configuration folder) stays a link.
  std::string target = fileName;
  struct stat st {};
  // The link is resolved so that the rename replaces its target and the link itself stays.
  if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (!::realpath(fileName.c_str(), resolved)) return false;
    target = resolved;
  }
  const size_t slash = target.rfind('/');
  // Example: /store.reg gives the folder /, and a bare file name gives the folder ".".
  const std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : target.substr(0, slash);
  if (!makeFolders(dir)) return false;
  TFd lock;
  // The lock is held on the folder rather than on the file, whose inode each write replaces. It
  // lasts until the descriptor closes when Update returns.
  lock.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.fd < 0) return false;
  while (::flock(lock.fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  TStore store;
  // A file that exists but cannot be read whole is never overwritten, since writing what was read
  // would drop the rest.
  if (!Load(target, store)) return false;
  if (!change(store)) return true;
  return replaceFile(target, store.Serialize());
}

}  // namespace RegistryStore
