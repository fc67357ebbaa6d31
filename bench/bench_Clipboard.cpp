// Copying 64 MiB to the clipboard and reading it back as a reader would, against a memcpy
// and a hex-digit table loop of the same bytes; pasting 64 MiB through the private format
// against InsertBuffer of the same bytes.
#include "BenchMain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHexEditorEx.h"

namespace {
constexpr int kSize = 64 << 20;

// Letters only: the text stays whole (no zero byte) and plain ASCII.
const std::vector<uint8_t>& Bytes() {
  static const std::vector<uint8_t> b = [] {
    std::vector<uint8_t> v(kSize);
    for (int i = 0; i < kSize; ++i) v[i] = static_cast<uint8_t>('A' + i % 26);
    return v;
  }();
  return b;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_Clipboard: set-up check failed: %s\n", what);
    std::exit(1);
  }
}

TVXHexEditorEx& Source() {
  static TVXHexEditorEx* ed = [] {
    auto* e = new TVXHexEditorEx;
    TMemoryStream s;
    s.WriteBuffer(Bytes().data(), kSize);
    e->LoadFromStream(s);
    e->SelectAll();
    Check(e->SelectionCount() == kSize, "the whole source is selected");
    return e;
  }();
  return *ed;
}

void Empty(TVXHexEditorEx& ed) {
  TMemoryStream none;
  ed.LoadFromStream(none);
  ed.ResetSelection(false);  // loading an empty stream keeps a stale selection
}

// ---------------------------------------------------------------- baselines

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> dest(kSize, 1);
  for (auto _ : state) {
    std::memcpy(dest.data(), Bytes().data(), kSize);
    benchmark::ClobberMemory();
  }
  Check(std::memcmp(dest.data(), Bytes().data(), kSize) == 0, "memcpy copied");
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HexDigitTable(benchmark::State& state) {
  static char table[256][2];
  for (int b = 0; b < 256; ++b) {
    table[b][0] = "0123456789ABCDEF"[b >> 4];
    table[b][1] = "0123456789ABCDEF"[b & 15];
  }
  std::vector<char> dest(size_t(kSize) * 2 + 1, 1);
  const uint8_t* src = Bytes().data();
  for (auto _ : state) {
    char* out = dest.data();
    for (int i = 0; i < kSize; ++i) std::memcpy(out + 2 * size_t(i), table[src[i]], 2);
    out[size_t(kSize) * 2] = 0;
    benchmark::ClobberMemory();
  }
  Check(dest[0] == '4' && dest[1] == '1', "digits written");
}
BENCHMARK(BM_HexDigitTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two baselines writing into a block allocated for each run, as any copy does:
// the system's cost of fresh memory is part of both then.
void BM_MemcpyToNewBlock(benchmark::State& state) {
  bool same = false;
  std::unique_ptr<uint8_t[]>(new uint8_t[kSize]).get()[0] = 0;  // warm-up
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> dest(new uint8_t[kSize]);
    std::memcpy(dest.get(), Bytes().data(), kSize);
    benchmark::ClobberMemory();
    same = dest[kSize - 1] == Bytes()[kSize - 1];
  }
  Check(same, "memcpy copied");
}
BENCHMARK(BM_MemcpyToNewBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HexDigitTableToNewBlock(benchmark::State& state) {
  static char table[256][2];
  for (int b = 0; b < 256; ++b) {
    table[b][0] = "0123456789ABCDEF"[b >> 4];
    table[b][1] = "0123456789ABCDEF"[b & 15];
  }
  const uint8_t* src = Bytes().data();
  bool written = false;
  for (auto _ : state) {
    std::unique_ptr<char[]> dest(new char[size_t(kSize) * 2 + 1]);
    char* out = dest.get();
    for (int i = 0; i < kSize; ++i) std::memcpy(out + 2 * size_t(i), table[src[i]], 2);
    out[size_t(kSize) * 2] = 0;
    benchmark::ClobberMemory();
    written = out[0] == '4' && out[1] == '1';
  }
  Check(written, "digits written");
}
BENCHMARK(BM_HexDigitTableToNewBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- copy, then a reader

void CopyThenRead(benchmark::State& state, bool hex, const QString& mime, qsizetype expected) {
  TVXHexEditorEx& ed = Source();
  ed.SetClipboardAsHexText(hex);
  // The first use of fresh memory in a process costs many times what later uses do: warm up.
  ed.CopyToClipboard();
  qsizetype got = QGuiApplication::clipboard()->mimeData()->data(mime).size();
  for (auto _ : state) {
    ed.CopyToClipboard();
    const QByteArray data = QGuiApplication::clipboard()->mimeData()->data(mime);
    got = data.size();
    benchmark::DoNotOptimize(data.constData());
  }
  Check(got == expected, "the reader got every byte");
}

void BM_CopyThenReadPrivate(benchmark::State& state) {
  CopyThenRead(state, false, ClipFormatToMime(CF_VXHEXEDITOR), kSize + 12);
}
BENCHMARK(BM_CopyThenReadPrivate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyThenReadText(benchmark::State& state) {
  CopyThenRead(state, false, QStringLiteral("text/plain"), kSize);
}
BENCHMARK(BM_CopyThenReadText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyThenReadHexText(benchmark::State& state) {
  CopyThenRead(state, true, QStringLiteral("text/plain"), qsizetype(kSize) * 2);
}
BENCHMARK(BM_CopyThenReadHexText)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- paste

TVXHexEditorEx& Target() {
  static TVXHexEditorEx* ed = new TVXHexEditorEx;
  return *ed;
}

void CheckTarget() {
  TVXHexEditorEx& t = Target();
  Check(t.DataSize() == kSize, "the whole block arrived");
  Check(std::memcmp(t.DataPointer(), Bytes().data(), kSize) == 0, "the bytes arrived unchanged");
}

void BM_InsertBuffer(benchmark::State& state) {
  TVXHexEditorEx& t = Target();
  Empty(t);
  t.InsertBuffer(Bytes().data(), kSize, 0, QString(), true);  // warm-up
  for (auto _ : state) {
    state.PauseTiming();
    Empty(t);
    state.ResumeTiming();
    t.InsertBuffer(Bytes().data(), kSize, 0, QString(), true);
  }
  CheckTarget();
}
BENCHMARK(BM_InsertBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void PasteFrom(benchmark::State& state) {
  TVXHexEditorEx& t = Target();
  Empty(t);
  t.PasteFromClipboard();  // warm-up
  for (auto _ : state) {
    state.PauseTiming();
    Empty(t);
    state.ResumeTiming();
    t.PasteFromClipboard();
  }
  Check(t.PasteFormat() == CF_VXHEXEDITOR, "pasted through the private format");
  CheckTarget();
}

// Our own data object on the clipboard, as after a copy in this program.
void BM_PastePrivateFromThisProgram(benchmark::State& state) {
  Source().SetClipboardAsHexText(false);
  Source().CopyToClipboard();
  PasteFrom(state);
}
BENCHMARK(BM_PastePrivateFromThisProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// The private block as it arrives from another running copy of the program.
void BM_PastePrivateFromAnotherCopy(benchmark::State& state) {
  QByteArray block("VXTH\x01\x00\x01\x00", 8);
  const uint32_t n = kSize;
  block.append(reinterpret_cast<const char*>(&n), 4);
  block.append(reinterpret_cast<const char*>(Bytes().data()), kSize);
  auto* mime = new QMimeData;
  mime->setData(ClipFormatToMime(CF_VXHEXEDITOR), block);
  QGuiApplication::clipboard()->setMimeData(mime);
  PasteFrom(state);
}
BENCHMARK(BM_PastePrivateFromAnotherCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZQ_BENCHMARK_MAIN();
