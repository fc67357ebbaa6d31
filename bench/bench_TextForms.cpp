// "Kopieren als" of 64 MiB as a C array and as Base64, each against the hex-text copy of the
// same selection (copy, then a reader takes the text), and "Einfügen als" Hex-Text of 64 MiB
// of hex digits with blanks against ConvertHexToBin of the same digits without blanks. Both
// sides run in each iteration; best_pair_x is the best of the per-iteration ratios.
#include "BenchMain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hexeditor/VXHConvert.h"
#include "hexeditorex/VXHexEditorEx.h"

namespace {
constexpr int kSize = 64 << 20;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_TextForms: set-up check failed: %s\n", what);
    std::exit(1);
  }
}

const QByteArray& Bytes() {
  static const QByteArray b = [] {
    QByteArray v(kSize, Qt::Uninitialized);
    FillPseudoRandom(v.data(), size_t(kSize), 31);
    return v;
  }();
  return b;
}

TVXHexEditorEx& Source() {
  static TVXHexEditorEx* ed = [] {
    auto* e = new TVXHexEditorEx;
    TMemoryStream s;
    s.WriteBuffer(Bytes().constData(), kSize);
    e->LoadFromStream(s);
    e->SelectAll();
    Check(e->SelectionCount() == kSize, "the whole source is selected");
    return e;
  }();
  return *ed;
}

QByteArray ClipboardText() { return QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")); }

// The existing hex-text copy of the selection, as a reader gets it.
qsizetype HexTextCopy(TVXHexEditorEx& ed) {
  ed.SetClipboardAsHexText(true);
  ed.CopyToClipboard();
  return ClipboardText().size();
}

void BM_CopyAs(benchmark::State& state, TVXHTextForm form) {
  TVXHexEditorEx& ed = Source();
  const QByteArray expected = ed.TextForm(form, 0, kSize);
  Check(expected.size() > kSize, "the text form is longer than the bytes");
  TRunTimes copyAs, hex;
  double bestPair = 1e9;
  bool same = false;
  qsizetype hexSize = 0;
  for (auto _ : state) {
    const double h = TimeOnce([&] { hexSize = HexTextCopy(ed); });
    hex.Add(h);
    QByteArray text;
    const double c = TimeOnce([&] {
      ed.CopyAsTextToClipboard(form);
      text = ClipboardText();
    });
    copyAs.Add(c);
    bestPair = std::min(bestPair, c / h);
    same = text == expected;
  }
  Check(hexSize == qsizetype(kSize) * 2, "the hex-text reader got every digit");
  Check(same, "the reader got the text form");
  copyAs.Report(state, hex.Best);
  state.counters["baseline_first_ms"] = hex.First * 1e3;
  state.counters["baseline_best_ms"] = hex.Best * 1e3;
  state.counters["best_pair_x"] = bestPair;
}
BENCHMARK_CAPTURE(BM_CopyAs, CArray, tfCArray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_CopyAs, Base64, tfBase64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 64 MiB of digits: 32 MiB of bytes as "HH", a blank between each two.
const QByteArray& SpacedDigits() {
  static const QByteArray t = [] {
    TVXHTextFormOptions o;
    return EncodeTextForm(tfHexSpaced, reinterpret_cast<const uint8_t*>(Bytes().constData()), kSize / 2, o);
  }();
  return t;
}

void BM_PasteAsHexText(benchmark::State& state) {
  const QByteArray& spaced = SpacedDigits();
  QByteArray digits = spaced;
  digits.replace(' ', QByteArray());
  Check(digits.size() == qsizetype(kSize), "64 MiB of digits");
  Check(spaced.size() > digits.size() * 3 / 2 - 2, "a blank between every two digits");
  // As another program offers text: UTF-8 bytes, read as text on request.
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/plain"), spaced);
  QGuiApplication::clipboard()->setMimeData(mime);

  QByteArray binary(kSize / 2 + 1, '\0');
  TRunTimes paste, convert, fetch, read;
  double bestPair = 1e9;
  bool same = false;
  for (auto _ : state) {
    int n = 0;
    const double b = TimeOnce([&] {
      ConvertHexToBin(digits.constData(), reinterpret_cast<uint8_t*>(binary.data()), kSize, false, n);
    });
    convert.Add(b);
    Check(n == kSize / 2, "the conversion gave every byte");
    // The two parts of the paste before the bytes are placed: the clipboard's text, then the reader.
    QByteArray text;
    fetch.Add(TimeOnce([&] {
      std::shared_ptr<IDataObject> data;
      OleGetClipboard(data);
      GetDataObjectText(data.get(), text);
    }));
    Check(text.size() == spaced.size(), "the clipboard's text");
    read.Add(TimeOnce([&] { benchmark::DoNotOptimize(ReadHexText(text, false).Bytes.size()); }));
    text.clear();
    TVXHexEditorEx ed;
    const double p = TimeOnce([&] { ed.PasteAsTextFromClipboard(tfHexSpaced); });
    paste.Add(p);
    bestPair = std::min(bestPair, p / b);
    same = ed.DataSize() == kSize / 2 && std::memcmp(ed.DataPointer(), Bytes().constData(), kSize / 2) == 0 &&
           std::memcmp(binary.constData(), Bytes().constData(), kSize / 2) == 0;
  }
  Check(same, "the paste placed the bytes of the text");
  paste.Report(state, convert.Best);
  state.counters["baseline_first_ms"] = convert.First * 1e3;
  state.counters["baseline_best_ms"] = convert.Best * 1e3;
  state.counters["text_best_ms"] = fetch.Best * 1e3;
  state.counters["reader_best_ms"] = read.Best * 1e3;
  state.counters["best_pair_x"] = bestPair;
}
BENCHMARK(BM_PasteAsHexText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

ZQ_BENCHMARK_MAIN();
