// Editing operations and undo against a plain byte vector, then the rules that matter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

#include "EditorFixture.h"
#include "common/EditingModel.h"
#include "common/TempDir.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditor/VXHUndoStorage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the editor's bytes into a vector, from DataPointer over DataSize bytes, so each check
// compares values rather than the editor's own buffer.
Bytes Doc(const TCustomVXHexEditor& ed) { return Bytes(ed.DataPointer(), ed.DataPointer() + ed.DataSize()); }

// Byte i holds i truncated to eight bits, so 300 bytes run 0..255 and then 0..43 again.
Bytes CountingBytes(int n) {
  Bytes b(n);
  for (int i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// Writes two uppercase hex digits and a space per byte, then drops the last space: {0x12, 0x34}
// gives "12 34", and an empty vector gives "". The four-char buffer holds the two digits, the
// space and the terminator.
std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t x : b) {
    snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Wraps the vector in a QByteArray and goes through the shared LoadBytes helper, so these tests
// load exactly as the others do.
void Load(TCustomVXHexEditor& ed, const Bytes& b) {
  LoadBytes(ed, QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size())));
}

}  // namespace

// Each of 300 seeds starts from up to 39 random bytes and runs 30 model steps, in insert mode for
// even seeds; undoing the whole unlimited history must then give back the starting bytes exactly.
TEST(EditingModel, RandomSequencesMatchTheModelAndUndoToTheOriginal) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    TCustomVXHexEditor ed;
    ed.SetMaxUndo(0);  // keep every step
    Bytes original(rng() % 40);
    for (auto& x : original) x = static_cast<uint8_t>(rng());
    TEditingModel model(ed, original);
    if (seed % 2 == 0) ed.SetInsertMode(true);
    std::vector<std::string> ops;
    for (int step = 0; step < 30; ++step) {
      const std::string op = model.Step(rng);
      ops.push_back(op);
      // A step whose text starts with DIVERGED means the model and the editor disagreed while
      // applying it; Check returns an empty string only when their bytes and state still match.
      ASSERT_FALSE(op.starts_with("DIVERGED")) << "seed " << seed << " step " << step << ": " << op;
      ASSERT_EQ(model.Check(), "") << "seed " << seed << " step " << step << " " << op;
    }
    while (ed.CanUndo()) ed.Undo();
    // Comparing the Hex strings makes a failure print both byte lists in readable form.
    ASSERT_EQ(Hex(Doc(ed)), Hex(original)) << "seed " << seed << ", after " << ops.size() << " steps";
  }
}

// A long run through every operation, undo, redo, groups, find and replace-all, with and
// without the undo limit trimming the history. ZQ_SOAK_STEPS sets the number of steps (a
// soak run takes 1000000); the default keeps the sanitizer build under a minute.
TEST(EditingModel, LongRunFollowsTheHistoryThroughTrimming) {
  // A value atol cannot read gives 0, and the max with 1 still runs at least one step.
  const char* env = std::getenv("ZQ_SOAK_STEPS");
  const long steps = env ? std::max(1L, std::atol(env)) : 100000;
  // After at most kRun steps a fresh editor starts with a new undo limit, starting bytes and input
  // mode, so trimming is met from many starting points.
  constexpr int kRun = 1000;
  std::mt19937 rng(20261212);
  // done counts steps over all runs, so the inner loop may stop a run early once the total is
  // reached.
  for (long done = 0, run = 0; done < steps; ++run) {
    TCustomVXHexEditor ed;
    // Zero appears twice, so two runs in five keep the whole history and the other three trim it
    // at different sizes.
    const int limits[] = {0, 0, 400, 1500, 6000};
    ed.SetMaxUndo(limits[rng() % 5]);
    Bytes original(rng() % 100);
    for (auto& x : original) x = static_cast<uint8_t>(rng());
    TEditingModel model(ed, original);
    ed.SetInsertMode(rng() % 2 == 0);
    for (int step = 0; step < kRun && done < steps; ++step, ++done) {
      const std::string op = model.Step(rng);
      ASSERT_FALSE(op.starts_with("DIVERGED")) << "run " << run << " step " << step << ": " << op;
      ASSERT_EQ(model.Check(), "") << "run " << run << " step " << step << " " << op << " (limit "
                                   << ed.MaxUndo() << ")";
    }
  }
}

// ---------------------------------------------------------------- focused cases

class Editing : public ::testing::Test {
protected:
  // Each focused test starts from 32 bytes holding 0..31, so a byte's value also tells where it
  // came from.
  TCustomVXHexEditor ed;
  void SetUp() override { LoadBytes(ed, Counting(32)); }
  Bytes Bytes_() const { return Doc(ed); }
};

// Writing the value already there (3 at 3) records nothing and leaves the document unmodified; a
// real change marks only its byte, and undoing it clears both the mark and the modified flag.
TEST_F(Editing, ChangeByteRecordsMarksAndModifies) {
  ed.ChangeByte(3, 3, 3, QString());
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_FALSE(ed.Modified());
  ed.ChangeByte(3, 3, 0xAA, QString());
  EXPECT_EQ(ed.GetByte(3), 0xAA);
  EXPECT_TRUE(ed.HasChanged(3));
  EXPECT_FALSE(ed.HasChanged(4));
  EXPECT_TRUE(ed.Modified());
  // With an empty description argument the record carries this default text.
  EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Ändere Byte(s)"));
  ed.Undo();
  EXPECT_EQ(ed.GetByte(3), 3);
  EXPECT_FALSE(ed.HasChanged(3));
  EXPECT_FALSE(ed.Modified());
}

// Bytes 4 and 5 hold 04 05, matching the old word 0x0504 low byte first; the new word 0x0599
// changes only the low byte, so only byte 4 gets a change mark.
TEST_F(Editing, ChangeWordMarksOnlyTheBytesThatDiffer) {
  ed.ChangeWord(4, 0x0504, 0x0599, QString());
  EXPECT_EQ(ed.GetByte(4), 0x99);
  EXPECT_EQ(ed.GetByte(5), 0x05);
  EXPECT_TRUE(ed.HasChanged(4));
  EXPECT_FALSE(ed.HasChanged(5));
}

// Three bytes inserted at 5 occupy 5..7, so the selection spans them with the anchor on the first
// and the caret on the last. Appending two bytes to the 35-byte document puts them at 35 and 36.
TEST_F(Editing, InsertSelectsTheNewBytesWithTheCaretOnTheLast) {
  const uint8_t b[3] = {0xA, 0xB, 0xC};
  ed.InsertBuffer(b, 3, 5, QString(), true);
  EXPECT_EQ(ed.SelAnchor(), 5);
  EXPECT_EQ(ed.SelLow(), 5);
  EXPECT_EQ(ed.SelHigh(), 7);
  EXPECT_EQ(ed.CaretPosition(), 7);
  ed.AppendBuffer(b, 2, QString(), true);
  EXPECT_EQ(ed.CaretPosition(), 35);
  EXPECT_EQ(ed.SelLow(), 35);
  EXPECT_EQ(ed.SelHigh(), 36);
  EXPECT_EQ(ed.DataSize(), 37);
}

// The selection 2..6 covers five bytes, and two replace them: 32 − 5 + 2 = 29, and old byte 7 now
// sits at 4.
TEST_F(Editing, ReplaceSelectionPutsTheAnchorOnTheLastNewByte) {
  ed.SelectRange(2, 6);
  const uint8_t b[2] = {0xEE, 0xFF};
  ed.ReplaceSelection(b, 2, QString(), true);
  EXPECT_EQ(ed.DataSize(), 29);
  EXPECT_EQ(ed.GetByte(2), 0xEE);
  EXPECT_EQ(ed.GetByte(4), 7);
  EXPECT_EQ(ed.SelAnchor(), 3);
  EXPECT_EQ(ed.SelLow(), 2);
  EXPECT_EQ(ed.SelHigh(), 3);
}

// With the size fixed, every insertion and deletion is a no-op and records no undo step; the bytes
// are checked against the original 32.
TEST_F(Editing, NoSizeChangeRefusesResizingAndClipsReplacements) {
  ed.SetNoSizeChange(true);
  const uint8_t b[4] = {0xA1, 0xA2, 0xA3, 0xA4};
  ed.InsertBuffer(b, 4, 0, QString(), true);
  ed.AppendBuffer(b, 4, QString(), true);
  ed.Seek(3, 0);
  ed.DeleteAtCaret(false, QString());
  ed.DeleteAtCaret(true, QString());
  ed.DeleteSelection(QString());
  EXPECT_FALSE(ed.InsertNibble(2, true, QString()));
  EXPECT_FALSE(ed.DeleteNibble(2, true, QString()));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(ed.DataPointer()), 32), Counting(32));
  EXPECT_EQ(ed.DataSize(), 32);
  EXPECT_FALSE(ed.CanUndo());

  ed.SelectRange(10, 11);  // more bytes than selected: only two are written
  ed.ReplaceSelection(b, 4, QString(), true);
  EXPECT_EQ(ed.DataSize(), 32);
  EXPECT_EQ(ed.GetByte(10), 0xA1);
  EXPECT_EQ(ed.GetByte(11), 0xA2);
  EXPECT_EQ(ed.GetByte(12), 12);
  ed.SelectRange(20, 25);  // fewer: only the first bytes of the selection change
  ed.ReplaceSelection(b, 2, QString(), true);
  EXPECT_EQ(ed.DataSize(), 32);
  EXPECT_EQ(ed.GetByte(20), 0xA1);
  EXPECT_EQ(ed.GetByte(21), 0xA2);
  EXPECT_EQ(ed.GetByte(22), 22);
}

// On an empty document changes, deletions and seeks do nothing (Seek returns -1); an inserted
// half-byte yields one zero byte.
TEST(EditingEmpty, OnlyInsertionsWorkOnAnEmptyDocument) {
  TCustomVXHexEditor ed;
  const uint8_t b[2] = {1, 2};
  ed.ChangeByte(0, 0, 1, QString());
  ed.DeleteSelection(QString());
  ed.DeleteAtCaret(false, QString());
  EXPECT_FALSE(ed.DeleteNibble(0, true, QString()));
  EXPECT_EQ(ed.Seek(0, 0), -1);
  EXPECT_EQ(ed.DataSize(), 0);
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_TRUE(ed.InsertNibble(0, true, QString()));
  EXPECT_EQ(Doc(ed), Bytes({0}));
  ed.Undo();
  // After the undo the document is empty again, and with nothing selected the replacement is
  // inserted at the caret.
  ed.ReplaceSelection(b, 2, QString(), true);  // inserts at the caret
  EXPECT_EQ(Doc(ed), Bytes({1, 2}));
}

// With four-byte units the caret at 6 lies in unit 4..7, and Delete removes that unit, so byte 4
// becomes 8. Backspace from 6 in insert mode removes the unit before, 0..3, so byte 0 becomes 4.
TEST_F(Editing, DeleteAtCaretWorksInUnits) {
  ed.SetBytesPerUnit(4);
  ed.Seek(6, 0);
  ed.DeleteAtCaret(false, QString());
  EXPECT_EQ(ed.DataSize(), 28);
  EXPECT_EQ(ed.GetByte(4), 8);
  ed.Undo();
  ed.SetInsertMode(true);
  ed.Seek(6, 0);
  ed.DeleteAtCaret(true, QString());
  EXPECT_EQ(ed.DataSize(), 28);
  EXPECT_EQ(ed.GetByte(0), 4);
}

// Ten bytes in four-byte units leave a last unit 8..9 of two bytes; backspace from the end
// position 10 removes only byte 9, leaving 0..8.
TEST(EditingUnits, BackspaceAtTheEndOfAnUnevenDocumentTakesOneByte) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(10));
  ed.SetBytesPerUnit(4);
  ed.SetInsertMode(true);
  const TGridCoord end = ed.PositionToCell(10, false);
  ed.MoveCurrentCell(end.X, end.Y, true);
  ASSERT_EQ(ed.CellToPosition(ed.Col(), ed.Row()), 10);
  ed.DeleteAtCaret(true, QString());
  EXPECT_EQ(Doc(ed), CountingBytes(9));
}

// Traced on nibbles 1 2 3 4: inserting a low half at 0 gives 1 0 2 3 4, padded with a zero nibble
// to 10 23 40, so insertion grows the document by a byte. Deleting the high half at 0 gives 2 3 4
// plus a zero nibble, 23 40, so deletion keeps the size. Undo must restore "12 34" in every case.
TEST(EditingNibbles, HalfByteShiftsMatchTheExamples) {
  const struct {
    bool Insert, High;
    int Position;
    Bytes Expected;
  } cases[] = {
      {true, false, 0, {0x10, 0x23, 0x40}}, {true, true, 0, {0x01, 0x23, 0x40}},
      {false, true, 0, {0x23, 0x40}},       {false, false, 0, {0x13, 0x40}},
      {false, false, 1, {0x12, 0x30}},      {false, true, 1, {0x12, 0x40}},
      {true, true, 1, {0x12, 0x03, 0x40}},
  };
  for (const auto& c : cases) {
    TCustomVXHexEditor ed;
    Load(ed, {0x12, 0x34});
    const bool done = c.Insert ? ed.InsertNibble(c.Position, c.High, QString())
                               : ed.DeleteNibble(c.Position, c.High, QString());
    EXPECT_TRUE(done);
    EXPECT_EQ(Hex(Doc(ed)), Hex(c.Expected)) << c.Insert << c.High << c.Position;
    ed.Undo();
    EXPECT_EQ(Hex(Doc(ed)), "12 34");
  }
}

// The data is i·37 + 11 truncated to eight bits. Positions 950..999 leave tails of 49 down to 0
// bytes behind the shift.
TEST(EditingNibbles, LongTailsShiftAcrossWordBoundaries) {
  Bytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  // Every tail length from 0 to 49 bytes meets the vector blocks' edges at another place.
  std::vector<int> positions{0, 3, 7, 8, 500};
  for (int p = 950; p < 1000; ++p) positions.push_back(p);
  for (int p : positions) {
    for (bool high : {true, false}) {
      TCustomVXHexEditor ed;
      Load(ed, data);
      // The expected result comes from the nibble list: a zero goes in at nibble 2p for the high
      // half or 2p + 1 for the low one, and a zero nibble is appended to complete the new last
      // byte.
      ed.InsertNibble(p, high, QString());
      Bytes nib = Nibbles(data);
      nib.insert(nib.begin() + 2 * p + (high ? 0 : 1), 0);
      nib.push_back(0);
      ASSERT_EQ(Doc(ed), FromNibbles(nib)) << p << high;
      // Deleting the same half-byte shifts the tail back and pads the end with a zero nibble, so
      // the document keeps the extra byte that is popped before comparing.
      ed.DeleteNibble(p, high, QString());
      Bytes back = Doc(ed);
      back.pop_back();
      ASSERT_EQ(Hex(back), Hex(data)) << p << high;
    }
  }
}

// As the expected values show, origin 0 counts from the start, origin 1 from the caret and origin
// 2 from the last byte, with results clamped to 0..31. For example, 10 − 3 = 7, and 7 + 99 clamps
// to 31.
TEST_F(Editing, SeekClampsAndMovesTheCaret) {
  EXPECT_EQ(ed.Seek(0, 2), 31);
  EXPECT_EQ(ed.CaretPosition(), 31);
  EXPECT_EQ(ed.Seek(-5, 0), 0);
  EXPECT_EQ(ed.Seek(10, 0), 10);
  EXPECT_EQ(ed.Seek(-3, 1), 7);
  EXPECT_EQ(ed.Seek(99, 1), 31);
}

TEST_F(Editing, SetAsTextReplacesEverything) {
  // SetAsText replaces all 32 bytes with the two bytes the chosen translation gives for the text.
  ed.SetTranslation(tkBCD);
  ed.SetAsText(QStringLiteral("AB"));
  EXPECT_EQ(Doc(ed), Bytes({0xC1, 0xC2}));
}

// Deleting 0..4 removes five bytes, so the bookmark at 20 moves to 15; the one at 2 lies inside
// the deleted range and keeps its offset. Undo moves the first back to 20.
TEST_F(Editing, DeletingInFrontOfABookmarkMovesIt) {
  ed.ToggleBookmark(1, 20, false);
  ed.ToggleBookmark(2, 2, false);
  ed.SelectRange(0, 4);
  ed.DeleteSelection(QString());
  EXPECT_EQ(ed.Bookmark(1).Position, 15);
  EXPECT_EQ(ed.Bookmark(2).Position, 2);  // inside the deleted range: kept
  ed.Undo();
  EXPECT_EQ(ed.Bookmark(1).Position, 20);
}

// The deletion moves the bookmark at 25 to 20; undo must shift it back without moving the one at
// 3, which lies before the removed range.
TEST_F(Editing, UndoingARemovalLeavesBookmarksBeforeItAlone) {
  ed.ToggleBookmark(0, 3, false);
  ed.ToggleBookmark(1, 25, false);
  ed.SelectRange(10, 14);
  ed.DeleteSelection(QString());
  ed.Undo();
  EXPECT_EQ(ed.Bookmark(0).Position, 3);
  EXPECT_EQ(ed.Bookmark(1).Position, 25);
}

// Two selected bytes replaced by five grow the document by three, so the bookmark at 12 moves to
// 15; undo brings it back.
TEST_F(Editing, GrowingReplacementMovesTheBookmarksAfterIt) {
  ed.ToggleBookmark(0, 12, false);
  ed.SelectRange(10, 11);
  const uint8_t b[5] = {};
  ed.ReplaceSelection(b, 5, QString(), true);
  EXPECT_EQ(ed.Bookmark(0).Position, 15);
  ed.Undo();
  EXPECT_EQ(ed.Bookmark(0).Position, 12);
}

// Four bytes inserted at 30 shift the bookmark at 31 to 35, which still lies inside the 36-byte
// document.
TEST_F(Editing, InsertingPastTheOldEndKeepsBookmarksThatStillFit) {
  ed.ToggleBookmark(0, 31, false);
  const uint8_t b[4] = {};
  ed.InsertBuffer(b, 4, 30, QString(), false);
  EXPECT_EQ(ed.Bookmark(0).Position, 35);
}

// ---------------------------------------------------------------- growth

// Inserts in the middle until the buffer has moved from the heap to a mapping of its own and
// grown several times more; the bytes and the whole history survive every step.
TEST(Growth, ManyGrowthStepsKeepBytesAndHistory) {
  // Forty 300 KiB chunks grow 1000 bytes to about 12 MB. Recording each insert position lets the
  // model undo the chunks in reverse order.
  TCustomVXHexEditor ed;
  Bytes model = CountingBytes(1000);
  Load(ed, model);
  ed.SetMaxUndo(0);
  std::mt19937 rng(3);
  std::vector<size_t> positions;
  Bytes chunk(300 * 1024);
  for (int step = 0; step < 40; ++step) {
    for (auto& x : chunk) x = static_cast<uint8_t>(rng());
    const size_t pos = rng() % (model.size() + 1);
    ed.InsertBuffer(chunk.data(), static_cast<int>(chunk.size()), static_cast<int>(pos), QString(), false);
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(pos), chunk.begin(), chunk.end());
    positions.push_back(pos);
    ASSERT_EQ(Doc(ed), model) << "step " << step;
  }
  // Each undo removes the most recent chunk, so the model erases the chunk at the last recorded
  // position.
  while (!positions.empty()) {
    ASSERT_TRUE(ed.CanUndo());
    ed.Undo();
    const auto at = model.begin() + static_cast<std::ptrdiff_t>(positions.back());
    model.erase(at, at + static_cast<std::ptrdiff_t>(chunk.size()));
    positions.pop_back();
    ASSERT_EQ(Doc(ed), model) << "undo back to step " << positions.size();
  }
  EXPECT_EQ(model, CountingBytes(1000));
  EXPECT_FALSE(ed.CanUndo());
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer is detected through the GCC macro, or through clang's __has_feature where
// that exists.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Files loaded into fresh memory and into the memory a closed document left (a smaller file
// into a larger block, then a file larger than the block) grow, shrink, undo and save byte for
// byte; nothing of an earlier document shows.
TEST(Growth, LoadedFilesGrowShrinkUndoAndSaveByteForByte) {
  TempDir dir;
  TCustomVXHexEditor ed;
  ed.SetMaxUndo(0);
  std::mt19937 rng(5);
  // The same editor loads 12 MiB, then 9 MiB and then 20 MiB + 123 bytes, each with its own
  // pattern seeded by its size.
  for (const int size : {12 << 20, 9 << 20, (20 << 20) + 123}) {
    const QByteArray file = TempDir::Pattern(size, static_cast<unsigned>(size));
    ed.LoadFromFile(dir.Write(QStringLiteral("in.bin"), file));
    Bytes model(file.begin(), file.end());
    ASSERT_EQ(Doc(ed), model) << size;

    Bytes chunk(3 << 20);
    for (auto& x : chunk) x = static_cast<uint8_t>(rng());
    ed.InsertBuffer(chunk.data(), static_cast<int>(chunk.size()), 0, QString(), false);
    model.insert(model.begin(), chunk.begin(), chunk.end());
    ASSERT_EQ(Doc(ed), model) << size;
    const int at = size / 3;
    // Seven bytes replace 5 MiB at size/3 of the grown document, shrinking it; the model mirrors
    // this with an erase and an insert.
    ed.OverwriteBuffer(chunk.data(), at, 5 << 20, 7, QString(), false);
    model.erase(model.begin() + at, model.begin() + at + (5 << 20));
    model.insert(model.begin() + at, chunk.begin(), chunk.begin() + 7);
    ASSERT_EQ(Doc(ed), model) << size;

    const QString out = dir.Path(QStringLiteral("out.bin"));
    ed.SaveToFile(out, false);
    const QByteArray saved = TempDir::Read(out);
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), model) << size;
    while (ed.CanUndo()) ed.Undo();
    // After every undo the bytes must equal the loaded file again.
    ASSERT_EQ(Doc(ed), Bytes(file.begin(), file.end())) << size;
    ed.SaveToFile(out, true);
    EXPECT_EQ(TempDir::Read(out), file) << size;
    ed.CreateEmptyFile(QString());  // its memory waits for the next load
  }
}

// Inserts `bytes` at 0 with the address space limited to what the process has now and
// `headroom` bytes more; `refused` tells whether the editor ran out of memory. False when the
// limit could not be set.
bool InsertWithin(TCustomVXHexEditor& ed, const Bytes& bytes, int64_t headroom, bool& refused) {
  // The first field of /proc/self/statm is the process's total size in pages; times the page size
  // plus headroom, it becomes the new address-space limit.
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  struct rlimit saved {};
  // Any failure before setrlimit returns false with the limit unchanged.
  if (pages <= 0 || ::getrlimit(RLIMIT_AS, &saved) != 0) return false;
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                   static_cast<rlim_t>(headroom);
  if (::setrlimit(RLIMIT_AS, &tight) != 0) return false;
  refused = false;
  try {
    ed.InsertBuffer(bytes.data(), static_cast<int>(bytes.size()), 0, QString(), false);
  } catch (const EOutOfMemory&) {
    refused = true;
  }
  ::setrlimit(RLIMIT_AS, &saved);
  return true;
}

// Memory that cannot be had refuses the change before anything is recorded or moved.
TEST(Growth, OutOfMemoryRefusesTheChangeAndRecordsNothing) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's own mappings need the address space";
  TCustomVXHexEditor ed;
  // A 4 MiB document with one recorded change receives a 256 MiB insertion but only 64 MiB of
  // headroom, so the insertion must be refused.
  const Bytes original = CountingBytes(4 << 20);
  Load(ed, original);
  ed.ChangeByte(5, 5, 0x55, QString());
  const int records = ed.UndoStorage().RecordCount();
  const int64_t undoSize = ed.UndoStorage().Size();
  const Bytes big(256 << 20, 0xEE);
  const Bytes before = Doc(ed);

  bool refused = false;
  ASSERT_TRUE(InsertWithin(ed, big, int64_t(64) << 20, refused));
  EXPECT_TRUE(refused);
  EXPECT_EQ(Doc(ed), before);
  EXPECT_EQ(ed.UndoStorage().RecordCount(), records);
  EXPECT_EQ(ed.UndoStorage().Size(), undoSize);
  // The refused change left the history intact, so undo still reverts byte 5.
  ed.Undo();
  EXPECT_EQ(Doc(ed), original);
}

// Memory a closed document left is given up before a change would fail for want of it.
TEST(Growth, MemoryLeftByAClosedDocumentIsGivenUpForAChange) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's own mappings need the address space";
  {
    // The closed editor's 96 MiB block outlives it, which the insertion below has to give up.
    TCustomVXHexEditor closed;
    Load(closed, Bytes(96 << 20, 0x11));
  }
  TCustomVXHexEditor ed;
  Load(ed, CountingBytes(4096));
  const Bytes big(64 << 20, 0xEE);

  bool refused = false;
  // 32 MiB of headroom cannot hold a fresh 64 MiB insertion, so success shows the closed
  // document's memory was released.
  ASSERT_TRUE(InsertWithin(ed, big, int64_t(32) << 20, refused));
  EXPECT_FALSE(refused);
  // The insertion went to 0, so the expected bytes are the block followed by the original 4096.
  Bytes model = big;
  const Bytes tail = CountingBytes(4096);
  model.insert(model.end(), tail.begin(), tail.end());
  EXPECT_EQ(Doc(ed), model);
}

// ---------------------------------------------------------------- undo storage

TEST(UndoStorage, TrimmingKeepsTheLimitArithmetic) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(64));
  ed.SetMaxUndo(100);
  // Overwriting seven bytes without selection or description makes a record of 33 + 7.
  const uint8_t seven[7] = {9, 9, 9, 9, 9, 9, 9};
  auto change = [&](int p) { ed.OverwriteBuffer(seven, p, 7, 7, QString(), true); };
  auto& undo = ed.UndoStorage();
  // The limit is checked as records are added: three records total 120, above 100, yet stay. The
  // fourth brings 160, the oldest goes and 120 remains.
  change(0);
  ASSERT_EQ(undo.Size(), 40);
  change(8);
  change(16);
  EXPECT_EQ(undo.RecordCount(), 3);
  EXPECT_EQ(undo.Size(), 120);
  change(24);  // 120 > 100: the oldest goes first
  EXPECT_EQ(undo.RecordCount(), 3);
  EXPECT_EQ(undo.Size(), 120);
  change(32);
  EXPECT_EQ(undo.RecordCount(), 3);
}

// Deleting 200 bytes makes a single record larger than the limit of 100; it is kept, so that step
// stays undoable.
TEST(UndoStorage, ARecordLargerThanTheLimitIsStillUndoable) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(300));
  ed.SetMaxUndo(100);
  ed.SelectRange(0, 199);
  ed.DeleteSelection(QString());
  EXPECT_EQ(ed.DataSize(), 100);
  ASSERT_TRUE(ed.CanUndo());
  ed.Undo();
  EXPECT_EQ(Doc(ed), CountingBytes(300));
}

// A load that fails inside an update bracket empties the storage; a history that has already
// dropped old records must come out of that as a working, empty one.
TEST(UndoStorage, AFailedLoadAfterTrimmingLeavesAWorkingHistory) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(64));
  ed.SetMaxUndo(100);
  const uint8_t seven[7] = {9, 9, 9, 9, 9, 9, 9};
  // Five overwrites at 0, 8, 16, 24 and 32 leave three records; one undo then creates a redo step.
  for (int p = 0; p < 40; p += 8) ed.OverwriteBuffer(seven, p, 7, 7, QString(), true);
  auto& undo = ed.UndoStorage();
  ASSERT_EQ(undo.RecordCount(), 3);  // two records were dropped from the front
  ed.Undo();
  ASSERT_TRUE(ed.CanRedo());

  undo.BeginUpdate();
  // The progress callback cancels, so LoadFromStream throws while inside the update bracket and
  // empties the history.
  ed.OnLoadSaveProgress = [](QObject*, TVXHProgressKind, const QString&, uint8_t, bool& cancel) { cancel = true; };
  TMemoryStream source;
  source.WriteBuffer(Counting(16).constData(), 16);
  EXPECT_THROW(ed.LoadFromStream(source), EVXHexEditor);
  ed.OnLoadSaveProgress = nullptr;
  EXPECT_EQ(undo.Size(), 0);
  EXPECT_EQ(undo.RecordCount(), 0);
  EXPECT_FALSE(ed.CanRedo());  // nothing to re-apply to an empty document
  undo.EndUpdate();

  // Enough changes to trim again: every one stays undoable, back to the empty document.
  Bytes model;
  // Six five-byte inserts at 0 go past the limit of 100 again; the model prepends each block.
  for (int i = 0; i < 6; ++i) {
    const uint8_t b[5] = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)};
    ed.InsertBuffer(b, 5, 0, QString(), false);
    model.insert(model.begin(), b, b + 5);
  }
  ASSERT_EQ(Doc(ed), model);
  EXPECT_GT(undo.Size(), 0);
  int undone = 0;
  while (ed.CanUndo()) {
    ed.Undo();
    ++undone;
    // Each undo removes the newest block, which lies at the front.
    model.erase(model.begin(), model.begin() + 5);
    ASSERT_EQ(Doc(ed), model) << "after " << undone << " undos";
  }
  EXPECT_GE(undone, 2);
  EXPECT_EQ(undo.Size(), 0);
}

TEST(UndoStorage, UndoUndoRedoAndUndoRedoUndo) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(8));
  ed.ChangeByte(0, 0, 0xA0, QString());
  ed.ChangeByte(1, 1, 0xA1, QString());
  // After two undos a single redo restores only the first change and leaves nothing to redo; a
  // further Redo changes nothing.
  ed.Undo();
  ed.Undo();
  ed.Redo();
  EXPECT_EQ(Hex(Doc(ed)).substr(0, 5), "A0 01");
  EXPECT_FALSE(ed.CanRedo());
  ed.Redo();
  EXPECT_EQ(Hex(Doc(ed)).substr(0, 5), "A0 01");

  ed.Undo();
  ed.Redo();
  ed.Undo();
  EXPECT_EQ(Hex(Doc(ed)).substr(0, 5), "00 01");
  EXPECT_TRUE(ed.CanRedo());
  // A new change after an undo drops the pending redo.
  ed.ChangeByte(5, 5, 0x55, QString());
  EXPECT_FALSE(ed.CanRedo());
}

TEST(UndoStorage, AGroupRevertsItsRecordsInOneStep) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(8));
  ed.ChangeByte(0, 0, 0xF0, QString());
  ed.ChangeByte(1, 1, 0xF1, QString());
  ed.ChangeByte(2, 2, 0xF2, QString());
  // The group joins the last two records, so one undo reverts F1 and F2 but keeps F0. The
  // description then falls back to the remaining record's default text.
  ed.GroupUndo(2, QStringLiteral("Daten bewegt"));
  EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Daten bewegt"));
  ed.Undo();
  EXPECT_EQ(Hex(Doc(ed)).substr(0, 8), "F0 01 02");
  EXPECT_FALSE(ed.CanRedo());
  EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Ändere Byte(s)"));
}

// The limit drops a group together with the records it joins: what is left never reverts
// half of it. Records: a change 34 bytes, the group with its description 46.
TEST(UndoStorage, TheLimitDropsAGroupWholeOrNotAtAll) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(8));
  ed.SetMaxUndo(150);
  ed.ChangeByte(0, 0, 0xA0, QString());
  ed.ChangeByte(1, 1, 0xA1, QString());
  ed.GroupUndo(2, QStringLiteral("Wert"));
  const TVXHUndoStorage& undo = ed.UndoStorage();
  // Two changes of 34 and a group of 46 make 114 bytes in three records but a single step.
  ASSERT_EQ(undo.Size(), 114);
  EXPECT_EQ(undo.StepCount(), 1);
  const int want[] = {4, 5, 3, 4, 5};  // the third change no longer fits beside the group
  // At 148 and 182 nothing is dropped yet. The next change finds 182 > 150 and drops the oldest
  // step, the whole group of three records: 5 − 3 + 1 = 3 records, 102 bytes.
  for (int i = 0; i < 5; ++i) {
    ed.ChangeByte(5, ed.GetByte(5), static_cast<uint8_t>(0xB0 + i), QString());
    EXPECT_EQ(undo.RecordCount(), want[i]) << i;
  }
  EXPECT_EQ(undo.StepSizes(), (std::vector<int64_t>{34, 34, 34, 34, 34}));
  while (ed.CanUndo()) ed.Undo();
  EXPECT_EQ(Hex(Doc(ed)), "A0 A1 02 03 04 05 06 07");  // the group went as a whole
}

TEST(UndoStorage, DescriptionsAndRemovalRestoreTheCaret) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(40));
  ed.Seek(25, 0);
  // Deleting one byte at 25 records the given description and the caret; undoing from 3 restores
  // both the byte and the caret at 25.
  ed.DeleteAtCaret(false, QStringLiteral("Weg damit"));
  EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Weg damit"));
  ed.Seek(3, 0);
  ed.Undo();
  EXPECT_EQ(ed.GetByte(25), 25);
  EXPECT_EQ(ed.CaretPosition(), 25);
  // No records remain, so there is no description.
  EXPECT_TRUE(ed.UndoDescription().isEmpty());
}

TEST(UndoStorage, UndoRestoresInsertModeAndSelection) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(40));
  ed.SetCaretInCharField(true);
  ed.SelectRange(4, 9);
  // The change records the selection, the caret field and the overwrite mode in force; undo
  // restores all three after they are altered.
  ed.ChangeByte(4, 4, 0x44, QString());
  ed.SetInsertMode(true);
  ed.ResetSelection(false);
  ed.Undo();
  EXPECT_FALSE(ed.InsertMode());
  EXPECT_EQ(ed.SelLow(), 4);
  EXPECT_EQ(ed.SelHigh(), 9);
  EXPECT_TRUE(ed.CaretInCharField());
}

TEST(UndoStorage, OneNotificationPerEventLoopTurn) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(40));
  int calls = 0;
  ed.OnSelectionChanged = [&](QObject*) { ++calls; };
  // Delivering pending events first flushes the load's notification, so only the ten changes are
  // counted.
  QCoreApplication::sendPostedEvents(&ed);
  calls = 0;
  // Ten changes in one turn of the event loop produce a single selection notification when events
  // are next delivered.
  for (int i = 0; i < 10; ++i) ed.ChangeByte(i, static_cast<uint8_t>(i), 0xEE, QString());
  QCoreApplication::sendPostedEvents(&ed);
  EXPECT_EQ(calls, 1);
}
