/*
 * Snapshots the selected bytes into one private block at construction and renders the four
 * clipboard formats from it each time a reader calls GetData. The 12-byte header (mark, version,
 * length) precedes the bytes, so Data() and ContentsBlock skip 12 bytes, and the text, descriptor
 * and contents blocks all derive from that one copy. Hex text goes through a digit kernel chosen
 * once per run. SetData only records the drop effect a target reports back.
 */
#include "hexeditorex/VXHDataObject.h"

#include <QDateTime>
#include <immintrin.h>
#include <array>
#include <cstring>
#include <new>

#include "hexeditor/VXHConvert.h"
#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHexEditorExStrings.h"
#include "platform/CodePages.h"

namespace {

constexpr int kFormatCount = 4;
constexpr qsizetype kDescriptorSize = 336;

void PutLe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

// Two digits per byte in one store; same output as ConvertBinToHex.
struct THexPairs {
  std::array<std::array<char, 2>, 256> Pair[2];
  THexPairs() {
    for (int b = 0; b < 256; ++b) {
      const char hi = HexDigitsUpper[b >> 4], lo = HexDigitsUpper[b & 15];
      Pair[0][b] = {hi, lo};
      // Pair[0] holds the high digit then the low one, and Pair[1] holds the swapped order used
      // for swapped nibbles. Each entry is copied as one two-byte unit.
      Pair[1][b] = {lo, hi};
    }
  }
};

const THexPairs& HexPairs() {
  static const THexPairs t;
  return t;
}

void HexDigitsPlain(const uint8_t* Source, char* Dest, qsizetype Count, bool Swap) {
  const auto& pairs = HexPairs().Pair[Swap ? 1 : 0];
  for (qsizetype i = 0; i < Count; ++i) std::memcpy(Dest + 2 * i, pairs[Source[i]].data(), 2);
}

// 32 bytes to 64 digits per step: both nibbles through a 16-entry shuffle table.
__attribute__((target("avx2"))) void HexDigitsAvx2(const uint8_t* Source, char* Dest, qsizetype Count, bool Swap) {
  // The 16 digits appear twice because the byte shuffle looks up only within each 128-bit half.
  const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E',
                                          'F', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D',
                                          'E', 'F');
  const __m256i mask = _mm256_set1_epi8(0x0F);
  qsizetype i = 0;
  for (; i + 32 <= Count; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + i));
    // The shift works on 16-bit lanes, so the neighbouring byte's low bits move into each byte's
    // top nibble; the mask clears them before the lookup.
    const __m256i hi = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(x, 4), mask));
    const __m256i lo = _mm256_shuffle_epi8(digits, _mm256_and_si256(x, mask));
    const __m256i first = Swap ? lo : hi, second = Swap ? hi : lo;
    const __m256i a = _mm256_unpacklo_epi8(first, second);  // bytes 0-7 and 16-23
    const __m256i b = _mm256_unpackhi_epi8(first, second);  // bytes 8-15 and 24-31
    // Unpacking interleaves within each half, so the low halves of a and b together hold the
    // digits of bytes 0 to 15 and the high halves those of 16 to 31. The permutes put them back in
    // order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + 2 * i), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + 2 * i + 32), _mm256_permute2x128_si256(a, b, 0x31));
  }
  // The tail below 32 bytes goes through the table, e.g. Count 70 takes two vector steps and then
  // 6 table bytes.
  HexDigitsPlain(Source + i, Dest + 2 * i, Count - i, Swap);
}

using THexDigits = void (*)(const uint8_t*, char*, qsizetype, bool);
THexDigits HexDigitsKernel() {
  static const THexDigits k = __builtin_cpu_supports("avx2") ? HexDigitsAvx2 : HexDigitsPlain;
  return k;
}

}  // namespace

QString MakeDumpName(const QString& FileName) {
  const QString base = ChangeFileExt(ExtractFileName(FileName), QString());
  return Format(VXHExStrings::DumpName, {base}).left(255);
}

TVXHDataObject::TVXHDataObject(TStream* Stream, int Start, int Count, const QString& FileName, bool AsHexText,
                               bool SwapNibbles)
    : FAsHexText(AsHexText), FSwapNibbles(SwapNibbles) {
  // The header is always allocated, so an object without data still gives a valid private block,
  // with length 0 and an empty dump name.
  FBlock = GlobalAllocBlock(12 + qsizetype(Stream && Count > 0 ? Count : 0));
  if (Stream && Count > 0) {
    Stream->SetPosition(Start);
    Stream->ReadBuffer(FBlock.data() + 12, Count);
    FSize = Count;
    FDumpName = MakeDumpName(FileName);
  }
  std::memcpy(FBlock.data(), "VXTH", 4);
  PutLe32(FBlock.data() + 4, 0x00010001u);
  // Written last so the length field holds FSize, which stays 0 when nothing was read.
  PutLe32(FBlock.data() + 8, static_cast<uint32_t>(FSize));
}

QByteArray TVXHDataObject::PrivateBlock() const { return FBlock; }  // shared, never written

QByteArray TVXHDataObject::TextBlock() const {
  const uint8_t* d = Data();
  if (FAsHexText) {
    QByteArray text = GlobalAllocBlock(2 * qsizetype(FSize) + 1);
    HexDigitsKernel()(d, text.data(), FSize, FSwapNibbles);
    text[2 * qsizetype(FSize)] = '\0';
    return text;
  }
  // Plain text ends at the first zero byte of the data, e.g. 41 42 00 43 becomes "AB" followed by
  // the terminator.
  const void* nul = std::memchr(d, 0, static_cast<size_t>(FSize));
  const qsizetype n = nul ? static_cast<const uint8_t*>(nul) - d : FSize;
  QByteArray text = GlobalAllocBlock(n + 1);
  std::memcpy(text.data(), d, static_cast<size_t>(n));
  text[n] = '\0';
  return text;
}

QByteArray TVXHDataObject::DescriptorBlock() const {
  QByteArray b(kDescriptorSize, '\0');
  char* p = b.data();
  PutLe32(p, 1);        // one file
  PutLe32(p + 4, 0x60); // last-write time and size are valid
  // 100-nanosecond intervals since 1 January 1601, UTC.
  const uint64_t t = uint64_t(QDateTime::currentMSecsSinceEpoch() + 11644473600000ll) * 10000u;
  // 11644473600000 ms lie between 1601 and 1970, and each millisecond is 10000 intervals. The
  // 64-bit value is stored low half first.
  PutLe32(p + 60, static_cast<uint32_t>(t));
  PutLe32(p + 64, static_cast<uint32_t>(t >> 32));
  PutLe32(p + 72, static_cast<uint32_t>(FSize));
  // Characters without an ANSI form become "?". At most 255 bytes are copied, so a zero byte from
  // the cleared block always follows the name.
  const QByteArray name = StringToAnsiBytes(FDumpName, '?').left(255);
  std::memcpy(p + 76, name.constData(), static_cast<size_t>(name.size()));
  return b;
}

QByteArray TVXHDataObject::ContentsBlock() const { return FBlock.mid(12); }

HRESULT TVXHDataObject::QueryGetData(const TFormatEtc& Format) {
  if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!(Format.tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
  // Only FileContents accepts any index; other formats accept -1 or 0.
  if (Format.lindex != -1 && Format.lindex != 0 && Format.cfFormat != CF_FILECONTENTS) return DV_E_LINDEX;
  if (Format.cfFormat != CF_VXHEXEDITOR && Format.cfFormat != CF_TEXT && Format.cfFormat != CF_FILEDESCRIPTOR &&
      Format.cfFormat != CF_FILECONTENTS)
    return DV_E_FORMATETC;
  return S_OK;
}

HRESULT TVXHDataObject::GetData(const TFormatEtc& Format, TStgMedium& Medium) {
  const HRESULT hr = QueryGetData(Format);
  if (hr != S_OK) return hr;
  TStgMedium m;
  m.tymed = TYMED_HGLOBAL;
  try {
    if (Format.cfFormat == CF_VXHEXEDITOR) m.hGlobal = PrivateBlock();
    else if (Format.cfFormat == CF_TEXT) m.hGlobal = TextBlock();
    else if (Format.cfFormat == CF_FILEDESCRIPTOR) m.hGlobal = DescriptorBlock();
    else m.hGlobal = ContentsBlock();
  } catch (const std::bad_alloc&) {
    // A block that cannot be allocated gives E_OUTOFMEMORY, and Medium is left as it was.
    return E_OUTOFMEMORY;
  }
  Medium = m;
  return S_OK;
}

HRESULT TVXHDataObject::GetDataHere(const TFormatEtc&, TStgMedium&) { return DV_E_FORMATETC; }

HRESULT TVXHDataObject::GetCanonicalFormatEtc(const TFormatEtc& In, TFormatEtc& Out) {
  Out = In;
  Out.ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT TVXHDataObject::SetData(const TFormatEtc& Format, TStgMedium& Medium, bool Release) {
  HRESULT hr = E_NOTIMPL;
  // Only the two drop-effect formats in global memory are taken; every other format returns
  // E_NOTIMPL.
  if ((Format.cfFormat == CF_PERFORMEDDROPEFFECT || Format.cfFormat == CF_LOGICALPERFORMEDDROPEFFECT) &&
      Medium.tymed == TYMED_HGLOBAL) {
    if (Medium.hGlobal.size() >= 4) {
      const auto* p = reinterpret_cast<const uint8_t*>(Medium.hGlobal.constData());
      FReportedEffect = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
      FEffectReported = true;
      hr = S_OK;
    } else {
      hr = E_INVALIDARG;  // too short to hold an effect: nothing is read past its end
    }
  }
  // With Release the medium is freed whatever the outcome, accepted or not.
  if (Release) ReleaseStgMedium(Medium);
  return hr;
}

HRESULT TVXHDataObject::EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) {
  if (Direction != DATADIR_GET) return E_NOTIMPL;
  Enum = std::make_shared<TVXHEnumFormatETC>();
  return S_OK;
}

HRESULT TVXHDataObject::DAdvise() { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TVXHDataObject::DUnadvise() { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TVXHDataObject::EnumDAdvise(std::shared_ptr<void>& Enum) {
  Enum.reset();
  return OLE_E_ADVISENOTSUPPORTED;
}

// ------------------------------------------------------------------ format enumerator

TFormatEtc TVXHEnumFormatETC::Description(int Index) {
  const TClipFormat ids[kFormatCount] = {CF_VXHEXEDITOR, CF_TEXT, CF_FILEDESCRIPTOR, CF_FILECONTENTS};
  TFormatEtc f;
  f.cfFormat = ids[Index];
  f.ptd = nullptr;
  f.dwAspect = DVASPECT_CONTENT;
  f.lindex = -1;
  f.tymed = TYMED_HGLOBAL;
  return f;
}

HRESULT TVXHEnumFormatETC::Next(uint32_t Count, TFormatEtc* Items, uint32_t* Fetched) {
  uint32_t n = 0;
  while (n < Count && FIndex < kFormatCount) Items[n++] = Description(FIndex++);
  if (Fetched) *Fetched = n;
  // E.g. Count 3 at FIndex 2 copies two formats, sets Fetched to 2 and returns S_FALSE. Fetched
  // may be null.
  return n == Count ? S_OK : S_FALSE;
}

HRESULT TVXHEnumFormatETC::Skip(uint32_t Count) {
  // Skipping exactly to the end succeeds; only asking for more than is left fails.
  if (Count > uint32_t(kFormatCount - FIndex)) return S_FALSE;
  // E.g. from FIndex 1, Count 3 reaches 4 and succeeds, while Count 4 returns S_FALSE with the
  // index unchanged.
  FIndex += static_cast<int>(Count);
  return S_OK;
}

HRESULT TVXHEnumFormatETC::Reset() {
  FIndex = 0;
  return S_OK;
}

HRESULT TVXHEnumFormatETC::Clone(std::shared_ptr<IEnumFORMATETC>& Enum) {
  Enum = std::make_shared<TVXHEnumFormatETC>();
  return S_OK;
}
