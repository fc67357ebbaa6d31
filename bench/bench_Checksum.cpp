// SHA-256 and CRC-32 of a 256 MiB document through the checksum command's path (wait cursor,
// progress dialog, blocks with events between them) against the same library called once on
// the document's raw buffer. Each run of the path is paired with a baseline run right before
// it: the ratios are taken against the best baseline, and as the best ratio of one pair, which
// a busy machine disturbs least.
#include "BenchMain.h"

#include <QCryptographicHash>
#include <QEvent>
#include <QProgressDialog>

#include <cstring>

#include <zlib.h>

#include "app/untChecksums.h"
#include "hexeditor/VXHexEditor.h"

namespace {
constexpr int kSize = 256 << 20;

TCustomVXHexEditor& Editor() {
  static TCustomVXHexEditor* ed = [] {
    auto* e = new TCustomVXHexEditor;
    TMemoryStream s;
    s.SetSize(kSize);
    FillPseudoRandom(s.Memory(), kSize, 11);
    e->LoadFromStream(s);
    return e;
  }();
  return *ed;
}

// Counts how often the checksum progress dialog is shown: the path must really show it.
class TShowCounter : public QObject {
public:
  int Shown = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("ChecksumProgress") &&
        qobject_cast<QProgressDialog*>(o))
      ++Shown;
    return false;
  }
};

QString RawResult(TChecksumKind kind) {
  const uint8_t* data = Editor().DataPointer();
  if (kind == ckCrc32)
    return QStringLiteral("%1").arg(static_cast<uint32_t>(crc32_z(crc32_z(0, Z_NULL, 0), data, kSize)), 8, 16,
                                    QLatin1Char('0'));
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(data), kSize), QCryptographicHash::Sha256)
          .toHex());
}

void BM_ChecksumPath(benchmark::State& state, TChecksumKind kind) {
  TCustomVXHexEditor& ed = Editor();
  if (ed.DataSize() != kSize) state.SkipWithError("the document has the wrong size");
  TShowCounter counter;
  qApp->installEventFilter(&counter);
  TRunTimes path, raw;
  double bestPair = 1e9;
  QString expected;
  for (auto _ : state) {
    const double r = TimeOnce([&] { expected = RawResult(kind); });
    raw.Add(r);
    TChecksumCalc calc{kind};
    bool complete = false;
    const double p = TimeOnce([&] { complete = ComputeEditorChecksums(ed, 0, kSize, calc); });
    path.Add(p);
    bestPair = std::min(bestPair, p / r);
    if (!complete || calc.Total() != kSize || calc.Result(kind) != expected)
      state.SkipWithError("the path gave another result than the library");
  }
  qApp->removeEventFilter(&counter);
  if (counter.Shown != static_cast<int>(state.iterations())) state.SkipWithError("no progress dialog was shown");
  path.Report(state, raw.Best);
  state.counters["baseline_first_ms"] = raw.First * 1e3;
  state.counters["baseline_best_ms"] = raw.Best * 1e3;
  state.counters["best_pair_x"] = bestPair;
  state.SetBytesProcessed(state.iterations() * int64_t(kSize));
}

BENCHMARK_CAPTURE(BM_ChecksumPath, Sha256, ckSha256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_ChecksumPath, Crc32, ckCrc32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}  // namespace

ZQ_BENCHMARK_MAIN()
