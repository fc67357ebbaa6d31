// Clipboard formats, data objects and drag and drop, in the shape the editor's clipboard
// code expects (numbered formats, data objects that list formats and hand out blocks,
// drop targets and sources with effect codes), carried onto QClipboard, QMimeData and QDrag.
//
// Formats travel on the desktop as MIME types: text as text/plain (UTF-8), file lists as
// text/uri-list, pictures and sound as their image and audio types, and every registered
// format without a desktop counterpart under one fixed name derived from its registered
// string, so that two running copies of the program exchange it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/SysUtils.h"

class QWidget;

// ---------------------------------------------------------------- formats

using TClipFormat = uint16_t;

enum : TClipFormat {
  CF_TEXT = 1, CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_SYLK = 4, CF_DIF = 5, CF_TIFF = 6, CF_OEMTEXT = 7,
  CF_DIB = 8, CF_PALETTE = 9, CF_PENDATA = 10, CF_RIFF = 11, CF_WAVE = 12, CF_UNICODETEXT = 13,
  CF_ENHMETAFILE = 14, CF_HDROP = 15, CF_LOCALE = 16
};

// Registered formats get ids from 0xC000 on; the same name gives the same id for the run.
// An empty name gives 0.
TClipFormat RegisterClipboardFormat(const QString& Name);
// The registered name of an id (empty for the standard formats and unknown ids).
QString GetClipboardFormatName(TClipFormat Format);

// The MIME type a format travels under, and back (0 when the type means no format).
QString ClipFormatToMime(TClipFormat Format);
TClipFormat MimeToClipFormat(const QString& Mime);

// ---------------------------------------------------------------- result codes

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
constexpr HRESULT DV_E_LINDEX = static_cast<HRESULT>(0x80040068);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);
constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

// A failed platform call: "OLE-Fehler" with the code in eight hex digits.
class EOleSysError : public Exception {
public:
  explicit EOleSysError(HRESULT code);
  HRESULT ErrorCode;
};
// Raises EOleSysError for a failure code.
void OleCheck(HRESULT hr);

// ---------------------------------------------------------------- data objects

enum : uint32_t { DVASPECT_CONTENT = 1 };
enum : uint32_t { TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_GDI = 16, TYMED_MFPICT = 32, TYMED_ENHMF = 64 };
enum : uint32_t { DATADIR_GET = 1, DATADIR_SET = 2 };

// Effects of a drop, and the key-state bits handed to drop targets and sources.
enum : uint32_t { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };
enum : uint32_t { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16, MK_ALT = 32 };

// Describes one format of a data object.
struct TFormatEtc {
  TClipFormat cfFormat = 0;
  const void* ptd = nullptr;  // target device: never used here
  uint32_t dwAspect = DVASPECT_CONTENT;
  int32_t lindex = -1;
  uint32_t tymed = TYMED_HGLOBAL;
  bool operator==(const TFormatEtc&) const = default;
};

// The contents of one format. A global-memory block is a byte array of the block's full
// size; pictures that travel as handles have their own members.
struct TStgMedium {
  uint32_t tymed = TYMED_NULL;
  QByteArray hGlobal;       // TYMED_HGLOBAL, and the metafile's bits for TYMED_MFPICT
  QImage hBitmap;           // TYMED_GDI
  QByteArray hEnhMetaFile;  // TYMED_ENHMF: the file image
};
void ReleaseStgMedium(TStgMedium& Medium);
// A global-memory block of Size bytes, not yet filled. Large blocks are backed by huge
// pages where the system has them, so that filling them costs few page faults.
QByteArray GlobalAllocBlock(qsizetype Size);

class IEnumFORMATETC {
public:
  virtual ~IEnumFORMATETC() = default;
  // Items needs room for Count entries; Fetched may be null.
  virtual HRESULT Next(uint32_t Count, TFormatEtc* Items, uint32_t* Fetched) = 0;
  virtual HRESULT Skip(uint32_t Count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(std::shared_ptr<IEnumFORMATETC>& Enum) = 0;
};

class IDataObject {
public:
  virtual ~IDataObject() = default;
  virtual HRESULT GetData(const TFormatEtc& Format, TStgMedium& Medium) = 0;
  virtual HRESULT GetDataHere(const TFormatEtc& Format, TStgMedium& Medium) = 0;
  virtual HRESULT QueryGetData(const TFormatEtc& Format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const TFormatEtc& In, TFormatEtc& Out) = 0;
  virtual HRESULT SetData(const TFormatEtc& Format, TStgMedium& Medium, bool Release) = 0;
  virtual HRESULT EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) = 0;
  virtual HRESULT DAdvise() = 0;
  virtual HRESULT DUnadvise() = 0;
  virtual HRESULT EnumDAdvise(std::shared_ptr<void>& Enum) = 0;
};

// An enumerator over a fixed list, for data objects that hold their formats in a vector.
class TFormatEtcListEnum : public IEnumFORMATETC {
public:
  explicit TFormatEtcListEnum(std::vector<TFormatEtc> Items) : FItems(std::move(Items)) {}
  HRESULT Next(uint32_t Count, TFormatEtc* Items, uint32_t* Fetched) override;
  HRESULT Skip(uint32_t Count) override;
  HRESULT Reset() override;
  HRESULT Clone(std::shared_ptr<IEnumFORMATETC>& Enum) override;
private:
  std::vector<TFormatEtc> FItems;
  size_t FIndex = 0;
};

// A QMimeData that another program (or a drop target of this one) reads: it lists the
// MIME types of the object's formats and renders a type only when asked for it. Text is
// offered as UTF-8 from CF_TEXT. With OfferFiles, an object that carries a virtual file
// ("FileGroupDescriptor" and "FileContents") also offers text/uri-list naming a real file,
// written on the first request into a private folder of this program.
class TDataObjectMime : public QMimeData {
  Q_OBJECT
public:
  explicit TDataObjectMime(std::shared_ptr<IDataObject> Data, bool OfferFiles = false);
  const std::shared_ptr<IDataObject>& DataObject() const { return FData; }
  QStringList formats() const override;
  bool hasFormat(const QString& MimeType) const override;
  // Every type rendered once, without the file offer: what stays when the object goes.
  QMimeData* Render() const;

protected:
  QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

private:
  QByteArray RenderFormat(TClipFormat Format) const;
  QByteArray ExportedFileList() const;
  std::shared_ptr<IDataObject> FData;
  bool FOfferFiles;
  mutable std::optional<QStringList> FFormats;
  mutable QString FExportedFile;
};

// A data object that is only read from: no data set into it, no other medium, no advise
// sinks, every format its own canonical one.
class TGetOnlyDataObject : public IDataObject {
public:
  HRESULT GetDataHere(const TFormatEtc&, TStgMedium&) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(const TFormatEtc& In, TFormatEtc& Out) override;
  HRESULT SetData(const TFormatEtc&, TStgMedium&, bool) override { return E_NOTIMPL; }
  HRESULT DAdvise() override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise() override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(std::shared_ptr<void>& Enum) override {
    Enum.reset();
    return OLE_E_ADVISENOTSUPPORTED;
  }
};

// The data object of a QMimeData from elsewhere. Text offered as text/plain is listed as
// CF_TEXT (ANSI), CF_UNICODETEXT (UTF-16), CF_OEMTEXT (OEM) and CF_LOCALE, as the system
// the formats come from synthesises them; local files in text/uri-list as CF_HDROP.
// Reads happen on request; the list of formats is worked out once.
class TMimeDataObject : public TGetOnlyDataObject {
public:
  explicit TMimeDataObject(const QMimeData* Mime);
  HRESULT GetData(const TFormatEtc& Format, TStgMedium& Medium) override;
  HRESULT QueryGetData(const TFormatEtc& Format) override;
  HRESULT EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) override;
  const std::vector<TFormatEtc>& Formats() const;
  // The offered text in UTF-8, as the desktop hands it over where it can: a large text is
  // not converted to 16 bits and back.
  QByteArray Utf8Text() const;

private:
  QPointer<QMimeData> FMime;
  mutable std::optional<std::vector<TFormatEtc>> FFormats;
  mutable QStringList FFiles;
};

// Plain text put on the clipboard, offered as the system offers text: CF_TEXT,
// CF_UNICODETEXT, CF_OEMTEXT and CF_LOCALE. Kept as UTF-8, which goes to the desktop as it is.
class TTextDataObject : public TGetOnlyDataObject {
public:
  explicit TTextDataObject(QByteArray Utf8) : FUtf8(std::move(Utf8)) {}
  const QByteArray& Utf8() const { return FUtf8; }
  HRESULT GetData(const TFormatEtc& Format, TStgMedium& Medium) override;
  HRESULT QueryGetData(const TFormatEtc& Format) override;
  HRESULT EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) override;

private:
  QByteArray FUtf8;
};

// The text a data object holds, in UTF-8: its Unicode text, else its ANSI text. False when it
// has none.
bool GetDataObjectText(IDataObject* Data, QByteArray& Utf8);

// The data object behind a QMimeData: our own object when the data comes from this
// program, else a TMimeDataObject over it. Null for null.
std::shared_ptr<IDataObject> DataObjectFromMime(const QMimeData* Mime);

// CF_TEXT and back: the bytes up to the first zero (all when there is none) from the
// ANSI set to UTF-8, and text to ANSI bytes with "?" for a character without an ANSI code.
QByteArray AnsiToUtf8(const char* Text, qsizetype Count);
// The locale id that the system would put beside text copied now (CF_LOCALE).
uint32_t CurrentLocaleId();

// A file list (CF_HDROP): a 20-byte header, then the names as UTF-16 strings, each ended
// by a zero character, and one more zero character at the end.
QByteArray MakeDropFilesBlock(const QStringList& Files);
// The names of a file-list block; a block that ends early gives the names it holds whole.
QStringList DragQueryFiles(const QByteArray& Block);

// ---------------------------------------------------------------- the clipboard

// The system clipboard as a place that holds one data object. Tests may install their own.
class TClipboardService {
public:
  virtual ~TClipboardService() = default;
  // Puts the object on the clipboard; null empties it.
  virtual HRESULT SetClipboard(const std::shared_ptr<IDataObject>& Data) = 0;
  // The current contents; an empty clipboard gives an object without formats.
  virtual HRESULT GetClipboard(std::shared_ptr<IDataObject>& Data) = 0;
  virtual bool IsCurrentClipboard(const IDataObject* Data) = 0;
  // Renders every format of the current object into the clipboard's own storage, so the
  // data stays when the object goes.
  virtual HRESULT FlushClipboard() = 0;
};
TClipboardService& ClipboardService();
// Installs a service (not owned); nullptr restores the one over QClipboard.
void SetClipboardService(TClipboardService* Service);

inline HRESULT OleSetClipboard(const std::shared_ptr<IDataObject>& Data) {
  return ClipboardService().SetClipboard(Data);
}
inline HRESULT OleGetClipboard(std::shared_ptr<IDataObject>& Data) { return ClipboardService().GetClipboard(Data); }
inline HRESULT OleIsCurrentClipboard(const IDataObject* Data) {
  return ClipboardService().IsCurrentClipboard(Data) ? S_OK : S_FALSE;
}
inline HRESULT OleFlushClipboard() { return ClipboardService().FlushClipboard(); }

// ---------------------------------------------------------------- drag and drop

class IDropSource {
public:
  virtual ~IDropSource() = default;
  virtual HRESULT QueryContinueDrag(bool EscapePressed, uint32_t KeyState) = 0;
  virtual HRESULT GiveFeedback(uint32_t Effect) = 0;
};

// Points are in global (screen) coordinates.
class IDropTarget {
public:
  virtual ~IDropTarget() = default;
  virtual HRESULT DragEnter(const std::shared_ptr<IDataObject>& Data, uint32_t KeyState, QPoint Pt,
                            uint32_t& Effect) = 0;
  virtual HRESULT DragOver(uint32_t KeyState, QPoint Pt, uint32_t& Effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(const std::shared_ptr<IDataObject>& Data, uint32_t KeyState, QPoint Pt,
                       uint32_t& Effect) = 0;
};

// Makes Target receive the drags over Window (its drag and drop events become the four
// calls; while a drag rests over the window, DragOver is repeated so that the target can
// scroll). Target must outlive the registration.
HRESULT RegisterDragDrop(QWidget* Window, IDropTarget* Target);
HRESULT RevokeDragDrop(QWidget* Window);

// Key-state bits of Qt's modifiers and buttons, and effects to Qt's actions and back.
uint32_t KeyStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
Qt::DropActions EffectToDropActions(uint32_t Effect);
uint32_t DropActionsToEffect(Qt::DropActions Actions);

// The modal drag loop. Tests install one that drops without a pointer.
class TDragService {
public:
  virtual ~TDragService() = default;
  // Returns DRAGDROP_S_DROP, DRAGDROP_S_CANCEL or an error, and the last effect.
  virtual HRESULT DoDragDrop(const std::shared_ptr<IDataObject>& Data, IDropSource& Source, uint32_t OkEffects,
                             uint32_t& Effect, QWidget* DragSource) = 0;
};
TDragService& DragService();
void SetDragService(TDragService* Service);

inline HRESULT DoDragDrop(const std::shared_ptr<IDataObject>& Data, IDropSource& Source, uint32_t OkEffects,
                          uint32_t& Effect, QWidget* DragSource) {
  return DragService().DoDragDrop(Data, Source, OkEffects, Effect, DragSource);
}

// The folder (readable by this user alone, removed when the program ends) that holds the
// files handed to other programs by drag and drop. Created on first use.
QString PrivateExchangeFolder();
// Removes the exchange folders in Base that a program killed or crashed before it could
// remove its own left behind (done when this program makes its folder).
void RemoveAbandonedExchangeFolders(const QString& Base);
