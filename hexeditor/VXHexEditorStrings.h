// The control's user-visible texts, gathered so they can be replaced as a whole.
#pragma once

#include <QString>

namespace VXHStrings {
inline const QString Untitled = QStringLiteral("Untitled");
inline const QString OutOfBounds = QStringLiteral("Aktuelle Position ist außerhalb der Grenzen");
// The placeholders are printf-style %s, not QString's %1 form, so QString::arg does not fill them;
// the first %s comes before the CR LF line break and the second after it.
inline const QString CannotOpen = QStringLiteral("Kann Datei nicht öffnen: %s.\r\n(%s.)");
inline const QString SaveReadOnly = QStringLiteral("Kann keine schreibgeschützte Datei speichern: %s.");
inline const QString Cancelled = QStringLiteral("Operation abgebrochen");
// One %s, which stands right after the word for the file.
inline const QString FileTooLarge =
    QStringLiteral("Die Datei %s ist zu groß: höchstens 2147483647 Bytes können bearbeitet werden.");
// No placeholder: the text is complete as it stands.
inline const QString DocumentTooLarge =
    QStringLiteral("Die Änderung würde das Dokument zu groß machen: ein Dokument kann höchstens 2147483647 Bytes umfassen.");
// Two %s placeholders, so the byte count goes in as text, not as a number.
inline const QString OutOfMemory =
    QStringLiteral("Nicht genügend Arbeitsspeicher, um %s zu laden (%s Bytes).");

// Numbers and hex text.
inline const QString InvalidRadixChar =
    QStringLiteral("Ungültiges Zeichen %s - es kann nicht mit Radix %xh konvertiert werden");

// Character sets, indexed by TVXHTranslationKind, and the two 16-bit display modes.
inline const QString TranslationNames[6] = {
    QStringLiteral("Windows"), QStringLiteral("Dos 8 Bit"), QStringLiteral("ASCII 7 Bit"),
    QStringLiteral("Macintosh"), QStringLiteral("EBCDIC Codepage 38"), QStringLiteral("Custom Translation")};
// Same order as TranslationNames, so one TVXHTranslationKind index picks the long and the short
// name of the same set.
inline const QString TranslationShortNames[6] = {
    QStringLiteral("WIN"), QStringLiteral("DOS"), QStringLiteral("ASC"),
    QStringLiteral("MAC"), QStringLiteral("BCD"), QStringLiteral("Cust")};
// These four take the place of the translation names when the editor shows 16-bit characters;
// TVXHCanvasPrinter::ExpandMacros uses the short pair for %< and the long pair for %>.
inline const QString UnicodeName = QStringLiteral("Unicode");
inline const QString UnicodeShortName = QStringLiteral("UC");
inline const QString UnicodeBigEndianName = QStringLiteral("Unicode Big Endian");
inline const QString UnicodeBigEndianShortName = QStringLiteral("UBE");

// Translation, Unicode and unit rules.
inline const QString TranslationWithUnicode = QStringLiteral("Übersetzung kann nicht mit Unicode verwendet werden");
inline const QString InvalidBytesPerRow = QStringLiteral("Ungültige Anzahl Bytes per Zeile");
inline const QString InvalidBytesPerColumn = QStringLiteral("Ungültige Anzahl Bytes per Spalte");
inline const QString UnicodeOddSize =
    QStringLiteral("Unicode Mode kann nicht mit Dateien ungerader Bytezahl verwendet werden");
inline const QString UnicodeBytesPerUnit =
    QStringLiteral("Bytes pro Unit muss auf 2 für Verwendung mit Unicode gesetzt werden");
// %xh prints the number in hexadecimal with an h after it, so 3 shows as "3h" and 20 as "14h".
inline const QString InvalidBytesPerUnit =
    QStringLiteral("Ungültige Anzahl Bytes Per Unit %xh, erlaubt sind: 01h..BytesProZeile");

// Layout and offset format.
inline const QString InvalidRulerUnit =
    QStringLiteral("Ungültige Anzeige für Bytes/Einheit %d, erlaubt sind: -1,1,2,4,8");
inline const QString OffsetFormatMissing = QStringLiteral("Fehlendes Zeichen im Offset-Format: %s");
// The allowed range in the text is hexadecimal, 02h..10h, which is 2 to 16.
inline const QString OffsetFormatRadix =
    QStringLiteral("Ungültiger Radix im Offset-Format (%xh), erlaubt sind: 02h..10h");

// Painting.
inline const QString InvalidBookmarkBitmap = QStringLiteral("Ungültiges Lesezeichen (Format 10 x 200 pix)");

// Reading pasted hex text and Base64: the character, its position, line and column.
inline const QString HexTextBadChar =
    QStringLiteral("Das Zeichen \"%s\" an Position %d (Zeile %d, Spalte %d) gehört nicht zu Hex-Text.");
// Four placeholders in order: the character, its position, the line and the column. The text is
// split into two literals that the compiler joins.
inline const QString HexTextOddDigits = QStringLiteral(
    "Ungerade Anzahl Hex-Ziffern: Zur Ziffer \"%s\" an Position %d (Zeile %d, Spalte %d) fehlt die zweite Ziffer des "
    "Bytes.");
// Three placeholders, with no character: the position, line and column where the string starts.
inline const QString HexTextOpenString =
    QStringLiteral("Die Zeichenkette ab Position %d (Zeile %d, Spalte %d) ist nicht abgeschlossen.");
// The placeholders come in the same order as the hex-text messages: the character, its position,
// the line and the column.
inline const QString Base64BadChar =
    QStringLiteral("Das Zeichen \"%s\" an Position %d (Zeile %d, Spalte %d) gehört nicht zu Base64-Text.");
inline const QString Base64Incomplete = QStringLiteral(
    "Der Base64-Text ist unvollständig: Nach dem Zeichen \"%s\" an Position %d (Zeile %d, Spalte %d) fehlen Zeichen.");
}  // namespace VXHStrings
