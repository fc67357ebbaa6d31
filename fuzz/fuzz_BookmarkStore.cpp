// The bookmark store read from arbitrary bytes: what it reads survives a write and a read
// unchanged, stays within its limits, and the restore rule never hands back a bookmark that
// does not fit the file.
#include "FuzzSupport.h"
#include "app/untBookmarkStore.h"
#include "platform/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = FuzzFile("bookmarks.ini", Data, Size);
  TBookmarkStore store(path);
  store.Load();
  if (store.Records().size() > TBookmarkStore::MaxFiles) FuzzFinding("more records than the store keeps");

  for (const TBookmarkRecord& r : store.Records()) {
    if (r.Bookmarks.isEmpty() || r.Bookmarks.size() > 10) FuzzFinding("a record with no or too many bookmarks");
    if (store.Find(r.Path) == nullptr) FuzzFinding("a record that cannot be found by its path");
    for (const TStoredBookmark& b : r.Bookmarks)
      if (b.Index < 0 || b.Index > 9 || b.Position < 0) FuzzFinding("a bookmark out of range");
    // The file as stored, then grown by a byte with a new time, then cut in half.
    const int64_t sizes[] = {r.Size, r.Size < INT64_MAX ? r.Size + 1 : 0, r.Size / 2};
    for (int64_t size : sizes)
      for (const TStoredBookmark& b : RestorableBookmarks(r, size, size != r.Size ? r.ModifiedNs ^ 1 : r.ModifiedNs))
        if (b.Position > size || (size != r.Size && b.Position >= size)) FuzzFinding("a bookmark outside the file");
  }

  // Using a file again puts it on top; the store keeps its limit.
  TBookmarkRecord used;
  used.Path = QStringLiteral("/fuzz/used.bin");
  used.Size = 10;
  used.Bookmarks = {{9, 3, true}};
  store.Put(used);
  if (store.Records().first().Path != used.Path || store.Records().size() > TBookmarkStore::MaxFiles)
    FuzzFinding("the record put last is not on top");

  const QString copy = FuzzFile("copy.ini", nullptr, 0);
  QFile::remove(copy);
  TBookmarkStore written(copy);
  for (auto it = store.Records().crbegin(); it != store.Records().crend(); ++it) written.Put(*it);
  try {
    written.Save();
  } catch (const EIniFileException&) {
    return 0;
  }
  TBookmarkStore back(copy);
  if (!back.Load()) FuzzFinding("the program's own store reads as damaged");
  if (back.Records() != store.Records()) FuzzFinding("the records changed in a round trip");
  return 0;
}
