/*
 * Connects the program's clipboard data objects (numbered formats, FORMATETC queries, byte blocks
 * in a TStgMedium) to Qt's QMimeData and QClipboard in both directions. Format names get ids from
 * a process-wide registry and map to MIME types and back. TDataObjectMime shows one of our data
 * objects to the desktop and renders each format only when Qt asks for it. TMimeDataObject shows
 * foreign QMimeData as a data object, and TTextDataObject serves plain text in the four text
 * formats. A clipboard service over QClipboard caches what it reads until the clipboard changes,
 * and a per-process exchange folder, guarded by a lock file, holds files written for drags and
 * removes the folders of runs that ended.
 */
#include "platform/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>

#include <array>
#include <cstring>
#include <cstdlib>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodePages.h"

namespace {

// The MIME form of a registered format is this prefix, the format's name and a closing quote;
// ClipFormatToMime builds it and MimeToClipFormat takes it apart.
const QString kWindowsMimePrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");
const QString kRichText = QStringLiteral("Rich Text Format");
// When FOfferFiles is set and a data object lists formats with both of these names, formats() also
// offers text/uri-list, which ExportedFileList serves.
const QString kFileGroupDescriptor = QStringLiteral("FileGroupDescriptor");
const QString kFileContents = QStringLiteral("FileContents");

// Ids maps the case-folded name to its id; Names holds each name as it was first given, at index
// id - 0xC000. Each new name is added to both, so the two always hold the same number of entries.
struct TFormatRegistry {
  QHash<QString, TClipFormat> Ids;
  QStringList Names;  // index: id - 0xC000
};

TFormatRegistry& Registry() {
  static TFormatRegistry r;
  return r;
}

// Little-endian; the caller makes sure the four bytes exist. For example, v = 20 gives the bytes
// 14 00 00 00.
void PutLe32(QByteArray& b, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t GetLe32(const QByteArray& b, qsizetype at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

// UTF-8 of each ANSI code: length, then up to three bytes.
struct TAnsiUtf8Table {
  // Code[c][0] is the byte count (1 to 3), and the bytes follow it. A 16-bit unit needs at most
  // three. For example, a code that maps to U+00E4 takes the middle branch: 0xC0 | (0xE4 >> 6) =
  // 0xC3 and 0x80 | (0xE4 & 0x3F) = 0xA4, giving {2, 0xC3, 0xA4, 0}.
  std::array<std::array<char, 4>, 256> Code{};
  TAnsiUtf8Table() {
    for (int c = 0; c < 256; ++c) {
      const char16_t u = AnsiToUnicode(static_cast<uint8_t>(c));
      auto& e = Code[c];
      if (u < 0x80) {
        e = {1, static_cast<char>(u), 0, 0};
      } else if (u < 0x800) {
        e = {2, static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0};
      } else {
        e = {3, static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
             static_cast<char>(0x80 | (u & 0x3F))};
      }
    }
  }
};

// Built once, on its first use.
const TAnsiUtf8Table& AnsiUtf8() {
  static const TAnsiUtf8Table t;
  return t;
}

// Text up to its first zero byte: Length, and Ascii, the offset of the first byte with the
// high bit set (Length when there is none). One pass over the bytes.
struct TTextExtent {
  qsizetype Length, Ascii;
};
// (w - kLow) & ~w & kHigh is non-zero exactly when some byte of w is zero, and w & kHigh is
// non-zero when some byte has its high bit set. Blocks that hit either case drop to a byte-by-byte
// scan. For example, "AB\xE4" followed by a zero with Count 4 goes only through the last loop:
// Ascii becomes 2 at i = 2, and the zero at i = 3 returns {3, 2}.
TTextExtent MeasureText(const char* p, qsizetype Count) {
  constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  qsizetype ascii = -1;
  qsizetype i = 0;
  // Plain ASCII without a zero byte goes 32 bytes at a time.
  for (; i + 32 <= Count; i += 32) {
    uint64_t w[4];
    std::memcpy(w, p + i, 32);
    const uint64_t any = (w[0] | w[1] | w[2] | w[3]) & kHigh;
    const uint64_t zero = ((w[0] - kLow) & ~w[0]) | ((w[1] - kLow) & ~w[1]) | ((w[2] - kLow) & ~w[2]) |
                          ((w[3] - kLow) & ~w[3]);
    // i still points at the block that stopped the loop, so the 8-byte loop scans it again and
    // finds the exact offsets.
    if (any || (zero & kHigh)) break;
  }
  for (; i + 8 <= Count; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Once Ascii is known, only a zero byte matters, so words with high bits but no zero are
    // passed over whole.
    if (((w - kLow) & ~w & kHigh) || (ascii < 0 && (w & kHigh))) {
      for (qsizetype k = i; k < i + 8; ++k) {
        if (p[k] == 0) return {k, ascii < 0 ? k : ascii};
        if (ascii < 0 && (static_cast<uint8_t>(p[k]) & 0x80)) ascii = k;
      }
    }
  }
  for (; i < Count; ++i) {
    if (p[i] == 0) return {i, ascii < 0 ? i : ascii};
    if (ascii < 0 && (static_cast<uint8_t>(p[i]) & 0x80)) ascii = i;
  }
  return {Count, ascii < 0 ? Count : ascii};
}

// The first Ascii bytes are copied as they are. Every byte from Ascii on goes through the table.
// The reserve covers the worst case of three bytes for each of those bytes.
QByteArray AnsiTail(const char* Text, qsizetype Count, qsizetype Ascii) {
  const auto& t = AnsiUtf8().Code;
  QByteArray out;
  out.reserve(Ascii + (Count - Ascii) * 3);
  out.append(Text, Ascii);
  for (qsizetype i = Ascii; i < Count; ++i) {
    const auto& e = t[static_cast<uint8_t>(Text[i])];
    out.append(e.data() + 1, e[0]);
  }
  return out;
}

// Plain ASCII is cut at its first zero and returned in its own buffer. Otherwise a new UTF-8 array
// is built from the bytes before the zero.
QByteArray AnsiBlockToUtf8(QByteArray Block) {
  const TTextExtent t = MeasureText(Block.constData(), Block.size());
  if (t.Ascii == t.Length) {
    Block.truncate(t.Length);  // plain ASCII is UTF-8 already
    return Block;
  }
  return AnsiTail(Block.constData(), t.Length, t.Ascii);
}

// Characters that StringToAnsiBytes cannot map become '?'. A zero terminator follows, as the text
// block needs.
QByteArray TextToAnsiBlock(const QString& Text) {
  QByteArray b = StringToAnsiBytes(Text, '?');
  b.append('\0');
  return b;
}

// One OEM byte per UTF-16 unit, '?' where UnicodeToOem fails. A complete surrogate pair is stepped
// over as one character and yields one byte.
QByteArray TextToOemBlock(const QString& Text) {
  QByteArray b;
  b.reserve(Text.size() + 1);
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t u = Text.at(i).unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < Text.size() && QChar::isLowSurrogate(Text.at(i + 1).unicode())) ++i;
    uint8_t c;
    b.append(UnicodeToOem(u, c) ? static_cast<char>(c) : '?');
  }
  b.append('\0');
  return b;
}

// UTF-16 little-endian. The zero-filled block of 2n + 2 bytes already holds the terminator, so
// "Hi" gives 48 00 69 00 00 00.
QByteArray TextToUnicodeBlock(const QString& Text) {
  QByteArray b(Text.size() * 2 + 2, '\0');
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t u = Text.at(i).unicode();
    b[2 * i] = static_cast<char>(u & 0xFF);
    b[2 * i + 1] = static_cast<char>(u >> 8);
  }
  return b;
}

// Qt's BMP writer, writing into memory. GetData checks the result for the "BM" header before using
// it.
QByteArray BmpFileOf(const QImage& Image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, "BMP");
  return bytes;
}

// For each kind, FirstOffered tries these names in the order given here, whatever the order the
// source offers them in.
const char* const kBmpTypes[] = {"image/bmp", "image/x-bmp", "image/x-MS-bmp"};
const char* const kTiffTypes[] = {"image/tiff"};
const char* const kWaveTypes[] = {"audio/wav", "audio/x-wav", "audio/vnd.wave", "audio/wave"};
const char* const kWmfTypes[] = {"image/x-wmf", "image/wmf", "application/x-msmetafile"};
const char* const kEmfTypes[] = {"image/x-emf", "image/emf"};
const char* const kRtfTypes[] = {"text/rtf", "application/rtf"};

// Returns the offered string, in the source's own spelling, for the first entry of Types that is
// offered under any case; returns an empty QString when none is.
template <size_t N>
QString FirstOffered(const QStringList& Offered, const char* const (&Types)[N]) {
  for (const char* t : Types)
    for (const QString& o : Offered)
      if (o.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return o;
  return QString();
}

}  // namespace

// ---------------------------------------------------------------- formats

TClipFormat RegisterClipboardFormat(const QString& Name) {
  // Id 0 stands for no format: RenderFormat returns nothing for it, and the format list in
  // TMimeDataObject skips it.
  if (Name.isEmpty()) return 0;
  TFormatRegistry& r = Registry();
  // "rich text format" and "Rich Text Format" get the same id, and GetClipboardFormatName returns
  // the spelling registered first.
  const QString key = Name.toCaseFolded();  // the system compares format names without case
  auto it = r.Ids.constFind(key);
  if (it != r.Ids.constEnd()) return it.value();
  // Ids run from 0xC000 up to 0xFFFE; once 0x3FFF names are registered, every further new name
  // gets 0. For example, the first name registered gets 0xC000 and the second gets 0xC001.
  if (r.Names.size() >= 0x3FFF) return 0;
  const auto id = static_cast<TClipFormat>(0xC000 + r.Names.size());
  r.Names << Name;
  r.Ids.insert(key, id);
  return id;
}

QString GetClipboardFormatName(TClipFormat Format) {
  const TFormatRegistry& r = Registry();
  // Only registered ids have names here; the predefined formats below 0xC000 give an empty string.
  if (Format < 0xC000 || Format - 0xC000 >= r.Names.size()) return QString();
  return r.Names.at(Format - 0xC000);
}

// CF_TEXT and CF_HDROP map to standard types. A registered name becomes text/rtf or the prefixed
// form, so "FileContents" becomes application/x-qt-windows-mime;value="FileContents". Other
// predefined formats give an empty string, and formats() leaves them out.
QString ClipFormatToMime(TClipFormat Format) {
  if (Format == CF_TEXT) return QStringLiteral("text/plain");
  if (Format == CF_HDROP) return QStringLiteral("text/uri-list");
  const QString name = GetClipboardFormatName(Format);
  if (name.isEmpty()) return QString();
  if (name.compare(kRichText, Qt::CaseInsensitive) == 0) return QStringLiteral("text/rtf");
  return kWindowsMimePrefix + name + u'"';
}

// The inverse mapping. Any RTF type maps to the rich-text id, and a prefixed name not seen before
// is registered on the spot. The size test requires at least one character between the prefix and
// the quote. Anything else gives 0.
TClipFormat MimeToClipFormat(const QString& Mime) {
  if (Mime == QLatin1String("text/plain")) return CF_TEXT;
  if (Mime == QLatin1String("text/uri-list")) return CF_HDROP;
  for (const char* t : kRtfTypes)
    if (Mime.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return RegisterClipboardFormat(kRichText);
  if (Mime.startsWith(kWindowsMimePrefix) && Mime.endsWith(u'"') && Mime.size() > kWindowsMimePrefix.size() + 1)
    return RegisterClipboardFormat(Mime.mid(kWindowsMimePrefix.size(), Mime.size() - kWindowsMimePrefix.size() - 1));
  return 0;
}

// ---------------------------------------------------------------- errors and media

EOleSysError::EOleSysError(HRESULT code)
    : Exception(QStringLiteral("OLE-Fehler ") +
                QStringLiteral("%1").arg(static_cast<uint32_t>(code), 8, 16, QLatin1Char('0')).toUpper()),
      ErrorCode(code) {}

// Turns a failing HRESULT into an EOleSysError, whose message shows the code as eight uppercase
// hex digits.
void OleCheck(HRESULT hr) {
  if (!Succeeded(hr)) throw EOleSysError(hr);
}

// Resets the medium to a default-constructed one, dropping the byte arrays it held.
void ReleaseStgMedium(TStgMedium& Medium) { Medium = TStgMedium(); }

// The block is left unfilled, so callers write all of it. For 8 MiB and more, huge pages are
// advised for the 2 MiB-aligned span inside it. For example, data at 0x10000100 with Size 8 MiB
// gives start 0x10200000 and end 0x10800000, a span of 6 MiB. The result of madvise is ignored,
// since it is only advice.
QByteArray GlobalAllocBlock(qsizetype Size) {
  QByteArray block(Size, Qt::Uninitialized);
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kPage = uintptr_t(2) << 20;
  if (Size >= qsizetype(8) << 20) {
    const auto p = reinterpret_cast<uintptr_t>(block.data());
    const uintptr_t start = (p + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (p + static_cast<uintptr_t>(Size)) & ~(kPage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#endif
  return block;
}

// Copies from the current position onward. Only a full batch gives S_OK; for example, with three
// items, an index of 2 and Count 2, one item is fetched and S_FALSE is returned.
HRESULT TFormatEtcListEnum::Next(uint32_t Count, TFormatEtc* Items, uint32_t* Fetched) {
  uint32_t n = 0;
  while (n < Count && FIndex < FItems.size()) Items[n++] = FItems[FIndex++];
  if (Fetched) *Fetched = n;
  return n == Count ? S_OK : S_FALSE;
}

HRESULT TFormatEtcListEnum::Skip(uint32_t Count) {
  // Count is compared with the number of items left rather than added to FIndex, so a huge Count
  // cannot wrap around. Skipping past the end stops at the end and gives S_FALSE.
  if (Count > FItems.size() - FIndex) {
    FIndex = FItems.size();
    return S_FALSE;
  }
  FIndex += Count;
  return S_OK;
}

HRESULT TFormatEtcListEnum::Reset() {
  FIndex = 0;
  return S_OK;
}

// The clone gets its own copy of the list at the same position, so the two enumerators advance
// independently.
HRESULT TFormatEtcListEnum::Clone(std::shared_ptr<IEnumFORMATETC>& Enum) {
  auto e = std::make_shared<TFormatEtcListEnum>(FItems);
  e->FIndex = FIndex;
  Enum = e;
  return S_OK;
}

// ---------------------------------------------------------------- text and file lists

QByteArray AnsiToUtf8(const char* Text, qsizetype Count) {
  // Stops at the first zero byte or at Count, whichever comes first; text with no high bit is
  // returned as a plain copy.
  const TTextExtent t = MeasureText(Text, Count);
  if (t.Ascii == t.Length) return QByteArray(Text, t.Length);
  return AnsiTail(Text, t.Length, t.Ascii);
}

// Looks for an exact language and territory match first, then the first entry of the same
// language, else returns 0x0400. For example, German as spoken in Belgium has no exact entry and
// gets 0x0407, the table's first German entry. The C locale gets 0x0409.
uint32_t CurrentLocaleId() {
  struct TEntry {
    QLocale::Language Language;
    QLocale::Territory Territory;
    uint32_t Id;
  };
  static const TEntry kIds[] = {
      {QLocale::German, QLocale::Germany, 0x0407},      {QLocale::German, QLocale::Switzerland, 0x0807},
      {QLocale::German, QLocale::Austria, 0x0C07},      {QLocale::German, QLocale::Luxembourg, 0x1007},
      {QLocale::German, QLocale::Liechtenstein, 0x1407}, {QLocale::English, QLocale::UnitedStates, 0x0409},
      {QLocale::English, QLocale::UnitedKingdom, 0x0809}, {QLocale::French, QLocale::France, 0x040C},
      {QLocale::Italian, QLocale::Italy, 0x0410},       {QLocale::Spanish, QLocale::Spain, 0x0C0A},
      {QLocale::Dutch, QLocale::Netherlands, 0x0413},
  };
  const QLocale l = QLocale::system();
  if (l.language() == QLocale::C) return 0x0409;
  for (const TEntry& e : kIds)
    if (e.Language == l.language() && e.Territory == l.territory()) return e.Id;
  for (const TEntry& e : kIds)
    if (e.Language == l.language()) return e.Id;
  return 0x0400;  // the user's default locale
}

// A 20-byte header whose other fields stay zero, then each name in UTF-16 with a two-byte zero,
// then one more two-byte zero that ends the list. For example, {"a"} makes 26 bytes: the header,
// 61 00, 00 00 and 00 00.
QByteArray MakeDropFilesBlock(const QStringList& Files) {
  QByteArray b(20, '\0');
  PutLe32(b, 0, 20);  // offset of the names
  PutLe32(b, 16, 1);  // wide characters
  for (const QString& f : Files) {
    b.append(reinterpret_cast<const char*>(f.utf16()), f.size() * 2);
    b.append(2, '\0');
  }
  b.append(2, '\0');
  return b;
}

// Reads the MakeDropFilesBlock layout, or one-byte ANSI names when the wide flag is zero. A block
// shorter than the header, or a start offset outside 20..size, gives an empty list.
QStringList DragQueryFiles(const QByteArray& Block) {
  QStringList names;
  if (Block.size() < 20) return names;
  const qsizetype start = GetLe32(Block, 0);
  const bool wide = GetLe32(Block, 16) != 0;
  if (start < 20 || start > Block.size()) return names;
  const char* p = Block.constData();
  qsizetype i = start;
  const qsizetype step = wide ? 2 : 1;
  while (i + step <= Block.size()) {
    qsizetype end = i;
    auto zeroAt = [&](qsizetype k) { return wide ? (p[k] == 0 && p[k + 1] == 0) : p[k] == 0; };
    while (end + step <= Block.size() && !zeroAt(end)) end += step;
    // Any empty name ends the list, including one that comes before the last name.
    if (end + step > Block.size() || end == i) break;  // unterminated, or the final empty name
    if (wide) {
      QString s(static_cast<qsizetype>((end - i) / 2), Qt::Uninitialized);
      for (qsizetype k = 0; k < s.size(); ++k)
        s[k] = QChar(static_cast<char16_t>(static_cast<uint8_t>(p[i + 2 * k]) |
                                           (static_cast<uint8_t>(p[i + 2 * k + 1]) << 8)));
      names << s;
    } else {
      names << AnsiBytesToString(reinterpret_cast<const uint8_t*>(p + i), static_cast<int>(end - i));
    }
    i = end + step;
  }
  return names;
}

// ---------------------------------------------------------------- our data objects on the desktop

TDataObjectMime::TDataObjectMime(std::shared_ptr<IDataObject> Data, bool OfferFiles)
    : FData(std::move(Data)), FOfferFiles(OfferFiles) {}

// Cached in FFormats after the first call, so the wrapped object's formats are read only once.
// Only formats that have a MIME name are listed, and each name only once. The enumerator is read
// one item at a time until it stops returning S_OK.
QStringList TDataObjectMime::formats() const {
  if (FFormats) return *FFormats;
  QStringList list;
  std::shared_ptr<IEnumFORMATETC> e;
  bool descriptor = false, contents = false;
  if (FData && FData->EnumFormatEtc(DATADIR_GET, e) == S_OK && e) {
    TFormatEtc f;
    uint32_t got = 0;
    while (e->Next(1, &f, &got) == S_OK && got == 1) {
      const QString name = GetClipboardFormatName(f.cfFormat);
      descriptor |= name == kFileGroupDescriptor;
      contents |= name == kFileContents;
      const QString mime = ClipFormatToMime(f.cfFormat);
      if (!mime.isEmpty() && !list.contains(mime)) list << mime;
    }
  }
  if (FOfferFiles && descriptor && contents && !list.contains(QStringLiteral("text/uri-list")))
    list << QStringLiteral("text/uri-list");
  FFormats = list;
  return list;
}

bool TDataObjectMime::hasFormat(const QString& MimeType) const { return formats().contains(MimeType); }

// Returns a null array for format 0, a failed GetData, or any medium other than TYMED_HGLOBAL; a
// block that was fetched but is empty stays non-null.
QByteArray TDataObjectMime::RenderFormat(TClipFormat Format) const {
  if (!FData || Format == 0) return QByteArray();
  TFormatEtc f;
  f.cfFormat = Format;
  TStgMedium m;
  if (FData->GetData(f, m) != S_OK || m.tymed != TYMED_HGLOBAL) return QByteArray();
  return m.hGlobal;
}

QVariant TDataObjectMime::retrieveData(const QString& MimeType, QMetaType /*Type*/) const {
  // Only listed types are served, so a request for a type not listed never reaches the data
  // object.
  if (!formats().contains(MimeType)) return QVariant();
  // Qt asks from inside its own event handling (another program wants the data), where an
  // exception would end the program: data that cannot be made (out of memory) is no data.
  try {
    if (MimeType == QLatin1String("text/uri-list") && FOfferFiles) {
      const QByteArray list = ExportedFileList();
      return list.isEmpty() ? QVariant() : QVariant(list);
    }
    const TClipFormat f = MimeToClipFormat(MimeType);
    if (f == CF_TEXT) {
      // A TTextDataObject hands over its UTF-8 directly, without a round trip through ANSI.
      if (const auto* text = dynamic_cast<const TTextDataObject*>(FData.get())) return text->Utf8();
      return AnsiBlockToUtf8(RenderFormat(CF_TEXT));
    }
    const QByteArray block = RenderFormat(f);
    // An empty but non-null block is still returned as data.
    return block.isNull() ? QVariant() : QVariant(block);
  } catch (...) {
    return QVariant();
  }
}

// Writes the object's file contents once; later calls reuse FExportedFile, and a failed write
// leaves it empty so the next call tries again. The name is read as ANSI from the descriptor at
// offset 76, up to 260 bytes. Slashes are replaced so the name stays one component, and an empty
// name, "." or ".." becomes Dump.bin. A descriptor shorter than 336 bytes gives nothing.
QByteArray TDataObjectMime::ExportedFileList() const {
  if (FExportedFile.isEmpty()) {
    const QByteArray descriptor = RenderFormat(RegisterClipboardFormat(kFileGroupDescriptor));
    if (descriptor.size() < 336) return QByteArray();
    const char* nameField = descriptor.constData() + 76;
    const qsizetype len = qstrnlen(nameField, 260);
    QString name = AnsiBytesToString(reinterpret_cast<const uint8_t*>(nameField), static_cast<int>(len));
    name.replace(u'/', u'_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("Dump.bin");
    const QString folder = PrivateExchangeFolder();
    if (folder.isEmpty()) return QByteArray();
    // A folder of its own per object: two drags of documents with the same name never meet.
    QByteArray templ = QFile::encodeName(folder + QStringLiteral("/drag-XXXXXX"));
    if (!::mkdtemp(templ.data())) return QByteArray();
    const QString path = QFile::decodeName(templ) + u'/' + name;
    QFile file(path);
    const QByteArray contents = RenderFormat(RegisterClipboardFormat(kFileContents));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
      file.remove();
      return QByteArray();
    }
    file.close();
    FExportedFile = path;
  }
  // The result is a single file URL followed by CRLF, the line form of text/uri-list.
  return QUrl::fromLocalFile(FExportedFile).toEncoded() + "\r\n";
}

// Takes a snapshot: every format's bytes are fetched now through data(), which calls retrieveData.
// The file list is left out, since serving it writes a file.
QMimeData* TDataObjectMime::Render() const {
  auto* m = new QMimeData;
  for (const QString& f : formats()) {
    if (f == QLatin1String("text/uri-list") && FOfferFiles) continue;
    m->setData(f, data(f));
  }
  return m;
}

// ---------------------------------------------------------------- data from elsewhere

TMimeDataObject::TMimeDataObject(const QMimeData* Mime) : FMime(const_cast<QMimeData*>(Mime)) {}

// Computed once and cached. It also fills FFiles, which GetData's CF_HDROP case reads; GetData
// calls QueryGetData, which calls this first. add() ignores format 0 and formats already listed,
// so the first tymed given for a format is kept.
const std::vector<TFormatEtc>& TMimeDataObject::Formats() const {
  if (FFormats) return *FFormats;
  std::vector<TFormatEtc> list;
  auto add = [&](TClipFormat f, uint32_t tymed = TYMED_HGLOBAL) {
    if (f == 0) return;
    for (const TFormatEtc& e : list)
      if (e.cfFormat == f) return;
    TFormatEtc e;
    e.cfFormat = f;
    e.tymed = tymed;
    list.push_back(e);
  };
  if (FMime) {
    const QStringList offered = FMime->formats();
    bool text = false, urls = false, image = false;
    for (const QString& o : offered) {
      if (o.startsWith(kWindowsMimePrefix)) add(MimeToClipFormat(o));
      // Any text/plain type, even one with a charset parameter, offers all four text formats.
      text |= o == QLatin1String("text/plain") || o.startsWith(QLatin1String("text/plain;"));
      urls |= o == QLatin1String("text/uri-list");
      image |= o == QLatin1String("application/x-qt-image");
    }
    if (text) {
      add(CF_TEXT);
      add(CF_UNICODETEXT);
      add(CF_OEMTEXT);
      add(CF_LOCALE);
    }
    if (!FirstOffered(offered, kRtfTypes).isEmpty()) add(RegisterClipboardFormat(kRichText));
    if (urls) {
      FFiles.clear();
      // Only local files are kept; when no URL is local, no CF_HDROP is offered.
      for (const QUrl& u : FMime->urls())
        if (u.isLocalFile()) FFiles << u.toLocalFile();
      if (!FFiles.isEmpty()) add(CF_HDROP);
    }
    // A Qt image offers both a GDI bitmap and a DIB; without one, a DIB is offered only when a BMP
    // type is.
    if (image) {
      add(CF_BITMAP, TYMED_GDI);
      add(CF_DIB);
    } else if (!FirstOffered(offered, kBmpTypes).isEmpty()) {
      add(CF_DIB);
    }
    if (!FirstOffered(offered, kTiffTypes).isEmpty()) add(CF_TIFF);
    if (!FirstOffered(offered, kWaveTypes).isEmpty()) add(CF_WAVE);
    if (!FirstOffered(offered, kWmfTypes).isEmpty()) add(CF_METAFILEPICT, TYMED_MFPICT);
    if (!FirstOffered(offered, kEmfTypes).isEmpty()) add(CF_ENHMETAFILE, TYMED_ENHMF);
  }
  FFormats = std::move(list);
  return *FFormats;
}

// The aspect must be content, the format must be listed, and the requested media must overlap the
// listed one. For example, CF_BITMAP asked on TYMED_HGLOBAL gives DV_E_TYMED.
HRESULT TMimeDataObject::QueryGetData(const TFormatEtc& Format) {
  if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  for (const TFormatEtc& e : Formats())
    if (e.cfFormat == Format.cfFormat) return (e.tymed & Format.tymed) ? S_OK : DV_E_TYMED;
  return DV_E_FORMATETC;
}

// Each format is reported as already canonical: the same description, with no target device.
HRESULT TGetOnlyDataObject::GetCanonicalFormatEtc(const TFormatEtc& In, TFormatEtc& Out) {
  Out = In;
  Out.ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

// Only the get direction is supported; the enumerator works on its own copy of the cached list.
HRESULT TMimeDataObject::EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) {
  if (Direction != DATADIR_GET) return E_NOTIMPL;
  Enum = std::make_shared<TFormatEtcListEnum>(Formats());
  return S_OK;
}

namespace {
// The block of one of the four text formats the system makes of any text (CF_TEXT,
// CF_UNICODETEXT, CF_OEMTEXT, CF_LOCALE); the text is asked for only when the format needs it.
template <class TText>
QByteArray TextFormatBlock(TClipFormat Format, TText Text) {
  // Callers pass only the four text formats, so the default case is CF_LOCALE. That case returns
  // the 4-byte locale id and never calls Text, so no text is fetched or converted for it.
  switch (Format) {
    case CF_TEXT: return TextToAnsiBlock(Text());
    case CF_UNICODETEXT: return TextToUnicodeBlock(Text());
    case CF_OEMTEXT: return TextToOemBlock(Text());
    default: {
      QByteArray locale(4, '\0');
      PutLe32(locale, 0, CurrentLocaleId());
      return locale;
    }
  }
}
}  // namespace

// QueryGetData runs first, so only listed formats reach the switch, and the file list is filled by
// then. Each case builds one medium and copies it to Medium only on success.
HRESULT TMimeDataObject::GetData(const TFormatEtc& Format, TStgMedium& Medium) {
  const HRESULT query = QueryGetData(Format);
  if (query != S_OK) return query;
  if (!FMime) return E_FAIL;
  const QStringList offered = FMime->formats();
  TStgMedium m;
  m.tymed = TYMED_HGLOBAL;
  switch (Format.cfFormat) {
    case CF_TEXT:
    case CF_UNICODETEXT:
    case CF_OEMTEXT:
    case CF_LOCALE: m.hGlobal = TextFormatBlock(Format.cfFormat, [this] { return FMime->text(); }); break;
    case CF_HDROP: m.hGlobal = MakeDropFilesBlock(FFiles); break;
    case CF_BITMAP:
      m.tymed = TYMED_GDI;
      m.hBitmap = qvariant_cast<QImage>(FMime->imageData());
      if (m.hBitmap.isNull()) return E_FAIL;
      break;
    case CF_DIB: {
      QByteArray file;
      const QString bmp = FirstOffered(offered, kBmpTypes);
      if (!bmp.isEmpty()) file = FMime->data(bmp);
      // Falls back to the Qt image when the offered bytes are not a BMP file or no BMP type is
      // offered.
      if (!file.startsWith("BM") && FMime->hasImage()) file = BmpFileOf(qvariant_cast<QImage>(FMime->imageData()));
      if (!file.startsWith("BM") || file.size() < 14) return E_FAIL;
      // For example, a 1,000-byte BMP file gives a block of 986 bytes.
      m.hGlobal = file.mid(14);  // the block holds the bitmap without its file header
      break;
    }
    // These formats are listed only when a matching type is offered, so FirstOffered finds one
    // here.
    case CF_TIFF: m.hGlobal = FMime->data(FirstOffered(offered, kTiffTypes)); break;
    case CF_WAVE: m.hGlobal = FMime->data(FirstOffered(offered, kWaveTypes)); break;
    case CF_METAFILEPICT: {
      m.tymed = TYMED_MFPICT;
      m.hGlobal = FMime->data(FirstOffered(offered, kWmfTypes));
      // A metafile file may start with the 22-byte placeable header, which the clipboard's
      // metafile does not have.
      if (m.hGlobal.size() >= 22 && GetLe32(m.hGlobal, 0) == 0x9AC6CDD7u) m.hGlobal.remove(0, 22);
      break;
    }
    case CF_ENHMETAFILE:
      m.tymed = TYMED_ENHMF;
      m.hEnhMetaFile = FMime->data(FirstOffered(offered, kEmfTypes));
      break;
    // The rich-text name takes the first offered RTF type. Any other registered name must be
    // offered under its prefixed MIME type.
    default: {
      const QString name = GetClipboardFormatName(Format.cfFormat);
      if (name.compare(kRichText, Qt::CaseInsensitive) == 0) {
        m.hGlobal = FMime->data(FirstOffered(offered, kRtfTypes));
      } else {
        const QString mime = ClipFormatToMime(Format.cfFormat);
        if (mime.isEmpty() || !offered.contains(mime)) return DV_E_FORMATETC;
        m.hGlobal = FMime->data(mime);
      }
      break;
    }
  }
  Medium = m;
  return S_OK;
}

// Prefers UTF-8 plain text, then plain text, then QMimeData::text() encoded to UTF-8.
QByteArray TMimeDataObject::Utf8Text() const {
  if (!FMime) return QByteArray();
  QByteArray text;
  for (const QString& type : {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")})
    if (FMime->hasFormat(type) && !(text = FMime->data(type)).isEmpty()) break;
  if (text.isEmpty()) text = FMime->text().toUtf8();
  // A terminator that came along is not part of the text.
  while (text.endsWith('\0')) text.chop(1);
  return text;
}

// ---------------------------------------------------------------- plain text of our own

namespace {
// The four formats served, in the order the enumerator lists them.
const TClipFormat kTextFormats[] = {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT, CF_LOCALE};
}  // namespace

// Any of the four formats is served, provided the request allows TYMED_HGLOBAL.
HRESULT TTextDataObject::QueryGetData(const TFormatEtc& Format) {
  if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  for (TClipFormat f : kTextFormats)
    if (f == Format.cfFormat) return (Format.tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  return DV_E_FORMATETC;
}

HRESULT TTextDataObject::EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) {
  if (Direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<TFormatEtc> list;
  for (TClipFormat f : kTextFormats) {
    TFormatEtc e;
    e.cfFormat = f;
    list.push_back(e);
  }
  Enum = std::make_shared<TFormatEtcListEnum>(std::move(list));
  return S_OK;
}

HRESULT TTextDataObject::GetData(const TFormatEtc& Format, TStgMedium& Medium) {
  const HRESULT query = QueryGetData(Format);
  if (query != S_OK) return query;
  TStgMedium m;
  m.tymed = TYMED_HGLOBAL;
  // The stored UTF-8 is decoded only for the three formats that need text.
  m.hGlobal = TextFormatBlock(Format.cfFormat, [this] { return QString::fromUtf8(FUtf8); });
  Medium = m;
  return S_OK;
}

// Returns false, with Utf8 left empty, for a null object or one that offers neither UTF-16 nor
// ANSI text. Our own kinds answer directly. Other objects give UTF-16 when they offer it, read
// unit by unit up to the first zero unit or the end of the block, ignoring an odd last byte;
// otherwise ANSI text is used.
bool GetDataObjectText(IDataObject* Data, QByteArray& Utf8) {
  Utf8.clear();
  if (!Data) return false;
  TFormatEtc f;
  f.cfFormat = CF_UNICODETEXT;
  const bool unicode = Data->QueryGetData(f) == S_OK;
  f.cfFormat = CF_TEXT;
  const bool ansi = Data->QueryGetData(f) == S_OK;
  if (!unicode && !ansi) return false;
  // Our own kinds hand out their text directly: a large text is not copied three times.
  if (const auto* own = dynamic_cast<const TTextDataObject*>(Data)) {
    Utf8 = own->Utf8();
    return true;
  }
  if (const auto* mime = dynamic_cast<const TMimeDataObject*>(Data)) {
    Utf8 = mime->Utf8Text();
    return true;
  }
  TStgMedium m;
  f.cfFormat = unicode ? CF_UNICODETEXT : CF_TEXT;
  if (Data->GetData(f, m) != S_OK || m.tymed != TYMED_HGLOBAL) return false;
  if (unicode) {
    const qsizetype units = m.hGlobal.size() / 2;
    const auto* p = reinterpret_cast<const uchar*>(m.hGlobal.constData());
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
      const char16_t u = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
      if (u == 0) break;
      text += QChar(u);
    }
    Utf8 = text.toUtf8();
  } else {
    Utf8 = AnsiToUtf8(m.hGlobal.constData(), m.hGlobal.size());
  }
  return true;
}

// Data that wraps one of our objects returns that same object, so pasting our own copy gets back
// the original. Any other data is wrapped, and a null pointer gives null.
std::shared_ptr<IDataObject> DataObjectFromMime(const QMimeData* Mime) {
  if (!Mime) return nullptr;
  if (const auto* own = qobject_cast<const TDataObjectMime*>(Mime)) return own->DataObject();
  return std::make_shared<TMimeDataObject>(Mime);
}

// ---------------------------------------------------------------- the clipboard over QClipboard

namespace {

// Fails with E_FAIL when no GUI application runs. QClipboard takes ownership of the QMimeData
// handed to it. Each change made here drops the cache.
class TQtClipboardService : public QObject, public TClipboardService {
public:
  HRESULT SetClipboard(const std::shared_ptr<IDataObject>& Data) override {
    QClipboard* c = Board();
    if (!c) return E_FAIL;
    if (Data) c->setMimeData(new TDataObjectMime(Data));
    else c->clear();
    FCache.reset();
    return S_OK;
  }
  HRESULT GetClipboard(std::shared_ptr<IDataObject>& Data) override {
    QClipboard* c = Board();
    if (!c) return E_FAIL;
    // Asked on every idle pass: the answer is kept until the clipboard announces a change.
    if (!FCache) {
      FCache = DataObjectFromMime(c->mimeData());
      // With no clipboard data, an empty wrapper is cached instead, so callers always get an
      // object.
      if (!FCache) FCache = std::make_shared<TMimeDataObject>(nullptr);
    }
    Data = FCache;
    return S_OK;
  }
  // True only while the clipboard still holds our wrapper of exactly this object.
  bool IsCurrentClipboard(const IDataObject* Data) override {
    QClipboard* c = Board();
    if (!c || !Data) return false;
    const auto* own = qobject_cast<const TDataObjectMime*>(c->mimeData());
    return own && own->DataObject().get() == Data;
  }
  HRESULT FlushClipboard() override {
    QClipboard* c = Board();
    if (!c) return E_FAIL;
    // Replaces our wrapper with a rendered QMimeData of plain bytes, which no longer asks the data
    // object for anything.
    if (const auto* own = qobject_cast<const TDataObjectMime*>(c->mimeData())) c->setMimeData(own->Render());
    FCache.reset();
    return S_OK;
  }

private:
  // The dataChanged connection is made again whenever the clipboard object differs from the one
  // watched. QPointer turns null if that object is destroyed, so a new one is connected too.
  QClipboard* Board() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    QClipboard* c = QGuiApplication::clipboard();
    if (c != FWatched) {
      FWatched = c;
      connect(c, &QClipboard::dataChanged, this, [this] { FCache.reset(); });
    }
    return c;
  }
  QPointer<QClipboard> FWatched;
  std::shared_ptr<IDataObject> FCache;
};

// Set by SetClipboardService; while it is null, ClipboardService returns the Qt service.
TClipboardService* gClipboard = nullptr;

}  // namespace

TClipboardService& ClipboardService() {
  static TQtClipboardService* qtService = new TQtClipboardService;  // lives as long as the process
  return gClipboard ? *gClipboard : *qtService;
}

// Passing null goes back to the Qt service. The service passed is neither taken over nor deleted
// here.
void SetClipboardService(TClipboardService* Service) { gClipboard = Service; }

// ---------------------------------------------------------------- private folder

namespace {
// Both live until RemoveExchangeFolder runs at application shutdown.
QTemporaryDir* gExchangeFolder = nullptr;
int gExchangeLock = -1;
const QString kExchangePrefix = QStringLiteral("zqhexeditor-");
// The program that made the folder holds a lock on this file in it for as long as it runs.
const QString kInUseName = QStringLiteral(".in-use");
// A folder is at least this old before it counts as abandoned: its maker may be between
// making it and taking the lock.
constexpr int kAbandonedAfterSeconds = 60;

// Deleting the QTemporaryDir removes the folder, and closing the descriptor releases the lock.
void RemoveExchangeFolder() {
  delete gExchangeFolder;
  gExchangeFolder = nullptr;
  if (gExchangeLock >= 0) ::close(gExchangeLock);
  gExchangeLock = -1;
}
}  // namespace

// Looks at folders named with the prefix and six more characters. Symbolic links, folders of other
// users, our own folder and folders changed within the last 60 seconds are never touched. For
// example, an unlocked folder 30 seconds old stays.
void RemoveAbandonedExchangeFolders(const QString& Base) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QFileInfoList entries = QDir(Base).entryInfoList({kExchangePrefix + QStringLiteral("??????")},
                                                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& fi : entries) {
    // Only real folders of this user: never a link, never somebody else's.
    if (fi.isSymLink() || fi.ownerId() != ::geteuid()) continue;
    if (gExchangeFolder && fi.absoluteFilePath() == QFileInfo(gExchangeFolder->path()).absoluteFilePath()) continue;
    if (fi.lastModified().toUTC().secsTo(now) < kAbandonedAfterSeconds) continue;
    const QByteArray lockPath = QFile::encodeName(fi.absoluteFilePath() + u'/' + kInUseName);
    // Opened without waiting: a FIFO of that name would block the opening for ever. Anything
    // but the regular file the program makes is no sign of the folder's end: it stays.
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    const bool lockFile = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // No lock file, or one nobody holds: the program that made the folder has ended.
    const bool abandoned = fd < 0 ? errno == ENOENT : lockFile && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) QDir(fi.absoluteFilePath()).removeRecursively();
    if (fd >= 0) ::close(fd);
  }
}

// Made once per process and never retried: if creation fails, every call returns an empty string.
// The lock is taken before the sweep, and the sweep skips our own folder by its path.
QString PrivateExchangeFolder() {
  if (!gExchangeFolder) {
    // mkdtemp: a name nobody can predict, a folder only this user can enter.
    gExchangeFolder = new QTemporaryDir(QDir::tempPath() + u'/' + kExchangePrefix + QStringLiteral("XXXXXX"));
    if (gExchangeFolder->isValid()) {
      const QByteArray lockPath = QFile::encodeName(gExchangeFolder->filePath(kInUseName));
      gExchangeLock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      // The file was just made with O_EXCL, so no other process holds it and this lock does not
      // wait.
      if (gExchangeLock >= 0) ::flock(gExchangeLock, LOCK_EX);
    }
    // What a killed or crashed run left behind goes now.
    RemoveAbandonedExchangeFolders(QDir::tempPath());
    if (QCoreApplication::instance()) qAddPostRoutine(RemoveExchangeFolder);
  }
  return gExchangeFolder->isValid() ? gExchangeFolder->path() : QString();
}
