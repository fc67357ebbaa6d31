// Reading the registry store, which the program does several times at every start, against
// reading the same file's lines. The ratio stays the same from 1 000 to 10 000 keys when the
// reading is linear in the store's size.
#include "BenchMain.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/RegistryStore.h"

namespace {

// A store of `keys` keys below 50 vendors, each key with two values, in the configuration
// folder of this benchmark; the program's own key is among them.
std::string StoreFile(int keys) {
  static std::map<int, std::string> made;
  auto it = made.find(keys);
  if (it != made.end()) return it->second;
  const QString config = QDir::tempPath() + QStringLiteral("/zqhex-bench-registry-%1").arg(keys);
  const std::string dir = QFile::encodeName(config).toStdString();
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  const std::string file = RegistryStore::DefaultFileName();
  QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(file.substr(0, file.rfind('/')))));
  RegistryStore::TStore s;
  for (int i = 0; i < keys; ++i) {
    RegistryStore::TKey& k = s.Ensure("HKEY_CURRENT_USER\\Software\\Vendor" + std::to_string(i % 50) + "\\Program " +
                                      std::to_string(i));
    RegistryStore::TStore::SetString(k, "Path", "/opt/program" + std::to_string(i));
    RegistryStore::TStore::SetString(k, "Version", std::to_string(i % 7) + ".0");
  }
  RegistryStore::TStore::SetString(s.Ensure("HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru"), "Path", "/usr/bin");
  s.Ensure("HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\ZQDavAru");
  std::ofstream(file, std::ios::binary) << s.Serialize();
  made[keys] = file;
  return file;
}

// The baseline: the file read whole and cut into lines.
size_t ReadLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  return lines.size();
}

double ReadLinesBest(int keys) {
  static std::map<int, double> best;
  auto it = best.find(keys);
  if (it != best.end()) return it->second;
  const std::string file = StoreFile(keys);
  TRunTimes t;
  for (int i = 0; i < 20; ++i) t.Add(TimeOnce([&] { benchmark::DoNotOptimize(ReadLines(file)); }));
  return best[keys] = t.Best;
}

void BM_ReadLines(benchmark::State& state) {
  const std::string file = StoreFile(static_cast<int>(state.range(0)));
  TRunTimes t;
  size_t lines = 0;
  for (auto _ : state) t.Add(TimeOnce([&] { lines = ReadLines(file); }));
  // A line for every key and value, a blank before every key and the file's comment.
  if (lines < size_t(state.range(0)) * 4) state.SkipWithError("the store is smaller than it should be");
  t.Report(state);
}
BENCHMARK(BM_ReadLines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStore(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string file = StoreFile(keys);
  const double baseline = ReadLinesBest(keys);
  TRunTimes t;
  bool ok = true;
  for (auto _ : state) {
    RegistryStore::TStore s;
    t.Add(TimeOnce([&] { ok &= RegistryStore::Load(file, s); }));
    const RegistryStore::TKey* k = s.Find("HKEY_CURRENT_USER\\Software\\Vendor3\\Program " + std::to_string(keys - 47));
    ok &= s.Keys.size() >= size_t(keys) && k && k->Values.size() == 2;
  }
  if (!ok) state.SkipWithError("the store did not read back whole");
  t.Report(state, baseline);
}
BENCHMARK(BM_LoadStore)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the start of the program does with the store: the program's key opened (created when
// missing), its folder read and compared, and the extension's key looked up.
void BM_StartupRegistryCheck(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string file = StoreFile(keys);
  setenv("XDG_CONFIG_HOME", file.substr(0, file.rfind("/ZQ HEXEditor/")).c_str(), 1);
  const double baseline = ReadLinesBest(keys);
  TRunTimes t;
  bool ok = true;
  for (auto _ : state) {
    t.Add(TimeOnce([&] {
      TRegistry reg;
      ok &= reg.OpenKey(QStringLiteral("\\Software\\Olmand\\ZQDavAru"), true);
      ok &= reg.GetDataType(QStringLiteral("Path")) == rdString &&
            reg.ReadString(QStringLiteral("Path")) == QStringLiteral("/usr/bin");
      reg.CloseKey();
      reg.SetRootKey(HKEY_CLASSES_ROOT);
      ok &= reg.KeyExists(QStringLiteral("\\*\\shellex\\ContextMenuHandlers\\ZQDavAru"));
    }));
  }
  if (!ok) state.SkipWithError("the program's keys were not found");
  t.Report(state, baseline);
}
BENCHMARK(BM_StartupRegistryCheck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZQ_BENCHMARK_MAIN()
