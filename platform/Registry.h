// The registry as the program sees it: keys below a root, with string values. Here the keys
// live in a file in the user's configuration folder (platform/RegistryStore.h), so that no
// root rights are needed; every call reads the file afresh and every change reaches it at
// once, as the real registry behaves for other processes.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/SysUtils.h"

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

ZQ_DECLARE_EXCEPTION(ERegistryException, Exception)

enum TRegDataType : uint8_t { rdUnknown, rdString };

class TRegistry {
public:
  TRegistry();  // root: the current user; no key open

  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY value);  // closes the open key
  // The open key below the root, without a leading backslash; empty when none is open.
  QString CurrentPath() const { return FCurrentPath; }

  // A path with a leading backslash starts at the root, any other below the open key.
  // false when the key does not exist (and may not or could not be created).
  bool OpenKey(const QString& Key, bool CanCreate);
  bool OpenKeyReadOnly(const QString& Key);
  void CloseKey();

  bool KeyExists(const QString& Key) const;
  bool CreateKey(const QString& Key);
  // Removes the key with every key below it; false when it did not exist or the store
  // could not be written.
  bool DeleteKey(const QString& Key);
  QStringList GetKeyNames() const;  // of the open key

  // Values of the open key (of the root when none is open). The empty name is the default value.
  bool ValueExists(const QString& Name) const;
  TRegDataType GetDataType(const QString& Name) const;
  // Empty when the value does not exist; raises ERegistryException when it is not a string.
  QString ReadString(const QString& Name) const;
  // Raises ERegistryException when the store cannot be written or the key is open read-only.
  void WriteString(const QString& Name, const QString& Value);
  bool DeleteValue(const QString& Name);

  // The file behind the store (see RegistryStore::DefaultFileName).
  static QString StoreFileName();

private:
  // The full store path of Key (root name included); empty when Key is not a valid name.
  std::string Resolve(const QString& Key) const;
  std::string OpenPath() const;

  HKEY FRootKey = HKEY_CURRENT_USER;
  QString FCurrentPath;
  bool FKeyOpen = false;
  bool FReadOnly = false;
};
