// The editor's side of comparing: the span every change announces, and the bytes drawn in the
// comparison colour against the document compared with.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <climits>
#include <random>

#include "EditorFixture.h"
#include "common/EditingModel.h"
#include "hexeditor/VXHPattern.h"

namespace {

struct TSpans {
  std::vector<std::pair<int, int>> List;
  QMetaObject::Connection Connection;
  explicit TSpans(TCustomVXHexEditor& ed) {
    Connection = QObject::connect(&ed, &TCustomVXHexEditor::DataChanged,
                                  [this](int From, int To) { List.emplace_back(From, To); });
  }
  ~TSpans() { QObject::disconnect(Connection); }
  bool Covers(int p) const {
    for (auto [from, to] : List)
      if (p >= from && p < to) return true;
    return false;
  }
};

TBytes Bytes(const TCustomVXHexEditor& ed) { return TBytes(ed.DataPointer(), ed.DataPointer() + ed.DataSize()); }

}  // namespace

// Every path that changes bytes (edits, half-byte shifts, undo, redo, groups, replace-all)
// announces a span that holds each byte that changed, and each offset a size change touched.
TEST(CompareMarks, EveryChangedByteLiesInTheAnnouncedSpan) {
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    TCustomVXHexEditor ed;
    ed.SetMaxUndo(0);
    TBytes initial(rng() % 40);
    for (auto& x : initial) x = uint8_t(rng());
    TEditingModel model(ed, initial);
    if (seed % 2 == 0) ed.SetInsertMode(true);
    for (int step = 0; step < 30; ++step) {
      const TBytes before = Bytes(ed);
      TSpans spans(ed);
      const std::string op = model.Step(rng);
      const TBytes after = Bytes(ed);
      const size_t n = std::max(before.size(), after.size());
      for (size_t i = 0; i < n; ++i) {
        const bool changed = i >= before.size() || i >= after.size() || before[i] != after[i];
        if (changed) {
          ASSERT_TRUE(spans.Covers(int(i))) << "seed " << seed << " step " << step << " " << op << " byte " << i;
        }
      }
      if (before == after && before.size() == after.size()) continue;
      ASSERT_FALSE(spans.List.empty()) << op;
    }
  }
}

TEST(CompareMarks, SpansOfSingleEdits) {
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(100));
  {
    TSpans s(ed);
    ed.ChangeByte(40, 40, 7, QString());
    EXPECT_EQ(s.List, (std::vector<std::pair<int, int>>{{40, 41}}));
  }
  {
    // Matches replaced in one pass by bytes of the same length name only the bytes from the
    // first to the last of them (the first and the last match go the ordinary way).
    TSpans s(ed);
    const uint8_t from[] = {10}, to[] = {99};
    for (int p : {20, 30, 60}) ed.WriteBuffer("\x0a", p, 1);
    s.List.clear();
    EXPECT_EQ(ed.ReplaceAll(from, 1, to, 1, false), 4);
    EXPECT_NE(std::find(s.List.begin(), s.List.end(), std::pair<int, int>{20, 31}), s.List.end());
  }
  {
    TSpans s(ed);
    const uint8_t b = 1;
    ed.InsertBuffer(&b, 1, 30, QString(), false);
    EXPECT_EQ(s.List, (std::vector<std::pair<int, int>>{{30, INT_MAX}}));
  }
  {
    // A caret move changes no byte and announces nothing.
    TSpans s(ed);
    ed.SetSelectionStart(5);
    ed.Undo();  // the insertion
    EXPECT_EQ(s.List, (std::vector<std::pair<int, int>>{{30, INT_MAX}}));
  }
  {
    TSpans s(ed);
    LoadBytes(ed, Counting(100));
    EXPECT_EQ(s.List, (std::vector<std::pair<int, int>>{{0, INT_MAX}}));
  }
}

namespace {

class Marks : public ::testing::Test {
protected:
  void SetUp() override {
    ed.resize(760, 320);
    LoadBytes(ed, Counting(64));
    QByteArray theirs = Counting(60);
    theirs[3] = 'x';
    theirs[15] = 'x';
    theirs[16] = 'x';
    LoadBytes(other, theirs);
    ed.show();
  }
  QImage Grab() { return ed.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Whether the character cell of a byte shows colour c in its text box.
  bool Shows(const QImage& img, int byte, TColor c) {
    const TGridCoord cell = ed.PositionToCell(byte, true);
    const QRect r = ed.CellRect(cell.X, cell.Y);
    const QRgb want = ColorToQColor(c).rgb();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x < r.left() + ed.CharWidth(); ++x) n += img.pixel(x, y) == want;
    return n * 2 > ed.CharWidth() * r.height();
  }
  TCustomVXHexEditor ed, other;
};

}  // namespace

TEST_F(Marks, DifferingBytesAndBytesTheOtherLacksAreMarked) {
  const TColor diff = ed.Colors().DifferentBackground(), bg = ed.Colors().Background();
  QImage img = Grab();
  EXPECT_TRUE(Shows(img, 3, bg));
  ed.SetCompareWith(&other);
  EXPECT_EQ(ed.CompareWith(), &other);
  img = Grab();
  for (int p : {3, 15, 16, 60, 61, 62, 63}) EXPECT_TRUE(Shows(img, p, diff)) << p;
  for (int p : {0, 2, 4, 14, 17, 59}) EXPECT_TRUE(Shows(img, p, bg)) << p;

  // The found marks are drawn over the comparison's.
  ed.SetMatchMarks(std::make_shared<const std::vector<TVXHMatch>>(std::vector<TVXHMatch>{{15, 1}}));
  img = Grab();
  EXPECT_TRUE(Shows(img, 15, ed.Colors().FoundBackground()));
  EXPECT_TRUE(Shows(img, 16, diff));

  // A change of the other document shows at once; ending removes every mark.
  other.WriteBuffer("\x03", 3, 1);
  img = Grab();
  EXPECT_TRUE(Shows(img, 3, bg));
  ed.SetCompareWith(nullptr);
  img = Grab();
  for (int p : {16, 60, 63}) EXPECT_TRUE(Shows(img, p, bg)) << p;
  // A document is never compared with itself.
  ed.SetCompareWith(&ed);
  EXPECT_EQ(ed.CompareWith(), nullptr);
}

TEST_F(Marks, TheOtherDocumentGoingAwayEndsTheMarks) {
  auto* gone = new TCustomVXHexEditor;
  LoadBytes(*gone, QByteArray(64, 'z'));
  ed.SetCompareWith(gone);
  EXPECT_TRUE(Shows(Grab(), 0, ed.Colors().DifferentBackground()));
  delete gone;
  EXPECT_EQ(ed.CompareWith(), nullptr);
  EXPECT_TRUE(Shows(Grab(), 0, ed.Colors().Background()));
}
