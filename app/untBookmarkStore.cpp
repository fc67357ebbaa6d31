#include "app/untBookmarkStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

const QString kSizeKey = QStringLiteral("Größe");
const QString kTimeKey = QStringLiteral("Zeit");
const QString kHexField = QStringLiteral("Hex");
const QString kCharField = QStringLiteral("Zeichen");
const QString kStoreName = QStringLiteral("bookmarks.ini");

// Two files whose names differ only in letter case are two files here.
#ifdef Q_OS_WIN
constexpr bool kCaseSensitive = false;
#else
constexpr bool kCaseSensitive = true;
#endif

bool SamePath(const QString& a, const QString& b) {
  return a.compare(b, kCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// A whole decimal number as the store writes it: digits with an optional "-", nothing else.
bool ParseInt64(const QString& s, int64_t& value) {
  if (s.isEmpty() || s.startsWith(u'+')) return false;
  bool ok = false;
  const qlonglong v = s.toLongLong(&ok);
  if (!ok) return false;
  value = v;
  return true;
}

// "1" .. "10": the bookmark's number as the menus show it.
int BookmarkIndex(const QString& key) {
  bool ok = false;
  const int n = key.toInt(&ok);
  return ok && n >= 1 && n <= 10 && key == QString::number(n) ? n - 1 : -1;
}

// "Position,Hex" or "Position,Zeichen".
bool ParseBookmark(const QString& value, TStoredBookmark& b) {
  const qsizetype comma = value.indexOf(u',');
  if (comma < 0) return false;
  int64_t pos = 0;
  if (!ParseInt64(value.left(comma).trimmed(), pos) || pos < 0 || pos > INT32_MAX) return false;
  const QString field = value.mid(comma + 1).trimmed();
  if (field != kHexField && field != kCharField) return false;
  b.Position = static_cast<int>(pos);
  b.InCharField = field == kCharField;
  return true;
}

// One section as a record; false when it is none. Keys the program does not know are passed
// over, so that a later version may add some; a key given twice counts once, as the first.
bool ParseRecord(const TIniFile& ini, const QString& section, TBookmarkRecord& r) {
  if (!TBookmarkStore::Storable(section)) return false;
  r.Path = section;
  bool size = false, time = false;
  QStringList values;
  ini.ReadSectionValues(section, values);
  for (const QString& line : values) {
    const qsizetype eq = line.indexOf(u'=');
    const QString key = line.left(eq);
    const QString value = line.mid(eq + 1);
    if (key == kSizeKey) {
      if (!ParseInt64(value, r.Size) || r.Size < 0) return false;
      size = true;
    } else if (key == kTimeKey) {
      if (!ParseInt64(value, r.ModifiedNs)) return false;
      time = true;
    } else if (const int index = BookmarkIndex(key); index >= 0) {
      TStoredBookmark b;
      b.Index = index;
      if (!ParseBookmark(value, b)) return false;
      r.Bookmarks << b;
    }
  }
  std::sort(r.Bookmarks.begin(), r.Bookmarks.end(),
            [](const TStoredBookmark& a, const TStoredBookmark& b) { return a.Index < b.Index; });
  return size && time;
}

// Lines of the format: blank lines, comments, section headers, and keys inside a section.
// Anything else is text the program never wrote.
bool OnlyIniLines(const QStringList& lines) {
  bool inSection = false;
  for (const QString& line : lines) {
    const QStringView t = QStringView(line).trimmed();
    if (t.isEmpty() || t[0] == u';' || t[0] == u'#') continue;
    if (t[0] == u'[') {
      inSection = true;
      continue;
    }
    const qsizetype eq = t.indexOf(u'=');
    if (!inSection || eq <= 0) return false;
  }
  return true;
}

}  // namespace

QList<TStoredBookmark> RestorableBookmarks(const TBookmarkRecord& Record, int64_t Size, int64_t ModifiedNs) {
  const bool unchanged = Size == Record.Size && ModifiedNs == Record.ModifiedNs;
  for (const TStoredBookmark& b : Record.Bookmarks) {
    // The file as it was may hold a bookmark at its end (the append position); a changed one
    // only bookmarks on bytes it has.
    const bool fits = b.Position >= 0 && (unchanged ? b.Position <= Size : b.Position < Size);
    if (!fits) return {};
  }
  return Record.Bookmarks;
}

QString TBookmarkStore::FileNameFor(const QString& SettingsFile) {
  return QFileInfo(SettingsFile).absoluteDir().filePath(kStoreName);
}

bool TBookmarkStore::Storable(const QString& Path) {
  return !Path.isEmpty() && Path.trimmed() == Path && !Path.contains(u'\r') && !Path.contains(u'\n');
}

TBookmarkStore::TBookmarkStore(const QString& FileName) : FIni(FileName) { FIni.SetCaseSensitive(kCaseSensitive); }

bool TBookmarkStore::Load() {
  FRecords.clear();
  if (FIni.Updating()) FIni.CancelUpdate();
  try {
    // One read, under the writers' lock, which stays until Save.
    FIni.BeginUpdate();
  } catch (const EIniFileException&) {
    return false;
  }
  bool intact = OnlyIniLines(FIni.GetStrings());
  QStringList sections;
  FIni.ReadSections(sections);
  for (const QString& section : sections) {
    TBookmarkRecord r;
    if (!ParseRecord(FIni, section, r)) {
      intact = false;
      continue;
    }
    // A file edited by hand may hold more than the program keeps: the oldest go.
    if (!r.Bookmarks.isEmpty() && FRecords.size() < MaxFiles) FRecords << r;
  }
  return intact;
}

const TBookmarkRecord* TBookmarkStore::Find(const QString& Path) const {
  for (const TBookmarkRecord& r : FRecords)
    if (SamePath(r.Path, Path)) return &r;
  return nullptr;
}

bool TBookmarkStore::Remove(const QString& Path) {
  for (qsizetype i = 0; i < FRecords.size(); ++i)
    if (SamePath(FRecords.at(i).Path, Path)) {
      FRecords.removeAt(i);
      return true;
    }
  return false;
}

bool TBookmarkStore::Put(const TBookmarkRecord& Record) {
  if (!Storable(Record.Path)) return false;
  if (Record.Bookmarks.isEmpty()) return Remove(Record.Path);
  TBookmarkRecord r = Record;
  std::sort(r.Bookmarks.begin(), r.Bookmarks.end(),
            [](const TStoredBookmark& a, const TStoredBookmark& b) { return a.Index < b.Index; });
  if (!FRecords.isEmpty() && FRecords.first() == r) return false;
  Remove(r.Path);
  FRecords.prepend(r);
  while (FRecords.size() > MaxFiles) FRecords.removeLast();
  return true;
}

void TBookmarkStore::Save() {
  QStringList lines;
  for (const TBookmarkRecord& r : FRecords) {
    if (!lines.isEmpty()) lines << QString();
    lines << u'[' + r.Path + u']';
    lines << kSizeKey + u'=' + QString::number(r.Size);
    lines << kTimeKey + u'=' + QString::number(r.ModifiedNs);
    for (const TStoredBookmark& b : r.Bookmarks)
      lines << QStringLiteral("%1=%2,%3").arg(b.Index + 1).arg(b.Position).arg(b.InCharField ? kCharField : kHexField);
  }
  if (!FIni.Updating()) FIni.BeginUpdate();
  FIni.SetStrings(lines);
  FIni.EndUpdate();
}
