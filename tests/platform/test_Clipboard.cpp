// Formats on the desktop: names and MIME types, text synthesised from another program's
// text, our data objects as QMimeData, file-list blocks, the private exchange folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "platform/Clipboard.h"

#include <QDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Asks for one format through GetData, setting only cfFormat and leaving the rest of TFormatEtc at
// its defaults. A failure is reported, but the test goes on with whatever hGlobal holds.
QByteArray BlockOf(IDataObject& data, TClipFormat format) {
  TFormatEtc f;
  f.cfFormat = format;
  TStgMedium m;
  EXPECT_EQ(data.GetData(f, m), S_OK) << format;
  return m.hGlobal;
}

// Lists offered formats in enumerator order, one Next call per entry; when EnumFormatEtc fails the
// result is empty. The count written to n is not checked.
std::vector<TClipFormat> FormatsOf(IDataObject& data) {
  std::shared_ptr<IEnumFORMATETC> e;
  std::vector<TClipFormat> ids;
  if (data.EnumFormatEtc(DATADIR_GET, e) != S_OK) return ids;
  TFormatEtc f;
  uint32_t n = 0;
  while (e->Next(1, &f, &n) == S_OK) ids.push_back(f.cfFormat);
  return ids;
}

// A data object with fixed blocks, as the editor's object would offer them.
class TFixedData : public IDataObject {
public:
  // Format and bytes in offer order; GetData serves the first pair with a matching format, so a
  // later duplicate is never seen.
  std::vector<std::pair<TClipFormat, QByteArray>> Blocks;
  // The requested tymed is ignored; a hit always answers with an HGLOBAL medium.
  HRESULT GetData(const TFormatEtc& Format, TStgMedium& Medium) override {
    for (const auto& b : Blocks)
      if (b.first == Format.cfFormat) {
        Medium.tymed = TYMED_HGLOBAL;
        Medium.hGlobal = b.second;
        return S_OK;
      }
    return DV_E_FORMATETC;
  }
  HRESULT GetDataHere(const TFormatEtc&, TStgMedium&) override { return E_NOTIMPL; }
  // Answers S_OK for any format, even one not in Blocks, so only GetData tells whether a block is
  // there.
  HRESULT QueryGetData(const TFormatEtc&) override { return S_OK; }
  HRESULT GetCanonicalFormatEtc(const TFormatEtc&, TFormatEtc&) override { return E_NOTIMPL; }
  HRESULT SetData(const TFormatEtc&, TStgMedium&, bool) override { return E_NOTIMPL; }
  // The direction argument is ignored; each call builds a new enumerator over Blocks in order.
  HRESULT EnumFormatEtc(uint32_t, std::shared_ptr<IEnumFORMATETC>& Enum) override {
    std::vector<TFormatEtc> list;
    for (const auto& b : Blocks) {
      TFormatEtc f;
      f.cfFormat = b.first;
      list.push_back(f);
    }
    Enum = std::make_shared<TFormatEtcListEnum>(list);
    return S_OK;
  }
  HRESULT DAdvise() override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise() override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(std::shared_ptr<void>&) override { return OLE_E_ADVISENOTSUPPORTED; }
};

}  // namespace

// Registration ignores case, and the ids it gives are at least 0xC000. Built-in formats such as
// CF_TEXT have no registered name, and an empty name registers nothing and gives 0.
TEST(ClipFormats, RegisteredNamesAndTheirMimeTypes) {
  const TClipFormat a = RegisterClipboardFormat(QStringLiteral("Some Format"));
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(RegisterClipboardFormat(QStringLiteral("some format")), a);
  EXPECT_EQ(GetClipboardFormatName(a), QStringLiteral("Some Format"));
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT), QString());
  EXPECT_EQ(RegisterClipboardFormat(QString()), 0);

  // Each pair must map both ways. A registered format with no known MIME type gets
  // application/x-qt-windows-mime, with the format's name as value.
  const struct {
    TClipFormat Format;
    QString Mime;
  } cases[] = {
      {CF_TEXT, QStringLiteral("text/plain")},
      {CF_HDROP, QStringLiteral("text/uri-list")},
      {RegisterClipboardFormat(QStringLiteral("Rich Text Format")), QStringLiteral("text/rtf")},
      {a, QStringLiteral("application/x-qt-windows-mime;value=\"Some Format\"")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClipFormatToMime(c.Format), c.Mime);
    EXPECT_EQ(MimeToClipFormat(c.Mime), c.Format);
  }
  // application/rtf is accepted only on the way in; the way out gives text/rtf. Types without a
  // format give 0, and formats without a type give an empty string.
  EXPECT_EQ(MimeToClipFormat(QStringLiteral("application/rtf")), cases[2].Format);
  EXPECT_EQ(MimeToClipFormat(QStringLiteral("image/png")), 0);
  EXPECT_EQ(ClipFormatToMime(CF_BITMAP), QString());
}

TEST(ClipFormats, ForeignTextIsOfferedInTheFourTextFormats) {
  QMimeData mime;
  mime.setText(QStringLiteral("Grüße €→"));
  TMimeDataObject data(&mime);
  EXPECT_EQ(FormatsOf(data), (std::vector<TClipFormat>{CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT, CF_LOCALE}));
  // The eight characters give nine-byte ANSI and OEM blocks, the ninth byte being the terminating
  // zero; a character the target set lacks becomes '?'.
  EXPECT_EQ(BlockOf(data, CF_TEXT), QByteArray("Gr\xFC\xDF" "e \x80?\0", 9));
  EXPECT_EQ(BlockOf(data, CF_OEMTEXT), QByteArray("Gr\x81\xE1" "e ??\0", 9));
  QByteArray unicode;
  // Builds the expected UTF-16 block by hand, low byte first. The range-for over the literal
  // includes its terminating zero, which the block must hold too.
  for (char16_t c : u"Grüße €→") {
    unicode.append(static_cast<char>(c & 0xFF));
    unicode.append(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(BlockOf(data, CF_UNICODETEXT), unicode);  // with its terminating zero character
  // Only the four-byte length of CF_LOCALE is checked, not its value.
  EXPECT_EQ(BlockOf(data, CF_LOCALE).size(), 4);

  TFormatEtc f;
  f.cfFormat = CF_BITMAP;
  // A format that is not offered is refused with DV_E_FORMATETC, while an offered format asked for
  // in an unsupported medium gives DV_E_TYMED.
  EXPECT_EQ(data.QueryGetData(f), DV_E_FORMATETC);
  f.cfFormat = CF_TEXT;
  f.tymed = TYMED_GDI;
  EXPECT_EQ(data.QueryGetData(f), DV_E_TYMED);
}

TEST(ClipFormats, OtherOffersMapToTheirFormats) {
  QMimeData mime;
  mime.setData(QStringLiteral("text/rtf"), "{\\rtf1 x}");
  mime.setData(QStringLiteral("image/tiff"), "II*\0");
  mime.setData(QStringLiteral("audio/x-wav"), "RIFFxxxxWAVE");
  // The image/x-wmf data has 22 bytes (4 + 18) before "META"; CF_METAFILEPICT must return only the
  // bytes after them.
  mime.setData(QStringLiteral("image/x-wmf"), QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(18, 'p') + "META");
  mime.setData(QStringLiteral("image/x-emf"), "EMF!");
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.bin")), QUrl(QStringLiteral("https://example.org/"))});
  TMimeDataObject data(&mime);
  const std::vector<TClipFormat> ids = FormatsOf(data);
  for (TClipFormat f : {CF_TIFF, CF_WAVE, CF_METAFILEPICT, CF_ENHMETAFILE, CF_HDROP})
    EXPECT_NE(std::find(ids.begin(), ids.end(), f), ids.end()) << f;
  EXPECT_EQ(BlockOf(data, RegisterClipboardFormat(QStringLiteral("Rich Text Format"))), QByteArray("{\\rtf1 x}"));
  EXPECT_EQ(BlockOf(data, CF_WAVE), QByteArray("RIFFxxxxWAVE"));
  // The https URL is not a local file and is left out of the file list; the space in the local
  // name comes back as it was.
  EXPECT_EQ(DragQueryFiles(BlockOf(data, CF_HDROP)), QStringList{QStringLiteral("/tmp/a b.bin")});

  // Metafiles are asked for with their own tymed, and the enhanced metafile arrives in
  // hEnhMetaFile rather than hGlobal.
  TFormatEtc f;
  f.cfFormat = CF_METAFILEPICT;
  f.tymed = TYMED_MFPICT;
  TStgMedium m;
  ASSERT_EQ(data.GetData(f, m), S_OK);
  EXPECT_EQ(m.hGlobal, QByteArray("META"));  // without the placeable header
  f.cfFormat = CF_ENHMETAFILE;
  f.tymed = TYMED_ENHMF;
  ASSERT_EQ(data.GetData(f, m), S_OK);
  EXPECT_EQ(m.hEnhMetaFile, QByteArray("EMF!"));
}

TEST(ClipFormats, OurObjectAsSeenByOtherPrograms) {
  const TClipFormat priv = RegisterClipboardFormat(QStringLiteral("Private Test Format"));
  auto data = std::make_shared<TFixedData>();
  // The CF_TEXT block is built with an explicit length of 12, so bytes after the zero byte are
  // part of the block that text() must stop at.
  data->Blocks = {{priv, "raw\0bytes"}, {CF_TEXT, QByteArray("Gr\xFC\xDF" "e \x80\0tail", 12)}};
  TDataObjectMime mime(data);
  // Formats keep the object's offer order, with CF_TEXT presented as text/plain.
  EXPECT_EQ(mime.formats(), QStringList({ClipFormatToMime(priv), QStringLiteral("text/plain")}));
  EXPECT_EQ(mime.text(), QStringLiteral("Grüße €"));  // up to the zero byte, from the ANSI set
  EXPECT_EQ(mime.data(QStringLiteral("text/plain")), QStringLiteral("Grüße €").toUtf8());
  EXPECT_EQ(mime.data(ClipFormatToMime(priv)), QByteArray("raw\0bytes"));
  EXPECT_FALSE(mime.hasUrls());  // no virtual file offered
  // DataObjectFromMime returns the very shared object that was wrapped, not a new one.
  EXPECT_EQ(DataObjectFromMime(&mime), data);

  // Render gives a separate QMimeData that the caller owns, with the same formats and text as the
  // wrapper.
  std::unique_ptr<QMimeData> rendered(mime.Render());
  EXPECT_EQ(rendered->formats(), mime.formats());
  EXPECT_EQ(rendered->text(), QStringLiteral("Grüße €"));
}

TEST(ClipFormats, AsciiAndAnsiTextToUtf8) {
  const struct {
    QByteArray Ansi;
    QString Text;
  } cases[] = {
      {"plain ascii text", QStringLiteral("plain ascii text")},
      {QByteArray("stop\0here", 9), QStringLiteral("stop")},
      {"\x80\x9F\xFF\xA0", QStringLiteral("€Ÿÿ\u00A0")},
      {"long enough ascii prefix \xE4", QStringLiteral("long enough ascii prefix ä")},
      {"", QString()},
  };
  // Conversion ends at the first zero byte within the given length. Bytes from 0x80 up go through
  // the ANSI set, even after a long ASCII prefix, and empty input gives empty output.
  for (const auto& c : cases) EXPECT_EQ(AnsiToUtf8(c.Ansi.constData(), c.Ansi.size()), c.Text.toUtf8());
}

TEST(ClipFormats, FileListBlocks) {
  const QStringList files{QStringLiteral("/tmp/ä.bin"), QStringLiteral("/x")};
  const QByteArray block = MakeDropFilesBlock(files);
  // The block starts with its header size, 20, as a little-endian 32-bit value, followed by the
  // names.
  EXPECT_EQ(block.left(4), QByteArray("\x14\x00\x00\x00", 4));
  EXPECT_EQ(DragQueryFiles(block), files);
  // Removing the last six bytes cuts into the second name, which is then dropped. A ten-byte block
  // is too short for a header and gives no names.
  EXPECT_EQ(DragQueryFiles(block.left(block.size() - 6)), QStringList{files.first()});  // cut: whole names only
  EXPECT_EQ(DragQueryFiles(QByteArray(10, '\0')), QStringList());
  // A block built by hand with a 20-byte header and zero-separated ANSI names ending in a double
  // zero decodes through the ANSI set.
  QByteArray ansi(20, '\0');
  ansi[0] = 20;
  ansi.append(QByteArray("C:\\a\xE4\0b\0\0", 9));
  EXPECT_EQ(DragQueryFiles(ansi), QStringList({QStringLiteral("C:\\aä"), QStringLiteral("b")}));
}

TEST(ClipFormats, VirtualFileBecomesARealFileForADrag) {
  auto data = std::make_shared<TFixedData>();
  // A one-entry descriptor with the name written at byte 76, and a FileContents block of three
  // bytes.
  QByteArray descriptor(336, '\0');
  descriptor[0] = 1;
  descriptor.replace(76, 18, QByteArray("Dump von image.bin"));
  data->Blocks = {{RegisterClipboardFormat(QStringLiteral("FileGroupDescriptor")), descriptor},
                  {RegisterClipboardFormat(QStringLiteral("FileContents")), QByteArray("\0\1\2", 3)}};
  // Passing true is what lets urls() turn the virtual file into a real one; plain at the end shows
  // the same object without it.
  TDataObjectMime mime(data, true);
  ASSERT_TRUE(mime.hasUrls());
  const QList<QUrl> urls = mime.urls();
  ASSERT_EQ(urls.size(), 1);
  const QString path = urls.first().toLocalFile();
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Dump von image.bin"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("\0\1\2", 3));
  EXPECT_TRUE(path.startsWith(PrivateExchangeFolder() + u'/'));
  // A second urls() returns the same path, so the file is written only on the first request.
  EXPECT_EQ(mime.urls(), urls);  // written once

  const QFileInfo folder(PrivateExchangeFolder());
  // The exchange folder must give group and others no access at all.
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                                    QFile::ExeGroup | QFile::ExeOther),
            QFile::Permissions());
  // The folder name must not be the unreplaced mkdtemp-style template.
  EXPECT_NE(folder.fileName(), QStringLiteral("zqhexeditor-XXXXXX"));
  // Without the offer the same object names no file.
  TDataObjectMime plain(data);
  EXPECT_FALSE(plain.hasUrls());
}

// Exchange folders of programs that ended without removing them go; folders in use, fresh
// ones, links and other things of the same name stay.
TEST(ClipFormats, AbandonedExchangeFoldersAreRemoved) {
  TempDir base;
  // Sets both access and modification time back by the given number of seconds.
  const auto age = [](const QString& path, int seconds) {
    const struct timeval t[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), t), 0);
  };
  const auto folder = [&](const char* name, bool lockFile, int seconds) {
    const QString path = base.Path(QString::fromLatin1(name));
    EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/drag-abcdef")));
    QFile dump(path + QStringLiteral("/drag-abcdef/Dump von a.bin"));
    EXPECT_TRUE(dump.open(QIODevice::WriteOnly));
    if (lockFile) QFile(path + QStringLiteral("/.in-use")).open(QIODevice::WriteOnly);
    // Ageing comes last, because creating the subfolder and the lock file refreshes the folder's
    // modification time.
    age(path, seconds);
    return path;
  };
  // Expected outcomes: the hour-old folder with an unheld lock is removed, and so is the one
  // without any lock file even at two minutes. The held lock, the five-second age, the
  // four-character suffix, the symlink and the plain file under a matching name all stay.
  const QString abandoned = folder("zqhexeditor-aaaaaa", true, 3600);
  const QString withoutLock = folder("zqhexeditor-bbbbbb", false, 120);
  const QString inUse = folder("zqhexeditor-cccccc", true, 3600);
  const QString fresh = folder("zqhexeditor-dddddd", true, 5);
  const QString otherName = folder("zqhexeditor-eeee", true, 3600);
  const QString target = folder("elsewhere", true, 3600);
  ASSERT_TRUE(QFile::link(target, base.Path(QStringLiteral("zqhexeditor-ffffff"))));
  base.Write(QStringLiteral("zqhexeditor-gggggg"), "a file");
  // A shared flock marks inUse as held during the clean-up; the descriptor is closed only after
  // it.
  const int held = ::open(QFile::encodeName(inUse + QStringLiteral("/.in-use")).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);

  RemoveAbandonedExchangeFolders(base.Path(QString()));
  ::close(held);
  EXPECT_FALSE(QFileInfo::exists(abandoned));
  EXPECT_FALSE(QFileInfo::exists(withoutLock));
  for (const QString& stays : {inUse, fresh, otherName, target})
    EXPECT_TRUE(QFileInfo::exists(stays + QStringLiteral("/drag-abcdef/Dump von a.bin"))) << stays.toStdString();
  EXPECT_TRUE(QFileInfo(base.Path(QStringLiteral("zqhexeditor-ffffff"))).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(base.Path(QStringLiteral("zqhexeditor-gggggg"))));

  // The folder of a running program is in use by its lock, however old it is.
  const QString own = PrivateExchangeFolder();
  ASSERT_FALSE(own.isEmpty());
  age(own, 3600);
  // The clean-up runs on the parent of the real folder; the lock file still existing shows that
  // the folder was kept.
  RemoveAbandonedExchangeFolders(QFileInfo(own).absolutePath());
  EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/.in-use")));
}

// A FIFO named like the lock file is no lock the program made: the clean-up neither waits on
// it (a watchdog ends such a wait) nor takes the folder for abandoned.
TEST(ClipFormats, AFifoInPlaceOfTheLockFileNeitherBlocksNorCounts) {
  TempDir base;
  const QString folder = base.Path(QStringLiteral("zqhexeditor-hhhhhh"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString fifo = folder + QStringLiteral("/.in-use");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct timeval t[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(folder).constData(), t), 0);
  // Ten seconds bound any blocking open of the FIFO, and Expired() reports whether the watchdog
  // had to end one.
  TFifoWatchdog watchdog({fifo}, std::chrono::seconds(10));
  RemoveAbandonedExchangeFolders(base.Path(QString()));
  EXPECT_FALSE(watchdog.Expired()) << "the clean-up waited on the FIFO";
  // The FIFO is still there, so the hour-old folder was kept.
  EXPECT_TRUE(QFileInfo::exists(fifo));
}

TEST(ClipFormats, OleErrorsCarryTheirCode) {
  // The message holds the code as eight hex digits. OleCheck throws for failure codes and lets
  // S_FALSE pass.
  EXPECT_EQ(EOleSysError(E_FAIL).Message(), QStringLiteral("OLE-Fehler 80004005"));
  EXPECT_THROW(OleCheck(DV_E_FORMATETC), EOleSysError);
  EXPECT_NO_THROW(OleCheck(S_FALSE));
}
