// A document of the largest size there is (2^31 - 1 bytes): every edit that would grow it is
// refused with a message before anything changes; edits that keep or shrink the size go on.
// The document is loaded once, from a sparse file, and shared by the tests of this program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>

#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditor/VXHUndoStorage.h"
#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHexEditorEx.h"

namespace {

constexpr int kMax = 0x7FFFFFFF;
constexpr int kMarker = 1000;  // the one byte that is not zero: 'A'

class Probe : public TVXHexEditorEx {
public:
  QPoint PointOf(int Position) const {
    const TGridCoord c = PositionToCell(Position, false);
    return CellRect(c.X, c.Y).center();
  }
};

// What a refused edit must leave as it was.
struct TState {
  int Size;
  int Records;
  bool CanRedo;
  bool Modified;
  uint8_t Marker;
  bool operator==(const TState&) const = default;
  friend void PrintTo(const TState& s, std::ostream* os) {
    *os << "size " << s.Size << ", " << s.Records << " undo records" << (s.CanRedo ? ", redo" : "")
        << (s.Modified ? ", modified" : "") << ", marker " << int(s.Marker);
  }
};

class SizeLimit : public ::testing::Test {
protected:
  static inline TempDir* Dir = nullptr;
  static inline Probe* Ed = nullptr;

  static void SetUpTestSuite() {
    Dir = new TempDir;
    const QString path = Dir->Path(QStringLiteral("largest.bin"));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_TRUE(f.resize(kMax));  // sparse: costs no disk space
    }
    Ed = new Probe;
    Ed->resize(600, 300);
    Ed->show();
    Ed->SetOleDragDrop(true);
    Ed->LoadFromFile(path);
    ASSERT_EQ(Ed->DataSize(), kMax);
    Ed->ChangeByte(kMarker, 0, 'A', QString());
  }
  static void TearDownTestSuite() {
    delete Ed;
    Ed = nullptr;
    delete Dir;
    Dir = nullptr;
  }

  ScriptedPrompts Script;

  void SetUp() override {
    ASSERT_NE(Ed, nullptr);
    ASSERT_EQ(Ed->DataSize(), kMax);
    Ed->SetInsertMode(true);
    Ed->SetNoSizeChange(false);
    Ed->Seek(10, 0);
  }
  static TState State() {
    return {Ed->DataSize(), Ed->UndoStorage().RecordCount(), Ed->CanRedo(), Ed->Modified(), Ed->GetByte(kMarker)};
  }
  static bool IsLimitMessage(const QString& text) { return text.contains(QStringLiteral("2147483647 Bytes")); }
};

}  // namespace

TEST_F(SizeLimit, EveryEditThatGrowsTheDocumentIsRefused) {
  const QByteArray two("xy");
  const struct {
    const char* Name;
    std::function<void()> Edit;
  } cases[] = {
      {"InsertBuffer", [&] { Ed->InsertBuffer(two.constData(), 2, 10, QString(), true); }},
      {"AppendBuffer", [&] { Ed->AppendBuffer(two.constData(), 2, QString(), true); }},
      {"ReplaceSelection with more bytes",
       [&] {
         Ed->SelectRange(10, 10);
         Ed->ReplaceSelection(two.constData(), 2, QString(), true);
       }},
      {"ReplaceSelection at the caret", [&] { Ed->ReplaceSelection(two.constData(), 1, QString(), true); }},
      {"OverwriteBuffer with more bytes", [&] { Ed->OverwriteBuffer(two.constData(), 10, 1, 2, QString(), false); }},
      {"InsertNibble", [&] { Ed->InsertNibble(10, true, QString()); }},
      {"ReplaceAll", [&] { Ed->ReplaceAll("A", 1, "AB", 2, false, 0); }},
      {"ReplaceAll one by one", [&] { Ed->ReplaceAll("A", 1, "AB", 2, false, 0, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed->Seek(10, 0);
    const TState before = State();
    try {
      c.Edit();
      ADD_FAILURE() << "not refused";
    } catch (const EVXHexEditor& e) {
      EXPECT_TRUE(IsLimitMessage(e.Message())) << e.Message().toStdString();
    }
    EXPECT_EQ(State(), before);
  }
}

// What a user does: type, paste with Ctrl+V, drop. The refusal reaches the user as a message.
TEST_F(SizeLimit, TypingPastingAndDroppingShowTheRefusal) {
  TVXHexEditorEx source;
  {
    TMemoryStream s;
    s.WriteBuffer("xyz", 3);
    source.LoadFromStream(s);
  }
  source.SelectAll();
  ASSERT_TRUE(source.CopyToClipboard());

  auto drop = [&] {
    auto* mime = new QMimeData;
    QByteArray block("VXTH\x01\x00\x01\x00", 8);
    const uint32_t n = 2;
    block.append(reinterpret_cast<const char*>(&n), 4);
    mime->setData(ClipFormatToMime(CF_VXHEXEDITOR), block + "pq");
    const std::unique_ptr<QMimeData> owned(mime);
    const QPoint at = Ed->PointOf(12);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Ed->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Ed->viewport(), &move);
    QDropEvent dropped(at, Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Ed->viewport(), &dropped);
  };
  const struct {
    const char* Name;
    std::function<void()> Do;
  } cases[] = {
      {"a hex digit in insert mode", [] { QTest::keyClick(Ed, Qt::Key_A); }},
      {"a character in insert mode",
       [] {
         Ed->SetCaretInCharField(true);
         Ed->Seek(10, 0);
         QTest::keyClicks(Ed, QStringLiteral("k"));
         Ed->SetCaretInCharField(false);
       }},
      {"Ctrl+V", [] { QTest::keyClick(Ed, Qt::Key_V, Qt::ControlModifier); }},
      {"a drop", drop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Script.Log.clear();
    Ed->Seek(10, 0);
    const TState before = State();
    c.Do();
    ASSERT_EQ(Script.Errors().size(), 1) << Script.Log.join(u'\n').toStdString();
    EXPECT_TRUE(IsLimitMessage(Script.Errors().first())) << Script.Errors().first().toStdString();
    EXPECT_EQ(State(), before);
  }
}

// At the limit the size may stay or shrink: overwriting, replacing by as many or fewer bytes
// (also from the clipboard), and an undo that restores the size.
TEST_F(SizeLimit, EditsThatKeepOrShrinkTheSizeGoOn) {
  const int records = Ed->UndoStorage().RecordCount();
  Ed->SetInsertMode(false);
  QTest::keyClick(Ed, Qt::Key_B);  // overwrites the high half-byte of byte 10
  EXPECT_EQ(Ed->GetByte(10), 0xB0);
  Ed->SetInsertMode(true);

  Ed->SelectRange(20, 24);
  ASSERT_TRUE(Ed->CopyToClipboard());  // five zero bytes
  Ed->SelectRange(30, 31);
  Ed->ReplaceSelection("ab", 2, QString(), true);
  EXPECT_EQ(Ed->DataSize(), kMax);
  Ed->SelectRange(40, 45);
  ASSERT_TRUE(Ed->PasteFromClipboard());  // six selected bytes become five
  EXPECT_EQ(Ed->DataSize(), kMax - 1);
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Log.join(u'\n').toStdString();

  while (Ed->UndoStorage().RecordCount() > records) Ed->Undo();
  EXPECT_EQ(Ed->DataSize(), kMax);
  EXPECT_EQ(Ed->GetByte(10), 0);
  EXPECT_EQ(Ed->GetByte(kMarker), 'A');
}
