// The data object that a copy puts on the clipboard and a drag hands to its target: a
// snapshot of the selected bytes, offered in four formats rendered on request.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Classes.h"
#include "platform/Clipboard.h"

// "Dump von %s.bin" with the document's name without folder and extension, at most 255 characters.
QString MakeDumpName(const QString& FileName);

class TVXHDataObject : public IDataObject {
public:
  // With a stream and Count > 0 the object holds a copy of Count bytes from Start on;
  // otherwise it holds no data.
  TVXHDataObject(TStream* Stream, int Start, int Count, const QString& FileName, bool AsHexText, bool SwapNibbles);

  HRESULT GetData(const TFormatEtc& Format, TStgMedium& Medium) override;
  HRESULT GetDataHere(const TFormatEtc& Format, TStgMedium& Medium) override;
  HRESULT QueryGetData(const TFormatEtc& Format) override;
  HRESULT GetCanonicalFormatEtc(const TFormatEtc& In, TFormatEtc& Out) override;
  HRESULT SetData(const TFormatEtc& Format, TStgMedium& Medium, bool Release) override;
  HRESULT EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) override;
  HRESULT DAdvise() override;
  HRESULT DUnadvise() override;
  HRESULT EnumDAdvise(std::shared_ptr<void>& Enum) override;

  int Size() const { return FSize; }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(FBlock.constData()) + 12; }
  const QString& DumpName() const { return FDumpName; }
  bool AsHexText() const { return FAsHexText; }
  bool SwapNibbles() const { return FSwapNibbles; }
  bool EffectReported() const { return FEffectReported; }
  uint32_t ReportedEffect() const { return FReportedEffect; }
  // A control of this program that took the bytes of a drop says how many of them it took
  // (the first ones); -1 while none has said, as for any other target.
  int TakenCount() const { return FTakenCount; }
  void ReportTaken(int Count) { FTakenCount = Count; }

  // The blocks as a reader receives them.
  QByteArray PrivateBlock() const;
  QByteArray TextBlock() const;
  QByteArray DescriptorBlock() const;
  QByteArray ContentsBlock() const;

private:
  QByteArray FBlock;  // the private block: "VXTH", version, N, then the N bytes
  int FSize = 0;
  QString FDumpName;
  bool FAsHexText;
  bool FSwapNibbles;
  bool FEffectReported = false;
  uint32_t FReportedEffect = DROPEFFECT_NONE;
  int FTakenCount = -1;
};

// Enumerates the four formats of TVXHDataObject.
class TVXHEnumFormatETC : public IEnumFORMATETC {
public:
  HRESULT Next(uint32_t Count, TFormatEtc* Items, uint32_t* Fetched) override;
  HRESULT Skip(uint32_t Count) override;
  HRESULT Reset() override;
  HRESULT Clone(std::shared_ptr<IEnumFORMATETC>& Enum) override;
  static TFormatEtc Description(int Index);

private:
  int FIndex = 0;
};
