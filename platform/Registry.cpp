/*
 * Carries out registry calls on the file store from platform/RegistryStore. Each call turns the
 * root and the open key into a backslash path, then works either on a freshly loaded store or
 * inside Update, which locks, reads and rewrites the file. The object holds only the root, the
 * open key's path below it and the read-only flag: OpenKey sets them, and CloseKey and SetRootKey
 * clear them. Nothing is cached between calls, so changes made by other processes are seen at
 * once.
 */
#include "platform/Registry.h"

#include <QFile>

#include "platform/RegistryStore.h"

using namespace RegistryStore;

namespace {

// Only the four roots a TRegistry can be given have a name here; any other value yields the empty
// string, and every path built on it then comes out empty.
std::string rootName(HKEY key) {
  switch (key) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return std::string();
  }
}

// A store path without a backslash is a bare root, which always counts as existing and is never
// created or deleted.
bool isRoot(const std::string& path) { return path.find('\\') == std::string::npos; }

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

std::string storeFile() { return DefaultFileName(); }

ERegistryException setDataFailed(const QString& name) {
  return ERegistryException(Format(QStringLiteral("Fehler beim Setzen der Daten für '%s'"), {name}));
}

}  // namespace

TRegistry::TRegistry() = default;

QString TRegistry::StoreFileName() { return QFile::decodeName(QByteArray::fromStdString(storeFile())); }

// The open key's path belongs to the old root, so the key is closed first.
void TRegistry::SetRootKey(HKEY value) {
  CloseKey();
  FRootKey = value;
}

// With no key open this is the root name alone, so values and subkeys then belong to the root
// itself.
std::string TRegistry::OpenPath() const {
  std::string p = rootName(FRootKey);
  if (FKeyOpen && !FCurrentPath.isEmpty()) p += '\\' + utf8(FCurrentPath);
  return p;
}

// Example: with root HKEY_CURRENT_USER and open key Software, Key A\B gives
// HKEY_CURRENT_USER\Software\A\B, while Key \X gives HKEY_CURRENT_USER\X. SplitPath drops empty
// parts and fixes the root's spelling, so doubled or trailing backslashes vanish.
std::string TRegistry::Resolve(const QString& Key) const {
  const std::string base = Key.startsWith(u'\\') ? rootName(FRootKey) : OpenPath();
  if (base.empty()) return std::string();
  std::vector<std::string> parts;
  if (!SplitPath(base + '\\' + utf8(Key), parts)) return std::string();
  return JoinPath(parts, parts.size());
}

bool TRegistry::OpenKey(const QString& Key, bool CanCreate) {
  const std::string path = Resolve(Key);
  if (path.empty()) return false;
  // The check and the creation are separate file accesses. The lambda therefore checks again under
  // the lock and writes nothing when another process made the key meanwhile; in that case Update
  // still returns true.
  if (!isRoot(path) && !Load(storeFile()).Find(path)) {
    if (!CanCreate) return false;
    const bool written = Update(storeFile(), [&](TStore& s) {
      if (s.Find(path)) return false;
      s.Ensure(path);
      return true;
    });
    if (!written) return false;
  }
  const size_t slash = path.find('\\');
  // Everything after the first backslash, that is, the path without the root name.
  FCurrentPath = slash == std::string::npos ? QString() : QString::fromUtf8(path.substr(slash + 1));
  FKeyOpen = true;
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& Key) {
  if (!OpenKey(Key, false)) return false;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FKeyOpen = false;
  FReadOnly = false;
}

bool TRegistry::KeyExists(const QString& Key) const {
  const std::string path = Resolve(Key);
  if (path.empty()) return false;
  return isRoot(path) || Load(storeFile()).Find(path) != nullptr;
}

bool TRegistry::CreateKey(const QString& Key) {
  const std::string path = Resolve(Key);
  if (path.empty() || isRoot(path)) return false;
  return Update(storeFile(), [&](TStore& s) {
    if (s.Find(path)) return false;
    s.Ensure(path);
    return true;
  });
}

bool TRegistry::DeleteKey(const QString& Key) {
  const std::string path = Resolve(Key);
  if (path.empty() || isRoot(path)) return false;
  bool removed = false;
  // For a missing key the lambda returns false, so Update writes nothing and returns true; removed
  // alone then decides the result.
  const bool written = Update(storeFile(), [&](TStore& s) {
    removed = s.Remove(path);
    return removed;
  });
  return written && removed;
}

QStringList TRegistry::GetKeyNames() const {
  QStringList names;
  for (const std::string& n : Load(storeFile()).SubKeyNames(OpenPath())) names << QString::fromUtf8(n);
  return names;
}

bool TRegistry::ValueExists(const QString& Name) const {
  const TStore s = Load(storeFile());
  // The root itself has a key in the store only once a value was stored on it with no key open.
  const TKey* key = s.Find(OpenPath());
  return key && TStore::FindValue(*key, utf8(Name));
}

TRegDataType TRegistry::GetDataType(const QString& Name) const {
  const TStore s = Load(storeFile());
  const TKey* key = s.Find(OpenPath());
  const TValue* v = key ? TStore::FindValue(*key, utf8(Name)) : nullptr;
  return v && v->IsString ? rdString : rdUnknown;
}

QString TRegistry::ReadString(const QString& Name) const {
  const TStore s = Load(storeFile());
  const TKey* key = s.Find(OpenPath());
  const TValue* v = key ? TStore::FindValue(*key, utf8(Name)) : nullptr;
  if (!v) return QString();
  if (!v->IsString)
    throw ERegistryException(Format(QStringLiteral("Ungültiger Datentyp für '%s'"), {Name}));
  return QString::fromUtf8(v->Data);
}

void TRegistry::WriteString(const QString& Name, const QString& Value) {
  if (FReadOnly) throw setDataFailed(Name);
  const std::string path = OpenPath();
  const std::string name = utf8(Name);
  const std::string data = utf8(Value);
  const bool written = Update(storeFile(), [&](TStore& s) {
    // Ensure makes the open key again if another process removed it meanwhile.
    TStore::SetString(s.Ensure(path), name, data);
    return true;
  });
  if (!written) throw setDataFailed(Name);
}

bool TRegistry::DeleteValue(const QString& Name) {
  if (FReadOnly) return false;
  const std::string path = OpenPath();
  const std::string name = utf8(Name);
  bool removed = false;
  // Returning removed leaves the file untouched when there is no such value.
  const bool written = Update(storeFile(), [&](TStore& s) {
    TKey* key = s.Find(path);
    removed = key && TStore::DeleteValue(*key, name);
    return removed;
  });
  return written && removed;
}
