// Pasted text read as hex text and as Base64 ("Einfügen als"), and every text form of
// "Kopieren als" read back: no crash, no read past the text, refusals that name a character
// of the text, and the same bytes again from each readable form.
#include "FuzzSupport.h"
#include "hexeditor/VXHTextForms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  const uint8_t knob = Data[0], rowKnob = Data[1], startKnob = Data[2];
  const QByteArray rest(reinterpret_cast<const char*>(Data + 3), static_cast<qsizetype>(Size - 3));
  const bool swap = knob & 1;

  // The same bytes as clipboard text in three readings: UTF-8 as handed over, and in 16 bits.
  auto check = [](const TVXHTextReadResult& r, qsizetype size) {
    if (r.Ok) {
      if (r.Bytes.size() > size) FuzzFinding("more bytes than characters");
    } else if (r.ErrorIndex < 0 || r.ErrorIndex >= size || r.Message.isEmpty()) {
      FuzzFinding("a refusal that names no character of the text");
    }
  };
  for (const QString& text : {QString::fromUtf8(rest), QString::fromLatin1(rest)}) {
    check(ReadHexText(text, swap), text.size());
    check(ReadBase64Text(text), text.size());
  }
  const TVXHTextReadResult bytesRead = ReadHexText(rest, swap);
  check(bytesRead, rest.size());
  check(ReadBase64Text(rest), rest.size());
  // Valid UTF-8 reads alike in either width.
  if (QString::fromUtf8(rest).toUtf8() == rest) {
    const TVXHTextReadResult wide = ReadHexText(QString::fromUtf8(rest), swap);
    if (wide.Ok != bytesRead.Ok || wide.Bytes != bytesRead.Bytes || wide.Message != bytesRead.Message)
      FuzzFinding("UTF-8 and 16-bit text read differently");
  }

  // The bytes in every form; the readable ones give them back.
  const auto* bytes = reinterpret_cast<const uint8_t*>(rest.constData());
  const qsizetype count = std::min<qsizetype>(rest.size(), 512);
  TVXHTextFormOptions o;
  o.LowerCase = knob & 2;
  o.SwapNibbles = swap;
  o.Start = startKnob;
  o.Dump.BytesPerRow = 1 + rowKnob;
  o.Dump.BytesPerColumn = 1 + (knob >> 2) % o.Dump.BytesPerRow;
  o.Dump.CharUnit = knob & 0x80 ? 2 : 1;
  for (int f = 0; f < kTextFormCount; ++f) {
    const auto form = static_cast<TVXHTextForm>(f);
    const QByteArray text = EncodeTextForm(form, bytes, count, o);
    if (form == tfJson || form == tfHexDump) continue;
    const QString s = QString::fromUtf8(text);
    const TVXHTextReadResult r = form == tfBase64 ? ReadBase64Text(s) : ReadHexText(s, swap);
    if (!r.Ok || r.Bytes != rest.left(count)) FuzzFinding("round trip of " + TextFormName(form).toStdString());
  }
  return 0;
}
