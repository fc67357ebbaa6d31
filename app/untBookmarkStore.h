// Bookmarks kept with their files between runs: the file "bookmarks.ini" beside the settings
// file, one section per document file named by its full path, holding the file's size and
// modification time when the bookmarks were stored and the set bookmarks by their numbers:
//
//   [/home/anna/daten.bin]
//   Größe=4096
//   Zeit=1710513010123456789
//   1=16,Hex
//   3=200,Zeichen
//
// The sections stand in the order of last use, newest first; at most MaxFiles of them.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "platform/IniFiles.h"

struct TStoredBookmark {
  int Index = 0;  // 0..9; the file and the menus count them from 1
  int Position = -1;
  bool InCharField = false;
  bool operator==(const TStoredBookmark&) const = default;
};

struct TBookmarkRecord {
  QString Path;             // the document file's full path
  int64_t Size = 0;         // the file as it was when the bookmarks were stored
  int64_t ModifiedNs = 0;   // modification time, nanoseconds since 1970
  QList<TStoredBookmark> Bookmarks;  // by index, each index once
  bool operator==(const TBookmarkRecord&) const = default;
};

// The bookmarks that come back for a file now of Size bytes modified at ModifiedNs: all of
// them when size and time are those stored (and every position still fits the file), else
// all of them when every position lies inside the file, else none.
QList<TStoredBookmark> RestorableBookmarks(const TBookmarkRecord& Record, int64_t Size, int64_t ModifiedNs);

class TBookmarkStore {
public:
  static constexpr int MaxFiles = 200;

  // The store that belongs to a settings file: "bookmarks.ini" in the same folder.
  static QString FileNameFor(const QString& SettingsFile);
  // Whether a path can name a section and be read back as it is: one line, no blanks at
  // either end.
  static bool Storable(const QString& Path);

  explicit TBookmarkStore(const QString& FileName);
  const QString& FileName() const { return FIni.FileName(); }

  // Reads the file (a missing one is an empty store). False when it is damaged: it cannot be
  // read, or it holds lines or sections that are no bookmark records; what can be read is
  // kept, the rest is left out (and gone at the next Save). From here until Save, or until
  // the store goes, the other writers of the file wait, so that nothing written in between
  // is lost.
  bool Load();
  // Most recently used first.
  const QList<TBookmarkRecord>& Records() const { return FRecords; }
  const TBookmarkRecord* Find(const QString& Path) const;
  // Puts the record on top, in place of one for the same path; the oldest beyond MaxFiles go.
  // A record without bookmarks removes the path's record instead. True when the store changed.
  bool Put(const TBookmarkRecord& Record);
  bool Remove(const QString& Path);
  // Writes the whole store in one replacing step; raises EIniFileException when the file
  // cannot be read or written (the old one stays as it was).
  void Save();

private:
  TIniFile FIni;
  QList<TBookmarkRecord> FRecords;
};
