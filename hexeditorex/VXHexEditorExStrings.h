// The extended control's texts for clipboard and drag and drop, gathered so they can be
// replaced as a whole.
#pragma once

#include <QString>

namespace VXHExStrings {
// The registered name of the private clipboard format.
inline const QString ClipboardFormatName = QStringLiteral("TVXHexeditor Clipboard Format");
// The virtual file a copy or a drag offers; %s is the document name without folder and extension.
inline const QString DumpName = QStringLiteral("Dump von %s.bin");

// Names of the standard formats in the format dialog, for the ids 1 to 16.
inline const QString ClipFormatNames[16] = {
    QStringLiteral("Text"),
    QStringLiteral("Bitmap Picture"),
    QStringLiteral("Metafile Picture"),
    QStringLiteral("Microsoft Symbolic Link (SYLK) data"),
    QStringLiteral("Software Arts' Data Interchange Format"),
    QStringLiteral("Tagged Image File Format (TIFF) Picture"),
    QStringLiteral("OEM Text"),
    QStringLiteral("Device Independent Bitmap Picture"),
    QStringLiteral("Color Palete"),
    QStringLiteral("Pen Data"),
    QStringLiteral("RIFF Audio Data"),
    QStringLiteral("Wave Audio"),
    QStringLiteral("Unicode Text"),
    QStringLiteral("Enhanced Metafile Picture"),
    QStringLiteral("File List"),
    QStringLiteral("Text Locale"),
};

// The format dialog.
inline const QString FormatDialogCaption = QStringLiteral("Wählen Sie das Datenformat");
inline const QString FormatDialogHexText = QStringLiteral("Hexadezimaler Text");
inline const QString FormatDialogOk = QStringLiteral("OK");
inline const QString FormatDialogCancel = QStringLiteral("Abbrechen");

// Undo descriptions.
inline const QString UndoCut = QStringLiteral("Ausschneiden");
inline const QString UndoPaste = QStringLiteral("Einfügen");
inline const QString UndoDropped = QStringLiteral("Daten eingefügt");
inline const QString UndoMoved = QStringLiteral("Daten bewegt");

// A block whose length field promises more bytes than it holds: format name, promised, held.
inline const QString TruncatedBlock =
    QStringLiteral("Die Daten im Format \"%s\" sind unvollständig: angegeben sind %d Bytes, vorhanden nur %d.");
// Inserted data that would make the document larger than it can be.
inline const QString InsertTooLarge =
    QStringLiteral("Die Daten sind zu groß: ein Dokument kann höchstens 2147483647 Bytes umfassen.");

// Pasting text forms, saving a selection, inserting a file.
inline const QString UndoInsertFile = QStringLiteral("Datei einfügen");
inline const QString ClipboardHasNoText = QStringLiteral("Die Zwischenablage enthält keinen Text.");
inline const QString SaveSelectionFailed = QStringLiteral("Kann die Auswahl nicht in %s speichern.\r\n(%s.)");
inline const QString InsertFileTooLarge = QStringLiteral(
    "Die Datei %s ist zu groß zum Einfügen: das Dokument hätte mehr als 2147483647 Bytes.");
}  // namespace VXHExStrings
