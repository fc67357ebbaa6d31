// Text that users type as numbers, hex digits and formats: the radix forms, hex text, the
// offset-format language, the search dialog's text-or-hex decision and the go-to entry.
#include "FuzzSupport.h"
#include "app/untFindDialog.h"
#include "app/untGoto.h"
#include "hexeditor/VXHConvert.h"
#include "hexeditor/VXHOffsetFormat.h"
#include "platform/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 4) return 0;
  const uint8_t knob = Data[0], rowKnob = Data[1], colKnob = Data[2], unitKnob = Data[3];
  const QByteArray rest(reinterpret_cast<const char*>(Data + 4), static_cast<qsizetype>(Size - 4));
  // The same bytes as typed text in two readings.
  for (const QString& text : {QString::fromUtf8(rest), QString::fromLatin1(rest)}) {
    try {
      ParseRadixNumber(text);
    } catch (const Exception&) {
    }
    try {
      RadixToInt(text, 2 + knob % 15);
    } catch (const Exception&) {
    }
    try {
      const TGotoTarget t = ParseGotoText(text);
      if (t.Origin < 0 || t.Origin > 2) FuzzFinding("go-to origin out of range");
    } catch (const Exception&) {
    }
    // Text that is hex digits converts to half as many bytes at most.
    if (IsHexString(text) && ConvertHexToBin(text, knob & 1).size() > text.size() / 2)
      FuzzFinding("hex text gave too many bytes");

    TVXHOffsetFormatContext context;
    context.BytesPerRow = 1 + rowKnob;
    context.BytesPerColumn = 1 + colKnob % context.BytesPerRow;
    context.EffectiveRulerUnit = 1 << (unitKnob % 4);
    TVXHOffsetFormat format;
    try {
      ParseOffsetFormat(text, context, format);
      for (uint32_t offset : {0u, 1u, 255u, 0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        FormatOffset(format, offset, knob & 2);
    } catch (const Exception&) {
    }
  }

  // Raw bytes through the character form of the hex conversion, and back.
  int count = 0;
  QByteArray bin(rest.size() / 2 + 1, '\0');
  ConvertHexToBin(rest.constData(), reinterpret_cast<uint8_t*>(bin.data()), static_cast<int>(rest.size()), knob & 1,
                  count);
  if (count < 0 || count > rest.size() / 2) FuzzFinding("hex conversion count out of range");
  const QByteArray bytes = rest.left(64);
  if (ConvertHexToBin(ConvertBinToHex(bytes, knob & 1), knob & 1) != bytes) FuzzFinding("hex round trip");

  // Every number written in a radix reads back as itself.
  uint32_t v = 0;
  for (int i = 0; i < 4 && i < rest.size(); ++i) v = v << 8 | static_cast<uint8_t>(rest[i]);
  const int radix = 2 + knob % 15;
  if (RadixToInt(IntToRadix(v, radix, unitKnob % 40), radix) != static_cast<int32_t>(v)) FuzzFinding("radix round trip");
  return 0;
}
