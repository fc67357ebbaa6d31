// The file that stands in for the Windows registry: the keys and values of every root in one
// text file in the user's configuration folder. Plain C++ without Qt, because the shell
// extension, which links nothing of the program, reads and writes the very same file.
//
//   ; comment
//   [HKEY_CURRENT_USER\Software\Olmand\ZQDavAru]
//   "Path"="/usr/bin"
//   @="the key's default value"
//
// Strings are UTF-8 in double quotes with the escapes \\ \" \n \r \t \xHH; a value whose data
// is not a quoted string is kept as it stands. Key and value names compare without regard to
// ASCII letter case and keep the case they were created with.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace RegistryStore {

struct TValue {
  std::string Name;  // empty: the key's default value
  bool IsString = true;
  std::string Data;  // the text of a string value; otherwise the stored text as it stands
};

struct TKey {
  std::string Path;  // root name and key names joined by backslashes
  std::vector<TValue> Values;
};

// The names of a key path without empty parts; false when a name holds a control character.
// The first part must be a root ("HKEY_CURRENT_USER", ...), which is returned in its usual
// spelling.
bool SplitPath(const std::string& path, std::vector<std::string>& parts);
std::string JoinPath(const std::vector<std::string>& parts, size_t count);
bool SameName(const std::string& a, const std::string& b);

class TStore {
public:
  // In the order they were created. Read them or append to them freely; anything else goes
  // through the functions below, which keep the index of paths in step.
  std::vector<TKey> Keys;

  TKey* Find(const std::string& path);
  const TKey* Find(const std::string& path) const;
  // Creates the key and every missing key above it; the path must be valid.
  TKey& Ensure(const std::string& path);
  // Removes the key with all keys below it; false when it did not exist.
  bool Remove(const std::string& path);
  // Names of the keys directly below path.
  std::vector<std::string> SubKeyNames(const std::string& path) const;

  static TValue* FindValue(TKey& key, const std::string& name);
  static const TValue* FindValue(const TKey& key, const std::string& name);
  static void SetString(TKey& key, const std::string& name, const std::string& data);
  static bool DeleteValue(TKey& key, const std::string& name);

  std::string Serialize() const;
  // Reads the text into an empty store, in time linear in its length. Lines that make no
  // sense are skipped, and so are the values under a key line that makes no sense; returns
  // false when anything was skipped.
  bool Parse(const std::string& text);

  // Hashing and comparing names without regard to ASCII letter case.
  struct TNameHash {
    size_t operator()(const std::string& s) const noexcept;
  };
  struct TNameEqual {
    bool operator()(const std::string& a, const std::string& b) const noexcept { return SameName(a, b); }
  };

private:
  // The position in Keys of a canonical path, or Keys.size() when there is no such key.
  size_t IndexOf(const std::string& path) const;
  // Keys' positions by their paths, so that a store of many keys is read in linear time;
  // rebuilt whenever it does not cover Keys.
  mutable std::unordered_map<std::string, size_t, TNameHash, TNameEqual> FIndex;
};

// $XDG_CONFIG_HOME/ZQ HEXEditor/registry.reg, or ~/.config/... when XDG_CONFIG_HOME is not an
// absolute path; empty when neither that nor HOME is known.
std::string DefaultFileName();

// The store in the file; a missing, unreadable or damaged file reads as what could be made of
// it, at worst an empty store.
TStore Load(const std::string& fileName);
// The same, false when the file exists but could not be read whole (the store then holds
// what was read); a missing file is an empty store.
bool Load(const std::string& fileName, TStore& store);

// Locks the store against other writers, reads it, lets change() modify it and, when change()
// returns true, replaces the file in one step (new file, flushed, renamed over the old one;
// readable by the user only). Returns false when the folder or file could not be written, or
// the file could not be read (writing what was read would lose the rest); the file is then
// as it was.
bool Update(const std::string& fileName, const std::function<bool(TStore&)>& change);

}  // namespace RegistryStore
