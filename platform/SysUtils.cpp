/*
 * Gives the rest of the program a small runtime layer on Qt and POSIX: an exception carrying its
 * message, a printf-like Format, integer parsing, a per-thread last-error code set by the file
 * helpers when they fail, path string helpers, lookup of program files beside the executable or in
 * the installed layout, and locale-based formats. The file checks call stat or open directly with
 * the name in the local file-name encoding. Where they record a failure, the code is either errno
 * or a not-a-file code.
 */
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The UTF-8 form is made once here and then lives as long as the exception.
Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

QString Format(const QString& fmt, std::initializer_list<TFormatArg> args) {
  QString out;
  out.reserve(fmt.size() + 16);
  auto it = args.begin();
  auto next = [&]() -> const TFormatArg* { return it == args.end() ? nullptr : &*it++; };
  for (qsizetype i = 0; i < fmt.size(); ++i) {
    const QChar c = fmt[i];
    // A % at the very end of fmt is copied as it stands.
    if (c != u'%' || i + 1 >= fmt.size()) { out += c; continue; }
    const QChar k = fmt[++i];
    if (k == u'%') { out += u'%'; continue; }
    // Each % followed by any letter takes the next argument; once the arguments run out, such
    // pairs are dropped.
    const TFormatArg* a = next();
    if (!a) continue;
    // A string argument is inserted whatever the letter after %.
    if (const QString* s = std::get_if<QString>(a)) {
      out += *s;
      continue;
    }
    const qint64 v = std::get<qint64>(*a);
    switch (k.unicode()) {
      case u'x':
      // x and X print the low 32 bits in uppercase hex, u prints them as unsigned, and any other
      // letter prints the full signed value. Example: Format("%x", {-1}) gives FFFFFFFF, and
      // Format("%d%%", {5}) gives 5%.
      case u'X': out += QString::number(static_cast<quint64>(static_cast<quint32>(v)), 16).toUpper(); break;
      case u'u': out += QString::number(static_cast<quint32>(v)); break;
      default: out += QString::number(v); break;
    }
  }
  return out;
}

bool TryStrToInt(const QString& s, int& value) {
  bool ok = false;
  // Surrounding blanks are ignored and only base 10 is read. Example: " 42 " gives 42, while
  // 3000000000 is out of range and leaves value untouched.
  const qlonglong v = s.trimmed().toLongLong(&ok, 10);
  if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(const QString& s) {
  int v = 0;
  if (!TryStrToInt(s, v))
    throw EConvertError(Format(QStringLiteral("'%s' ist kein gültiger Integerwert"), {s}));
  return v;
}

namespace {
// Each thread sees only the code its own calls set.
thread_local int gLastError = 0;
// Names go to the system in Qt's local 8-bit file-name encoding.
QByteArray native(const QString& name) { return QFile::encodeName(name); }
}  // namespace

int GetLastError() { return gLastError; }
void SetLastError(int code) { gLastError = code; }

QString SysErrorMessage(int code) {
  switch (code) {
    case 0: return QStringLiteral("Der Vorgang wurde erfolgreich beendet");
    case ENOENT: return QStringLiteral("Das System kann die angegebene Datei nicht finden");
    case EACCES:
    case EPERM: return QStringLiteral("Zugriff verweigert");
    case EISDIR: return QStringLiteral("Ist ein Verzeichnis");
    case ERROR_NOT_REGULAR_FILE: return QStringLiteral("Keine reguläre Datei");
    case ENOSPC: return QStringLiteral("Auf dem Gerät ist kein Speicherplatz mehr verfügbar");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case ENAMETOOLONG: return QStringLiteral("Der Dateiname ist zu lang");
    case ENOMEM: return QStringLiteral("Nicht genügend Speicher verfügbar");
    case EFBIG: return QStringLiteral("Die Datei ist zu groß");
    case EIO: return QStringLiteral("Ein-/Ausgabefehler");
    // The listed codes get fixed messages; any other code gets the C library's text.
    default: return QString::fromLocal8Bit(std::strerror(code));
  }
}

uint32_t GetTickCount() {
  using namespace std::chrono;
  // Milliseconds of a monotonic clock cut to 32 bits, so the value wraps after 2^32 ms, about 49.7
  // days; differences taken in uint32_t stay right across the wrap.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
// The error for a path that exists but is no regular file.
int notRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ERROR_NOT_REGULAR_FILE; }
}  // namespace

bool FileExists(const QString& name) {
  struct stat st {};
  // Each way of failing sets the last error: ENOENT for an empty name, errno from stat, or a
  // folder or not-a-file code.
  if (name.isEmpty()) { gLastError = ENOENT; return false; }
  if (::stat(native(name).constData(), &st) != 0) { gLastError = errno; return false; }
  if (!S_ISREG(st.st_mode)) { gLastError = notRegularError(st.st_mode); return false; }
  return true;
}

bool ExistsButNotAFile(const QString& name) {
  struct stat st {};
  // Unlike FileExists, this leaves the last error alone.
  return !name.isEmpty() && ::stat(native(name).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool DirectoryExists(const QString& name) {
  struct stat st {};
  if (name.isEmpty() || ::stat(native(name).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

bool FileOrDirectoryExists(const QString& name) {
  struct stat st {};
  return !name.isEmpty() && ::stat(native(name).constData(), &st) == 0;
}

bool DeleteFile(const QString& name) {
  if (::unlink(native(name).constData()) == 0) return true;
  gLastError = errno;
  return false;
}

bool RenameFile(const QString& oldName, const QString& newName) {
  if (::rename(native(oldName).constData(), native(newName).constData()) == 0) return true;
  gLastError = errno;
  return false;
}

QString GetTempDirectory() {
  // The path is cut to 260 characters and trimmed, and always ends in a slash.
  QString dir = QDir::tempPath().left(260).trimmed();
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

QString ExtractFileName(const QString& path) {
  const qsizetype p = path.lastIndexOf(u'/');
  // Example: /a/b.txt gives b.txt; ExtractFilePath gives /a/, and ExtractFileDir gives /a, or /
  // for /x.
  return p < 0 ? path : path.mid(p + 1);
}

QString ExtractFilePath(const QString& path) {
  const qsizetype p = path.lastIndexOf(u'/');
  return p < 0 ? QString() : path.left(p + 1);
}

QString ExtractFileDir(const QString& path) {
  const qsizetype p = path.lastIndexOf(u'/');
  if (p < 0) return QString();
  return p == 0 ? QStringLiteral("/") : path.left(p);
}

QString ChangeFileExt(const QString& path, const QString& ext) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const qsizetype dot = path.lastIndexOf(u'.');
  // A dot counts only after the last slash, and ext brings its own dot. Example: /a/b.txt with
  // .bak gives /a/b.bak, while /a.d/f gives /a.d/f.bak.
  if (dot > slash) return path.left(dot) + ext;
  return path + ext;
}

QString ExpandFileName(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

bool FileNameFits(const QString& path) {
  QString dir = ExtractFileDir(path);
  if (dir.isEmpty()) dir = QStringLiteral(".");
  long most = ::pathconf(native(dir).constData(), _PC_NAME_MAX);
  // When the folder's limit is unknown, 255 is assumed. The limit is compared with the length of
  // the encoded name in bytes.
  if (most <= 0) most = 255;
  return native(ExtractFileName(path)).size() <= most;
}

// The install layout, as the build was configured for it; relative folders are below the
// install prefix, which follows from where the executable is.
#if !defined(ZQ_INSTALL_PREFIX) || !defined(ZQ_INSTALL_BINDIR) || !defined(ZQ_INSTALL_LIBDIR) || \
     !defined(ZQ_INSTALL_DATADIR) || !defined(ZQ_PACKAGE_FOLDER)
#error "the install layout comes from packaging/Layout.cmake"
#endif

namespace {
// When set, it replaces the executable's folder in ProgramFilePath(fileName).
QString gProgramFilesFolder;
}  // namespace

void SetProgramFilesFolder(const QString& dir) { gProgramFilesFolder = dir; }

QStringList InstalledProgramFolders(const QString& exeDir) {
  const QString exe = QDir::cleanPath(exeDir);
  const QString bin = QStringLiteral(ZQ_INSTALL_BINDIR);
  QString prefix;
  // An absolute bin folder must equal the executable's folder, and the prefix is then the
  // configured one. A relative one must end the executable's path, and the prefix is what precedes
  // it. Example: bin folder bin and exe /opt/x/bin give the prefix /opt/x.
  if (QDir::isAbsolutePath(bin)) {
    if (exe != QDir::cleanPath(bin)) return {};
    prefix = QStringLiteral(ZQ_INSTALL_PREFIX);
  } else {
    const QString tail = u'/' + QDir::cleanPath(bin);
    if (!exe.endsWith(tail)) return {};
    prefix = exe.left(exe.size() - tail.size());
  }
  QStringList folders;
  // The data folder comes first, then the library folder, each with the package folder below it. A
  // relative folder is taken below the prefix.
  for (const QString& dir : {QStringLiteral(ZQ_INSTALL_DATADIR), QStringLiteral(ZQ_INSTALL_LIBDIR)}) {
    const QString base = QDir::isAbsolutePath(dir) ? dir : prefix + u'/' + dir;
    folders << QDir::cleanPath(base + QStringLiteral("/" ZQ_PACKAGE_FOLDER));
  }
  return folders;
}

bool ProgramInstalled(const QString& exeDir) {
  for (const QString& dir : InstalledProgramFolders(exeDir))
    if (DirectoryExists(dir)) return true;
  return false;
}

QString ProgramFilePath(const QString& fileName, const QString& exeDir) {
  const QString beside = exeDir + u'/' + fileName;
  // A file beside the executable wins. If the file is found nowhere, the path beside the
  // executable is still returned.
  if (FileOrDirectoryExists(beside)) return beside;
  for (const QString& dir : InstalledProgramFolders(exeDir)) {
    const QString path = dir + u'/' + fileName;
    if (FileOrDirectoryExists(path)) return path;
  }
  return beside;
}

QString ProgramFilePath(const QString& fileName) {
  return ProgramFilePath(fileName, gProgramFilesFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                  : gProgramFilesFolder);
}

namespace {
// Opens a regular file without waiting on it (a FIFO would wait for a writer); -1 with the
// last error set otherwise.
int openRegular(const QString& name, int flags) {
  // O_NONBLOCK keeps a FIFO from blocking the open until a writer comes; the fstat then rejects
  // anything that is not a regular file.
  const int fd = ::open(native(name).constData(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) { gLastError = errno; return -1; }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    gLastError = notRegularError(st.st_mode);
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

bool CanOpenForRead(const QString& name) {
  // The file is really opened, so permissions, locks and the file type are checked as the system
  // sees them; the descriptor is closed at once.
  const int fd = openRegular(name, O_RDONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CanOpenForReadWrite(const QString& name) {
  const int fd = openRegular(name, O_RDWR);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// ---------------------------------------------------------------- locale formats

QString ShortDateFormat() {
  QString f = QLocale().dateFormat(QLocale::ShortFormat);
  // A two-digit year is ambiguous on a printed page; the desktop's short date shows four.
  static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
  // Only a run of exactly two y is widened. Example: dd.MM.yy becomes dd.MM.yyyy, while yyyy stays
  // as it is.
  f.replace(twoDigitYear, QStringLiteral("yyyy"));
  return f;
}

QString LongTimeFormat() {
  QString f = QLocale().timeFormat(QLocale::LongFormat);
  // Removes the time-zone letters with the blanks around them. Example: HH:mm:ss t becomes
  // HH:mm:ss.
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
  f.replace(zone, QString());
  return f.trimmed();
}

QString FormatByteCount(qint64 count) {
  // The count is grouped by the locale, and the singular is used for exactly 1.
  return QLocale().toString(count) + (count == 1 ? QStringLiteral(" Byte") : QStringLiteral(" Bytes"));
}

QString FormatDataSize(qint64 bytes) {
  // Below 1024 the exact count is shown; larger sizes use the locale's units from Qt.
  return bytes < 1024 ? FormatByteCount(bytes) : QLocale().formattedDataSize(bytes);
}
