// The store of bookmarks kept with their files: its file form, the most recently used order
// with its limit, what a damaged file gives, and which stored bookmarks come back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/untBookmarkStore.h"
#include "common/TempDir.h"
#include "platform/IniFiles.h"

namespace {

// Tests a store that keeps, for each file path, the file's size, its modification time and its
// numbered bookmarks, written as one section per file. Record and Paths build the input and read
// back the order of Records(). Each test makes its own TempDir, so no store file is shared between
// tests. Put adds or replaces a record at the front, Save writes the store, and Load on a second
// store reads it back, so the round trip is checked by comparing the two stores.
// RestorableBookmarks is checked with no file at all: from a record and the file's current size
// and time, it decides whether the bookmarks come back.
TBookmarkRecord Record(const QString& path, int64_t size, int64_t time, QList<TStoredBookmark> marks) {
  TBookmarkRecord r;
  r.Path = path;
  r.Size = size;
  r.ModifiedNs = time;
  r.Bookmarks = marks;
  return r;
}

// Collects the stored paths in Records() order, which the most-recently-used test reads as newest
// first.
QStringList Paths(const TBookmarkStore& s) {
  QStringList paths;
  for (const TBookmarkRecord& r : s.Records()) paths << r.Path;
  return paths;
}

}  // namespace

TEST(BookmarkStore, LivesBesideTheSettingsFile) {
  // The store file goes in the settings file's folder under its own fixed name, whatever the
  // settings file is called.
  EXPECT_EQ(TBookmarkStore::FileNameFor(QStringLiteral("/etc/zq/ZQHEXeditor.ini")),
            QStringLiteral("/etc/zq/bookmarks.ini"));
}

TEST(BookmarkStore, WritesOneSectionPerFileAndReadsItBack) {
  TempDir d;
  const QString file = d.Path(QStringLiteral("bookmarks.ini"));
  TBookmarkStore store(file);
  ASSERT_TRUE(store.Load());  // no file yet: an empty store
  EXPECT_TRUE(store.Records().isEmpty());
  // Paths that a section line must hold as they are: "]" inside, umlauts, letter case.
  const QString odd = QStringLiteral("/tmp/a]b [Übung].bin");
  // The text expected below writes each bookmark under its number plus one: bookmark 2 becomes
  // "3=200,Zeichen" and bookmark 0 becomes "1=16,Hex". The char-field flag chooses between Zeichen
  // and Hex.
  EXPECT_TRUE(store.Put(Record(QStringLiteral("/data/x.bin"), 4096, 1710513010123456789,
                               {{2, 200, true}, {0, 16, false}})));
  // A negative time is kept as it is and written as Zeit=-5.
  EXPECT_TRUE(store.Put(Record(odd, 10, -5, {{9, 10, false}})));
  // This path differs from /data/x.bin only in letter case, so it gets a record of its own.
  EXPECT_TRUE(store.Put(Record(QStringLiteral("/data/X.bin"), 1, 2, {{4, 0, true}})));
  store.Save();

  // Sections come newest Put first, and the last section has no blank line after it. Within a
  // section, size and time come first, then the bookmarks sorted by key, so 1=16 comes before
  // 3=200 although bookmark 2 was passed first.
  EXPECT_EQ(QString::fromUtf8(TempDir::Read(file)),
            QStringLiteral("[/data/X.bin]\nGröße=1\nZeit=2\n5=0,Zeichen\n\n"
                           "[/tmp/a]b [Übung].bin]\nGröße=10\nZeit=-5\n10=10,Hex\n\n"
                           "[/data/x.bin]\nGröße=4096\nZeit=1710513010123456789\n1=16,Hex\n3=200,Zeichen\n"));

  TBookmarkStore again(file);
  ASSERT_TRUE(again.Load());
  // Comparing the whole record lists checks that order, paths, sizes, times and bookmarks all
  // survive the round trip.
  ASSERT_EQ(again.Records(), store.Records());
  // The path with "]" and brackets is found by its exact string, so the section line kept it
  // unchanged.
  ASSERT_NE(again.Find(odd), nullptr);
  EXPECT_EQ(again.Find(QStringLiteral("/data/x.bin"))->Bookmarks,
            QList<TStoredBookmark>({{0, 16, false}, {2, 200, true}}));  // in number order
  EXPECT_EQ(again.Find(QStringLiteral("/data/x.bin"))->Size, 4096);
  EXPECT_EQ(again.Find(QStringLiteral("/data/X.bin"))->Size, 1);  // another file than x.bin
  EXPECT_EQ(again.Find(QStringLiteral("/data/y.bin")), nullptr);
}

TEST(BookmarkStore, KeepsTheTwoHundredMostRecentlyUsedFiles) {
  TempDir d;
  const QString file = d.Path(QStringLiteral("bookmarks.ini"));
  TBookmarkStore store(file);
  // Fills the store to exactly MaxFiles records. File i gets time i and a bookmark at position i %
  // 100.
  for (int i = 0; i < TBookmarkStore::MaxFiles; ++i)
    store.Put(Record(QStringLiteral("/f/%1").arg(i), 100, i, {{0, i % 100, false}}));
  // Using the oldest file again brings it to the top: the next new file drops file 1.
  store.Put(Record(QStringLiteral("/f/0"), 100, 0, {{0, 1, false}}));
  // After /f/0 moved to the top, /f/1 is the oldest. This new path makes MaxFiles + 1 records, so
  // /f/1 falls off the end.
  store.Put(Record(QStringLiteral("/f/new"), 100, 0, {{0, 1, false}}));
  store.Save();

  TBookmarkStore again(file);
  ASSERT_TRUE(again.Load());
  const QStringList paths = Paths(again);
  ASSERT_EQ(paths.size(), TBookmarkStore::MaxFiles);
  // Newest first: /f/new, then the reused /f/0, then /f/199, the last file of the loop. The tail
  // ends at /f/2 because /f/1 is gone.
  EXPECT_EQ(paths.mid(0, 3), QStringList({"/f/new", "/f/0", "/f/199"}));
  EXPECT_EQ(paths.last(), QStringLiteral("/f/2"));
  EXPECT_FALSE(paths.contains(QStringLiteral("/f/1")));
}

TEST(BookmarkStore, PutTellsWhetherAnythingChanged) {
  TempDir d;
  TBookmarkStore store(d.Path(QStringLiteral("bookmarks.ini")));
  const TBookmarkRecord a = Record(QStringLiteral("/a"), 10, 1, {{1, 5, false}});
  EXPECT_TRUE(store.Put(a));
  EXPECT_FALSE(store.Put(a));  // the same again: nothing to write
  EXPECT_FALSE(store.Put(Record(QStringLiteral("/b"), 10, 1, {})));  // nothing stored, nothing set
  EXPECT_TRUE(store.Put(Record(QStringLiteral("/a"), 10, 1, {})));   // every bookmark removed
  // Put with an empty bookmark list removes the record instead of keeping an empty section.
  EXPECT_TRUE(store.Records().isEmpty());
  // Names a section line cannot give back as they are.
  for (const char* bad : {"", " /lead", "/trail ", "/two\nlines"})
    EXPECT_FALSE(store.Put(Record(QString::fromUtf8(bad), 1, 1, {{0, 0, false}}))) << bad;
}

// Each damaged file still gives what can be read of it, and tells that it is damaged.
TEST(BookmarkStore, ADamagedFileGivesItsReadableRecords) {
  // The one well-formed section that every case contains, so a count of 1 means only /good
  // survived.
  const QByteArray good = "[/good]\nGröße=10\nZeit=1\n1=2,Hex\n";
  struct TCase {
    const char* Name;
    QByteArray Text;
    bool Intact;
    int Records;
  } cases[] = {
      {"intact, with a comment and a key of a later version", good + "; note\nFarbe=rot\n", true, 1},
      {"binary junk", QByteArray("\x00\x01\xff\xfe\x03junk\n", 10), false, 0},
      {"junk lines after a record", good + "zzz\n", false, 1},
      {"a key before any section", "k=v\n" + good, false, 1},
      {"no size", "[/a]\nZeit=1\n1=2,Hex\n" + good, false, 1},
      {"size not a number", "[/a]\nGröße=zehn\nZeit=1\n1=2,Hex\n" + good, false, 1},
      {"negative size", "[/a]\nGröße=-1\nZeit=1\n1=2,Hex\n" + good, false, 1},
      {"no time", "[/a]\nGröße=10\n1=2,Hex\n" + good, false, 1},
      {"position not a number", "[/a]\nGröße=10\nZeit=1\n1=x,Hex\n" + good, false, 1},
      {"negative position", "[/a]\nGröße=10\nZeit=1\n1=-2,Hex\n" + good, false, 1},
      {"position beyond 32 bits", "[/a]\nGröße=10\nZeit=1\n1=4294967296,Hex\n" + good, false, 1},
      {"unknown field", "[/a]\nGröße=10\nZeit=1\n1=2,Oktal\n" + good, false, 1},
      {"no field", "[/a]\nGröße=10\nZeit=1\n1=2\n" + good, false, 1},
      {"a number given twice: the first counts", "[/a]\nGröße=10\nZeit=1\n1=2,Hex\n1=x\n" + good, true, 2},
      {"an empty section name", "[]\nGröße=10\nZeit=1\n1=2,Hex\n" + good, false, 1},
      {"bookmark 11 is no bookmark (passed over)", "[/a]\nGröße=10\nZeit=1\n11=2,Hex\n" + good, true, 1},
  };
  // Each case writes its text into a fresh folder, so no case sees another case's store.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir d;
    TBookmarkStore store(d.Write(QStringLiteral("bookmarks.ini"), c.Text));
    // Load returns false on damage but still fills Records from the readable sections, and a bad
    // section is dropped whole. The section whose only key is 11 leaves no record, yet the file
    // still counts as intact.
    EXPECT_EQ(store.Load(), c.Intact);
    EXPECT_EQ(store.Records().size(), c.Records);
    // When only one record survives it must be /good, which shows the damaged /a section was the
    // one dropped.
    if (c.Records == 1) {
      EXPECT_EQ(store.Records().first().Path, QStringLiteral("/good"));
    }
  }
}

TEST(BookmarkStore, AFolderInItsPlaceIsDamagedAndCannotBeWritten) {
  TempDir d;
  const QString file = d.Path(QStringLiteral("bookmarks.ini"));
  // A folder is made at the store's own path: the path exists but cannot be read as a file.
  ASSERT_TRUE(QDir().mkpath(file));
  TBookmarkStore store(file);
  EXPECT_FALSE(store.Load());
  store.Put(Record(QStringLiteral("/a"), 1, 1, {{0, 0, false}}));
  // Save reports the failure by throwing EIniFileException, and the folder is left in place
  // afterwards.
  EXPECT_THROW(store.Save(), EIniFileException);
  EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST(BookmarkStore, WhichBookmarksComeBack) {
  // The last bookmark of r is at 99, so any size of 100 or more holds every position, and 99 does
  // not.
  const TBookmarkRecord r = Record(QStringLiteral("/a"), 150, 5000, {{0, 10, false}, {3, 99, true}});
  // A bookmark at 100 in a 100-byte file points just past the last byte. The cases show it comes
  // back only while the time is unchanged.
  const TBookmarkRecord atEnd = Record(QStringLiteral("/a"), 100, 5000, {{0, 100, false}});
  struct TCase {
    const char* Name;
    const TBookmarkRecord& Stored;
    int64_t Size, Time;
    bool Back;
  } cases[] = {
      {"unchanged", r, 150, 5000, true},
      {"newer, same size", r, 150, 6000, true},
      {"grown", r, 200, 6000, true},
      {"shrunk, every position inside", r, 100, 7000, true},
      {"shrunk below the last position", r, 99, 6000, false},
      {"same time, other size", r, 99, 5000, false},
      {"at the end of an unchanged file", atEnd, 100, 5000, true},
      {"at the end of a changed file", atEnd, 100, 5001, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The result is either the whole stored list or an empty one. Example: r at size 100 and time
    // 7000 gives both bookmarks back, since 99 < 100. At size 99, position 99 lies outside and
    // nothing comes back.
    const QList<TStoredBookmark> back = RestorableBookmarks(c.Stored, c.Size, c.Time);
    EXPECT_EQ(back, c.Back ? c.Stored.Bookmarks : QList<TStoredBookmark>());
  }
}
