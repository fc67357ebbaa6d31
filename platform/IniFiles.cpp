#include "platform/IniFiles.h"
#include "platform/Classes.h"
#include "platform/CodePages.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringConverter>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class TIniEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

#ifdef Q_OS_WIN
const QString kNativeEol = QStringLiteral("\r\n");
#else
const QString kNativeEol = QStringLiteral("\n");
#endif

QString DecodeCp1252(QByteArrayView bytes) {
  return AnsiBytesToString(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

enum class TLineKind { Other, Section, Key };

struct TLineInfo {
  TLineKind Kind = TLineKind::Other;
  QString Name;     // section name or key, trimmed
  qsizetype Eq = -1;  // position of '=' in a key line
};

TLineInfo Classify(const QString& line) {
  TLineInfo info;
  const QStringView t = QStringView(line).trimmed();
  if (t.isEmpty() || t[0] == u';' || t[0] == u'#') return info;
  if (t[0] == u'[') {
    const qsizetype close = t.lastIndexOf(u']');  // a name may hold ']'
    info.Kind = TLineKind::Section;
    info.Name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed().toString();
    return info;
  }
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0) return info;
  const QStringView key = QStringView(line).left(eq).trimmed();
  if (key.isEmpty()) return info;
  info.Kind = TLineKind::Key;
  info.Name = key.toString();
  info.Eq = eq;
  return info;
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The file as lines, with what is needed to write it back the way it came.
struct TIniText {
  QStringList Lines;
  std::vector<TLineInfo> Info;  // parallel to Lines
  TIniEncoding Encoding = TIniEncoding::Utf8;
  QString Eol = kNativeEol;
  bool CaseSensitive = false;  // section names and keys

  bool Same(const QString& a, const QString& b) const { return CaseSensitive ? a == b : SameName(a, b); }
  QString Fold(const QString& name) const { return CaseSensitive ? name : name.toCaseFolded(); }

  void SetText(const QString& text) {
    bool eolSeen = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
      const QChar c = text[i];
      if (c != u'\r' && c != u'\n') continue;
      Lines << text.mid(start, i - start);
      QString eol(c);
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
        eol = QStringLiteral("\r\n");
        ++i;
      }
      if (!eolSeen) { Eol = eol; eolSeen = true; }
      start = i + 1;
    }
    if (start < n) Lines << text.mid(start);
    Info.clear();
    Info.reserve(Lines.size());
    for (const QString& l : Lines) Info.push_back(Classify(l));
  }

  void Insert(qsizetype at, const QString& line) {
    Lines.insert(at, line);
    Info.insert(Info.begin() + at, Classify(line));
  }
  void Append(const QString& line) { Insert(Lines.size(), line); }
  void Remove(qsizetype at) {
    Lines.removeAt(at);
    Info.erase(Info.begin() + at);
  }
  void Replace(qsizetype at, const QString& line) {
    Lines[at] = line;
    Info[at] = Classify(line);
  }

  // Calls f(index) for every key line of the section, in file order.
  template <class F> void ForEachKey(const QString& section, F f) const {
    bool in = false;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
      const TLineInfo& li = Info[i];
      if (li.Kind == TLineKind::Section) in = Same(li.Name, section);
      else if (in && li.Kind == TLineKind::Key) f(i);
    }
  }

  qsizetype FindKey(const QString& section, const QString& ident) const {
    qsizetype found = -1;
    ForEachKey(section, [&](qsizetype i) {
      if (found < 0 && Same(Info[i].Name, ident)) found = i;
    });
    return found;
  }

  QString ValueAt(qsizetype i) const {
    return QStringView(Lines[i]).mid(Info[i].Eq + 1).trimmed().toString();
  }

  QByteArray Encode() const {
    QString text = Lines.join(Eol);
    if (!Lines.isEmpty()) text += Eol;
    switch (Encoding) {
      case TIniEncoding::Utf8: return text.toUtf8();
      case TIniEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
      case TIniEncoding::Utf16LE:
      case TIniEncoding::Utf16BE: {
        const bool le = Encoding == TIniEncoding::Utf16LE;
        QStringEncoder enc(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        QByteArray bom = le ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        return bom + QByteArray(enc.encode(text));
      }
    }
    return text.toUtf8();
  }
};

namespace {

void Decode(const QByteArray& bytes, TIniText& t) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool le = static_cast<unsigned char>(bytes[0]) == 0xFF;
    t.Encoding = le ? TIniEncoding::Utf16LE : TIniEncoding::Utf16BE;
    QStringDecoder dec(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    t.SetText(dec.decode(QByteArrayView(bytes).sliced(2)));
    return;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    t.Encoding = TIniEncoding::Utf8Bom;
    t.SetText(QString::fromUtf8(QByteArrayView(bytes).sliced(3)));
    return;
  }
  // Plain text: UTF-8 when it is valid UTF-8, else Windows-1252, decided line by line (a file
  // shared with a program that writes ANSI may hold both). It is written back as UTF-8.
  t.Encoding = TIniEncoding::Utf8;
  QString text;
  text.reserve(bytes.size());
  const QByteArrayView all(bytes);
  qsizetype start = 0;
  while (start < all.size()) {
    qsizetype end = start;
    while (end < all.size() && all[end] != '\r' && all[end] != '\n') ++end;
    const QByteArrayView line = all.sliced(start, end - start);
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = dec.decode(line);
    text += dec.hasError() ? DecodeCp1252(line) : decoded;
    // CR and LF are the same in both sets; they are kept for SetText to split on.
    while (end < all.size() && (all[end] == '\r' || all[end] == '\n')) text += QLatin1Char(all[end++]);
    start = end;
  }
  t.SetText(text);
}

// Reads the file. Returns false when it exists but cannot be read; a missing file is an
// empty text. Only a regular file is opened, and without waiting: opening a FIFO for reading
// would block until some other program opened it for writing.
bool Load(const QString& path, TIniText& t) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISREG(st.st_mode)) return false;
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  QByteArray bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);  // it may have been replaced meanwhile
  char buf[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(buf, n);
  }
  ::close(fd);
  if (!ok) return false;
  Decode(bytes, t);
  return true;
}

[[noreturn]] void RaiseWriteError(const QString& path) {
  throw EIniFileException(Format(QStringLiteral("nach %s kann nicht geschrieben werden"), {path}));
}

TIniText LoadForWrite(const QString& path) {
  TIniText t;
  // A file we cannot read must not be replaced by what little we know of it.
  if (!Load(path, t)) RaiseWriteError(path);
  return t;
}

// The new text goes to a scratch file beside the old one and replaces it only when it is
// complete and flushed, so a failed or interrupted write leaves the old file as it was. When
// no new file can be made there (no space, no free inode, a write-protected folder) the write
// fails: rewriting the file in place could leave it cut off half-way.
void Save(const QString& path, const TIniText& t) {
  const QByteArray bytes = t.Encode();
  try {
    TReplacingFileStream f(path);
    f.WriteBuffer(bytes.constData(), bytes.size());
    f.Commit();
  } catch (const Exception&) {
    RaiseWriteError(path);
  }
}

// The file a write replaces: what a symbolic link points to, as TReplacingFileStream does.
QString WriteTarget(const QString& path) {
  const QFileInfo info(path);
  return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

// An exclusive lock among the writers of one settings file, held on ".<name>.lock" beside it.
// The holder removes the lock file before it lets go, so a writer that locked a file which is
// no longer there tries again; one left by a killed writer is simply taken over. When no lock
// file can be made (the folder takes no new file, so the write will fail anyway) or the lock
// is held for longer than any write takes (the holder is stopped), the write goes on without.
class TWriteLock {
public:
  explicit TWriteLock(const QString& target) {
    const QFileInfo info(target);
    FPath = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const int fd = ::open(FPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
      if (fd < 0) return;
      struct stat held {};
      if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return;
      }
      bool locked = false;
      while (!locked && std::chrono::steady_clock::now() < deadline) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) locked = true;
        else if (errno == EWOULDBLOCK || errno == EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        else break;
      }
      struct stat now {};
      if (locked && ::stat(FPath.constData(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
        FFd = fd;
        return;
      }
      ::close(fd);
      if (!locked) return;
    }
  }
  ~TWriteLock() {
    if (FFd < 0) return;
    ::unlink(FPath.constData());
    ::close(FFd);
  }
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;

private:
  QByteArray FPath;
  int FFd = -1;
};

QString OneLine(QString s) {
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  return s;
}

QString Truncated(QString s) {
  if (s.size() > TIniFile::MaxValueLength) {
    qsizetype n = TIniFile::MaxValueLength;
    if (s[n - 1].isHighSurrogate()) --n;  // never split a surrogate pair
    s.truncate(n);
  }
  return s;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

TIniFile::TIniFile(const QString& FileName) : FFileName(FileName) {}

bool TIniFile::ParseInteger(const QString& s, int& value) {
  if (s.isEmpty()) return false;
  qsizetype hexStart = -1;
  if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) hexStart = 2;
  else if (s[0] == u'$' || s[0] == u'x' || s[0] == u'X') hexStart = 1;
  if (hexStart >= 0) {
    if (hexStart >= s.size()) return false;
    quint64 v = 0;
    for (qsizetype i = hexStart; i < s.size(); ++i) {
      const int d = HexDigit(s[i].unicode());
      if (d < 0) return false;
      v = v * 16 + d;
      if (v > 0xFFFFFFFFull) return false;
    }
    value = static_cast<int>(static_cast<quint32>(v));
    return true;
  }
  qsizetype i = 0;
  bool negative = false;
  if (s[0] == u'+' || s[0] == u'-') {
    negative = s[0] == u'-';
    i = 1;
  }
  if (i >= s.size()) return false;
  qint64 v = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

struct TIniFile::TUpdate {
  explicit TUpdate(const QString& path) : Lock(WriteTarget(path)) {}
  TWriteLock Lock;
  TIniText Text;
  bool Changed = false;
};

TIniFile::~TIniFile() = default;

void TIniFile::BeginUpdate() {
  auto u = std::make_unique<TUpdate>(FFileName);
  u->Text = LoadForWrite(FFileName);
  u->Text.CaseSensitive = FCaseSensitive;
  FUpdate = std::move(u);
}

void TIniFile::EndUpdate() {
  if (!FUpdate) return;
  // The lock goes with the update, after the file was replaced or the write failed.
  const std::unique_ptr<TUpdate> u = std::move(FUpdate);
  if (u->Changed) Save(FFileName, u->Text);
}

void TIniFile::CancelUpdate() { FUpdate.reset(); }

const TIniText* TIniFile::Current(TIniText& scratch) const {
  if (FUpdate) return &FUpdate->Text;
  scratch.CaseSensitive = FCaseSensitive;
  return Load(FFileName, scratch) ? &scratch : nullptr;
}

void TIniFile::Change(const std::function<bool(TIniText&)>& change, bool existingOnly) {
  if (FUpdate) {
    if (change(FUpdate->Text)) FUpdate->Changed = true;
    return;
  }
  if (existingOnly && !QFileInfo::exists(FFileName)) return;
  const TWriteLock lock(WriteTarget(FFileName));
  TIniText t = LoadForWrite(FFileName);
  t.CaseSensitive = FCaseSensitive;
  if (change(t)) Save(FFileName, t);
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident,
                             const QString& Default) const {
  TIniText scratch;
  const TIniText* t = Current(scratch);
  if (!t) return Truncated(Default);
  const qsizetype i = t->FindKey(Section.trimmed(), Ident.trimmed());
  return Truncated(i < 0 ? Default : t->ValueAt(i));
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
  int v = Default;
  if (!ParseInteger(ReadString(Section, Ident, QString()), v)) return Default;
  return v;
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
  const QString section = OneLine(Section).trimmed();
  const QString ident = OneLine(Ident).trimmed();
  const QString value = OneLine(Value);
  if (ident.isEmpty()) return;  // an empty key cannot be written in this format
  Change([&](TIniText& t) {
    const qsizetype at = t.FindKey(section, ident);
    if (at >= 0) {
      // New value in place; the key's spelling and the blanks after '=' stay.
      const QString& line = t.Lines[at];
      const qsizetype eq = t.Info[at].Eq;
      const QStringView rest = QStringView(line).mid(eq + 1);
      qsizetype blanks = 0;
      if (!rest.trimmed().isEmpty())
        while (blanks < rest.size() && rest[blanks].isSpace()) ++blanks;
      const QString replaced = line.left(eq + 1 + blanks) + value;
      if (replaced == line) return false;
      t.Replace(at, replaced);
      return true;
    }
    // At the end of the section: after its last key, or right after its header.
    qsizetype insertAt = -1;
    bool in = false;
    for (qsizetype i = 0; i < t.Lines.size(); ++i) {
      const TLineInfo& li = t.Info[i];
      if (li.Kind == TLineKind::Section) {
        in = t.Same(li.Name, section);
        if (in && insertAt < 0) insertAt = i + 1;
      } else if (in && li.Kind == TLineKind::Key) {
        insertAt = i + 1;
      }
    }
    if (insertAt >= 0) {
      t.Insert(insertAt, ident + u'=' + value);
    } else {
      if (!t.Lines.isEmpty() && !t.Lines.last().trimmed().isEmpty()) t.Append(QString());
      t.Append(u'[' + section + u']');
      t.Append(ident + u'=' + value);
    }
    return true;
  });
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
  WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The keys of a section in file order, each once (its first occurrence counts), as
// "Key" or with WithValues as "Key=Value".
void TIniFile::ReadKeys(const QString& Section, QStringList& Strings, bool WithValues) const {
  Strings.clear();
  TIniText scratch;
  const TIniText* t = Current(scratch);
  if (!t) return;
  QSet<QString> seen;
  t->ForEachKey(Section.trimmed(), [&](qsizetype i) {
    const QString& k = t->Info[i].Name;
    const QString folded = t->Fold(k);
    if (seen.contains(folded)) return;
    seen.insert(folded);
    Strings << (WithValues ? k + u'=' + Truncated(t->ValueAt(i)) : k);
  });
}

void TIniFile::ReadSection(const QString& Section, QStringList& Strings) const {
  ReadKeys(Section, Strings, false);
}

void TIniFile::ReadSections(QStringList& Strings) const {
  Strings.clear();
  TIniText scratch;
  const TIniText* t = Current(scratch);
  if (!t) return;
  QSet<QString> seen;
  for (const TLineInfo& li : t->Info) {
    if (li.Kind != TLineKind::Section) continue;
    const QString folded = t->Fold(li.Name);
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    Strings << li.Name;
  }
}

void TIniFile::ReadSectionValues(const QString& Section, QStringList& Strings) const {
  ReadKeys(Section, Strings, true);
}

bool TIniFile::SectionExists(const QString& Section) const {
  TIniText scratch;
  const TIniText* t = Current(scratch);
  if (!t) return false;
  const QString section = Section.trimmed();
  for (const TLineInfo& li : t->Info)
    if (li.Kind == TLineKind::Section && t->Same(li.Name, section)) return true;
  return false;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
  TIniText scratch;
  const TIniText* t = Current(scratch);
  return t && t->FindKey(Section.trimmed(), Ident.trimmed()) >= 0;
}

void TIniFile::EraseSection(const QString& Section) {
  const QString section = Section.trimmed();
  Change(
      [&](TIniText& t) {
        bool in = false, changed = false, atEnd = false;
        for (qsizetype i = 0; i < t.Lines.size();) {
          const TLineInfo& li = t.Info[i];
          if (li.Kind == TLineKind::Section) in = t.Same(li.Name, section);
          if (in) {
            t.Remove(i);
            changed = true;
            atEnd = i == t.Lines.size();
          } else {
            ++i;
          }
        }
        // A section removed from the end of the file takes the blank lines before it along.
        if (changed && atEnd)
          while (!t.Lines.isEmpty() && t.Lines.last().trimmed().isEmpty()) t.Remove(t.Lines.size() - 1);
        return changed;
      },
      true);
}

void TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
  const QString section = Section.trimmed();
  const QString ident = Ident.trimmed();
  Change(
      [&](TIniText& t) {
        std::vector<qsizetype> doomed;
        t.ForEachKey(section, [&](qsizetype i) {
          if (t.Same(t.Info[i].Name, ident)) doomed.push_back(i);
        });
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) t.Remove(*it);
        return !doomed.empty();
      },
      true);
}

QStringList TIniFile::GetStrings() const {
  TIniText scratch;
  const TIniText* t = Current(scratch);
  return t ? t->Lines : QStringList();
}

void TIniFile::SetStrings(const QStringList& Lines) {
  QStringList lines;
  lines.reserve(Lines.size());
  for (const QString& l : Lines) lines << OneLine(l);
  Change([&](TIniText& t) {
    if (t.Lines == lines) return false;
    t.Lines = lines;
    t.Info.clear();
    t.Info.reserve(lines.size());
    for (const QString& l : t.Lines) t.Info.push_back(Classify(l));
    return true;
  });
}
