// The registry store's reader on arbitrary bytes: what it makes of them serialises and reads
// back as the same store, and every key it holds is found under its own path in any case.
#include <string>

#include "FuzzSupport.h"
#include "platform/RegistryStore.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  RegistryStore::TStore store;
  store.Parse(std::string(reinterpret_cast<const char*>(Data), Size));
  for (const RegistryStore::TKey& k : store.Keys) {
    if (store.Find(Upper(k.Path)) != &k) FuzzFinding("key not found under its own path: " + k.Path);
    store.SubKeyNames(k.Path);
  }
  const std::string text = store.Serialize();
  RegistryStore::TStore again;
  if (!again.Parse(text)) FuzzFinding("the store's own text does not read back cleanly");
  if (again.Serialize() != text) FuzzFinding("the store changed in a round trip");
  // Changes keep the index in step with the keys.
  if (!store.Keys.empty()) {
    const std::string first = store.Keys.front().Path;
    store.Remove(first);
    if (store.Find(first)) FuzzFinding("a removed key is still found");
    RegistryStore::TStore::SetString(store.Ensure(first + "\\x"), "v", "1");
    if (!store.Find(first + "\\X")) FuzzFinding("a created key is not found");
  }
  return 0;
}
