// Exceptions, formatting and file services that the rest of the program uses in
// place of the Windows run-time library.
#pragma once

#include <QString>
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <variant>

// Base of every error the program raises; the message is what the user sees.
class Exception : public std::exception {
public:
  explicit Exception(QString message);
  const QString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }
private:
  QString FMessage;
  QByteArray FUtf8;
};

#define ZQ_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base { public: using Base::Base; };

ZQ_DECLARE_EXCEPTION(EConvertError, Exception)
ZQ_DECLARE_EXCEPTION(EStreamError, Exception)
ZQ_DECLARE_EXCEPTION(EFOpenError, EStreamError)
ZQ_DECLARE_EXCEPTION(EFCreateError, EStreamError)
ZQ_DECLARE_EXCEPTION(EReadError, EStreamError)
ZQ_DECLARE_EXCEPTION(EWriteError, EStreamError)
ZQ_DECLARE_EXCEPTION(EOutOfMemory, Exception)
ZQ_DECLARE_EXCEPTION(EIniFileException, Exception)

// Delphi-style formatting: %s, %d, %u, %x (upper-case hex digits, as %X) and %%,
// consumed left to right. Missing arguments format as empty text.
using TFormatArg = std::variant<qint64, QString>;
QString Format(const QString& fmt, std::initializer_list<TFormatArg> args);

// Decimal string to integer with an optional sign, blanks around it allowed;
// raises EConvertError "'%s' ist kein gültiger Integerwert".
int StrToInt(const QString& s);
bool TryStrToInt(const QString& s, int& value);

// File services.
// An existing regular file. Anything else sets the last error, also to EISDIR or
// ERROR_NOT_REGULAR_FILE for a folder or another kind of file.
bool FileExists(const QString& name);
bool DirectoryExists(const QString& name);
bool FileOrDirectoryExists(const QString& name);
// Something is there, but no regular file: a folder, a FIFO, a device (a link is followed).
bool ExistsButNotAFile(const QString& name);
bool DeleteFile(const QString& name);
bool RenameFile(const QString& oldName, const QString& newName);
QString GetTempDirectory();                  // with a trailing separator
QString ExtractFileName(const QString& path);
QString ExtractFilePath(const QString& path); // with trailing separator
QString ExtractFileDir(const QString& path);  // without trailing separator
QString ChangeFileExt(const QString& path, const QString& ext);
QString ExpandFileName(const QString& path);
// The last part of path is not longer than its folder's file system allows.
bool FileNameFits(const QString& path);

// A file that ships with the program (help, the shell extension): beside the executable, as
// in the build tree, or, for an installed program, in its folders below the install tree's
// share and lib folders. The path beside the executable when it is found nowhere.
QString ProgramFilePath(const QString& fileName);
// The same lookup for an executable in the folder exeDir.
QString ProgramFilePath(const QString& fileName, const QString& exeDir);
// The folders where an installed program keeps its files, when exeDir is the bin folder of an
// install tree (/usr/bin gives /usr/share/zqhexeditor and /usr/lib/<arch>/zqhexeditor); empty
// otherwise.
QStringList InstalledProgramFolders(const QString& exeDir);
// An executable in exeDir belongs to an install tree that holds the program's folders.
bool ProgramInstalled(const QString& exeDir);
// Where ProgramFilePath() looks in place of the executable's folder; empty restores it (tests).
void SetProgramFilesFolder(const QString& dir);

// Not an errno: the path names something other than a regular file (a FIFO, a device, a socket).
inline constexpr int ERROR_NOT_REGULAR_FILE = 0x20000001;

int GetLastError();                     // errno of the last failed file service
void SetLastError(int code);
QString SysErrorMessage(int code);      // German where we know the text
uint32_t GetTickCount();                // milliseconds since an arbitrary start

// Access tests used before loading: can the file be opened for reading with
// sharing, and for reading and writing? Only a regular file can; opening never blocks.
bool CanOpenForRead(const QString& name);
bool CanOpenForReadWrite(const QString& name);

// Dates, times and sizes as the program shows them, in the formats of the default locale
// (German, see InstallGermanLocale): the short date with a four-digit year ("13.12.2026"),
// the long time without a time zone ("17:47:05"), a byte count with group separators
// ("1 Byte", "1.048.576 Bytes") and a size in binary units from 1 KiB on ("1,50 KiB").
QString ShortDateFormat();
QString LongTimeFormat();
QString FormatByteCount(qint64 count);
QString FormatDataSize(qint64 bytes);
