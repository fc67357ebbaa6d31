// The structure dock on a 256 MiB ZIP archive with 100 000 entries: showing the tree's first
// level (what a user sees when the dock opens) and reading all central-directory entries
// through the definition, each against a plain loop that reads the same entries by hand.
#include "BenchMain.h"

#include <QCoreApplication>
#include <QTreeView>
#include <cstring>
#include <memory>

#include "app/untStructureDock.h"
#include "app/untStructureModel.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "structures/KsyParser.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kArchiveSize = 256 << 20;

void Put16(QByteArray& a, int at, int v) { a[at] = char(v & 0xFF), a[at + 1] = char((v >> 8) & 0xFF); }
void Put32(QByteArray& a, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) a[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Stored entries named "f000000.bin" .. whose data fills the archive up to 256 MiB.
QByteArray MakeZip() {
  const int name = 11, central = 46 + name, local = 30 + name, end = 22;
  const int dataEach = (kArchiveSize - end - kEntries * (central + local)) / kEntries;
  QByteArray zip(kArchiveSize, '\0');
  int at = 0;
  std::vector<int> offsets(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    offsets[i] = at;
    Put32(zip, at, 0x04034b50);
    Put32(zip, at + 18, dataEach);
    Put32(zip, at + 22, dataEach);
    Put16(zip, at + 26, name);
    std::memcpy(zip.data() + at + 30, QStringLiteral("f%1.bin").arg(i, 6, 10, QLatin1Char('0')).toLatin1().constData(), name);
    at += local + dataEach;
  }
  const int directory = at;
  for (int i = 0; i < kEntries; ++i) {
    Put32(zip, at, 0x02014b50);
    Put32(zip, at + 20, dataEach);
    Put32(zip, at + 24, dataEach);
    Put16(zip, at + 28, name);
    Put32(zip, at + 42, offsets[i]);
    std::memcpy(zip.data() + at + 46, zip.constData() + offsets[i] + 30, name);
    at += central;
  }
  zip.truncate(at + end);
  Put32(zip, at, 0x06054b50);
  // More entries than 16 bits count: the count says "see ZIP64", the directory's size is exact.
  Put16(zip, at + 8, 0xFFFF);
  Put16(zip, at + 10, 0xFFFF);
  Put32(zip, at + 12, at - directory);
  Put32(zip, at + 16, directory);
  return zip;
}

const QByteArray& Zip() {
  static const QByteArray zip = MakeZip();
  return zip;
}

std::shared_ptr<const TKsyDefinition> ZipDefinition() {
  // The build tree keeps the shipped definitions beside the program, one folder up from here.
  return LoadKsyDefinitionFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../structures/zip.ksy"));
}

// The baseline: what a program that knows ZIP does to list the central directory.
int64_t PlainLoop(const QByteArray& zip) {
  const auto* p = reinterpret_cast<const uint8_t*>(zip.constData());
  auto u16 = [&](int64_t at) { return p[at] | (p[at + 1] << 8); };
  auto u32 = [&](int64_t at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
  const int64_t end = zip.size() - 22;
  int64_t at = u32(end + 16), sum = 0;
  const int64_t stop = at + u32(end + 12);
  while (at < stop) {
    if (u32(at) != 0x02014b50) return -1;
    const int name = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
    sum += u32(at + 24) + p[at + 46 + name - 1];
    at += 46 + name + extra + comment;
  }
  return sum;
}

// The same through the definition: every entry read, its size and the last byte of its name.
int64_t ThroughDefinition(const QByteArray& zip, const std::shared_ptr<const TKsyDefinition>& def) {
  TKsyParser parser(def, reinterpret_cast<const uint8_t*>(zip.constData()), zip.size());
  parser.BeginOperation(20000000);
  TKsyObject* root = parser.Root();
  TKsyField* dir = root->Instance(root->Type()->InstanceIndex("central_directory"));
  if (!dir->Error.isEmpty() || !dir->Object) return -1;
  dir->Object->ParseAll();
  TKsyArray* entries = dir->Object->Seq(0)->Array.get();
  int64_t sum = 0;
  for (int64_t i = 0; i < entries->Count(); ++i) {
    TKsyObject* body = entries->ItemObject(i)->Seq(2)->Object.get();
    sum += body->Seq(8)->Value.Int;
    const TKsyField* name = body->Seq(16);
    sum += reinterpret_cast<const uint8_t*>(zip.constData())[name->Pos + name->Size - 1];
  }
  return sum;
}

void BM_ZipCentralDirectory(benchmark::State& state) {
  const QByteArray& zip = Zip();
  const auto def = ZipDefinition();
  const int64_t expected = PlainLoop(zip);
  state.counters["entries"] = kEntries;
  if (zip.size() < kArchiveSize - (1 << 20) || expected <= 0 || ThroughDefinition(zip, def) != expected) {
    state.SkipWithError("the definition does not read the archive's entries as the plain loop does");
    return;
  }
  TRunTimes baseline, measured;
  for (auto _ : state) {
    baseline.Add(TimeOnce([&] { benchmark::DoNotOptimize(PlainLoop(zip)); }));
    measured.Add(TimeOnce([&] { benchmark::DoNotOptimize(ThroughDefinition(zip, def)); }));
  }
  measured.Report(state, baseline.Best);
  state.counters["baseline_best_ms"] = baseline.Best * 1e3;
}
BENCHMARK(BM_ZipCentralDirectory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Applying the definition in the shown dock until the first level is painted: the target is
// 0.2 s however large the archive; the plain loop over the whole directory is the yardstick.
void BM_DockFirstLevel(benchmark::State& state) {
  const QByteArray& zip = Zip();
  TVXHexEditorEx editor;
  editor.AppendBuffer(zip.constData(), static_cast<int>(zip.size()), QString(), false);
  TfrmStructure dock;
  dock.resize(600, 400);
  dock.show();
  dock.SetEditor(&editor);
  const auto def = ZipDefinition();
  TRunTimes baseline, measured;
  for (auto _ : state) {
    baseline.Add(TimeOnce([&] { benchmark::DoNotOptimize(PlainLoop(zip)); }));
    dock.Apply(nullptr);
    measured.Add(TimeOnce([&] {
      dock.Apply(def);
      dock.tvStructure->viewport()->repaint();
    }));
  }
  TStructureModel& m = *dock.Model();
  const QModelIndex dir = m.index(2, 0);
  if (m.rowCount() != 3 || dir.data().toString() != QStringLiteral("central_directory") ||
      m.index(1, TStructureModel::colOffset).data().toString().isEmpty()) {
    state.SkipWithError("the dock does not show the archive's first level");
    return;
  }
  measured.Report(state, baseline.Best);
  state.counters["baseline_best_ms"] = baseline.Best * 1e3;
  state.counters["limit_ms"] = 200;
}
BENCHMARK(BM_DockFirstLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

ZQ_BENCHMARK_MAIN()
