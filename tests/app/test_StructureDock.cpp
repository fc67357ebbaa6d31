// The structure dock: its switch and remembered state, proposals by magic and extension, the
// tree following the caret and selecting bytes, in-place edits as one undo step, the chooser.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

#include "MainFixture.h"
#include "app/untStructureDock.h"
#include "app/untStructureModel.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

namespace {

// A PNG of 2 x 1 pixels with an alpha channel.
QByteArray Png() {
  // ARGB32 gives the saved PNG an alpha channel, which the structure later shows as
  // truecolour_alpha (6).
  QImage image(2, 1, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

class StructureDock : public MainWindowFixture {
protected:
  // TearDown clears the folder before the base TearDown, so no later test sees this path.
  void SetUp() override {
    MainWindowFixture::SetUp();
    // The shipped definitions live beside the program in the build tree.
    SetProgramFilesFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
  }
  void TearDown() override {
    SetProgramFilesFolder(QString());
    MainWindowFixture::TearDown();
  }
  TfrmStructure& Dock() { return *Main->frmStructure; }
  TStructureModel& Model() { return *Dock().Model(); }
  // Opens a new window with the bytes appended as one non-undoable step, sets overwrite mode and
  // clears the modified flag. It shows the dock if it is hidden, then updates the structure
  // commands and processes events so that the dock has its proposal ready.
  TVXHexEditorEx& NewDocument(const QByteArray& bytes) {
    Main->acFileNew->trigger();
    TVXHexEditorEx& ed = Active();
    ed.AppendBuffer(bytes.constData(), static_cast<int>(bytes.size()), QString(), false);
    ed.SetInsertMode(false);
    ed.SetModified(false);
    if (Dock().isHidden()) Main->miWindowStructure->trigger();
    Main->UpdateStructureCommands();
    QCoreApplication::processEvents();
    return ed;
  }
  // Reads another column of the same row under the same parent.
  QString Cell(const QModelIndex& row, int column) {
    return Model().data(Model().index(row.row(), column, row.parent())).toString();
  }
  // Returns the first child of parent whose name matches, or an invalid index when none does.
  QModelIndex Row(const QModelIndex& parent, const QString& name) {
    for (int r = 0; r < Model().rowCount(parent); ++r)
      if (Model().index(r, 0, parent).data().toString() == name) return Model().index(r, 0, parent);
    return QModelIndex();
  }
  QByteArray Bytes(TVXHexEditorEx& ed) {
    QByteArray r(ed.DataSize(), '\0');
    ed.ReadBuffer(r.data(), 0, ed.DataSize());
    return r;
  }
};

// On close the dock's visibility is written as 1 under [Struktur]; the default "?" tells a missing
// key from a stored 0. A new main window on the same file then starts with the dock shown.
TEST_F(StructureDock, TheSwitchInFensterAndItsRememberedState) {
  EXPECT_TRUE(Dock().isHidden());
  EXPECT_EQ(Main->miWindowStructure->text(), QStringLiteral("&Struktur"));
  EXPECT_EQ(Dock().windowTitle(), QStringLiteral("Struktur"));
  Main->miWindowStructure->trigger();
  EXPECT_FALSE(Dock().isHidden());
  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  Main->close();
  EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("Struktur"), QStringLiteral("Sichtbar"), QStringLiteral("?")), QStringLiteral("1"));
  // The inspector's own section is left alone.
  EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("Dateninspektor"), QStringLiteral("Sichtbar"), QStringLiteral("?")), QStringLiteral("0"));
  Main = std::make_unique<TfrmMain>(ini);
  Main->show();
  EXPECT_FALSE(Main->frmStructure->isHidden());
}

// A proposal only names a definition; no rows exist until AcceptProposal. The second top-level row
// of the PNG tree is a list whose value counts its entries.
TEST_F(StructureDock, ProposalsByMagicAndByExtension) {
  NewDocument(Png());
  EXPECT_TRUE(Dock().ProposedFile().endsWith(QStringLiteral("png.ksy"))) << Dock().ProposedFile().toStdString();
  EXPECT_TRUE(Dock().lblStructure->text().contains(QStringLiteral("Passende Struktur: PNG-Bild")));
  EXPECT_EQ(Model().rowCount(), 0);  // proposed, not applied
  Dock().AcceptProposal();
  EXPECT_EQ(Cell(Model().index(0, 0), TStructureModel::colName), QStringLiteral("signature"));
  EXPECT_TRUE(Cell(Model().index(1, 0), TStructureModel::colValue).endsWith(QStringLiteral(" Einträge")));

  // No magic fits, the extension does.
  const QString wav = Dir.Write(QStringLiteral("ton.wav"), QByteArray("no riff here"));
  // The file name ends in .wav but the content is not RIFF, so the proposal can only come from the
  // extension.
  Main->OpenFile(wav);
  Main->UpdateStructureCommands();
  EXPECT_TRUE(Dock().ProposedFile().endsWith(QStringLiteral("wav.ksy")))
      << Dock().ProposedFile().toStdString() << Dock().lblStructure->text().toStdString() << Active().FileName().toStdString();
  Dock().AcceptProposal();
  // The magic does not match: the reason stands in the row, in German.
  EXPECT_EQ(Cell(Model().index(0, 0), TStructureModel::colValue), QStringLiteral("Erwartet 52 49 46 46, gefunden 6E 6F 20 72."));

  // Nothing fits: nothing proposed.
  NewDocument(QByteArray("plain text"));
  EXPECT_TRUE(Dock().ProposedFile().isEmpty());
}

// Choosing row 0 (signature) selects bytes 0 to 7 inclusive. Putting the caret on byte 17, inside
// width (bytes 16 to 19), makes the tree select the innermost field that holds that offset.
TEST_F(StructureDock, RowsSelectBytesAndTheCaretSelectsTheInnermostField) {
  TVXHexEditorEx& ed = NewDocument(Png());
  Dock().AcceptProposal();
  Dock().tvStructure->setCurrentIndex(Model().index(0, 0));
  EXPECT_EQ(ed.SelLow(), 0);
  EXPECT_EQ(ed.SelHigh(), 7);
  // The caret on the image's width (bytes 16 to 19) picks that field, deep in the first chunk.
  ed.Seek(17, 0);
  QCoreApplication::processEvents();
  const QModelIndex current = Dock().tvStructure->currentIndex();
  EXPECT_EQ(current.data().toString(), QStringLiteral("width"));
  EXPECT_EQ(current.parent().data().toString(), QStringLiteral("data"));
  EXPECT_EQ(Cell(current, TStructureModel::colValue), QStringLiteral("2"));
  // The offset column is written the way the editor writes offsets.
  EXPECT_EQ(Cell(current, TStructureModel::colOffset), ed.GetOffsetText(16));
  EXPECT_EQ(Cell(current, TStructureModel::colSize), QStringLiteral("4"));
  EXPECT_EQ(Cell(current.siblingAtRow(3), TStructureModel::colValue), QStringLiteral("truecolour_alpha (6)"));
}

// Entering 0x01020304 writes bytes 16–19 as 01 02 03 04, read back as 16909060. One Undo restores
// all four bytes and leaves nothing more to undo, because the document's own bytes were appended
// as a non-undoable step.
TEST_F(StructureDock, EditingAValueIsOneUndoStepAndReadOnlyViewsRefuse) {
  TVXHexEditorEx& ed = NewDocument(Png());
  Dock().AcceptProposal();
  ed.Seek(17, 0);
  QCoreApplication::processEvents();
  const QModelIndex width = Dock().tvStructure->currentIndex().siblingAtColumn(TStructureModel::colValue);
  const QByteArray before = Bytes(ed);
  EXPECT_TRUE(Model().flags(width) & Qt::ItemIsEditable);
  EXPECT_TRUE(Model().setData(width, QStringLiteral("0x01020304")));
  QCoreApplication::processEvents();  // the tree is read again
  EXPECT_EQ(Bytes(ed).mid(16, 4), QByteArray::fromHex("01020304"));
  const QModelIndex again = Dock().tvStructure->currentIndex();
  EXPECT_EQ(again.data().toString(), QStringLiteral("width"));  // the open rows stay open
  EXPECT_EQ(Cell(again, TStructureModel::colValue), QStringLiteral("16909060"));
  EXPECT_TRUE(ed.CanUndo());
  ed.Undo();
  EXPECT_EQ(Bytes(ed), before);
  EXPECT_FALSE(ed.CanUndo());  // all four bytes were one step

  // A fixed-size string: a longer entry is refused with a German reason.
  QCoreApplication::processEvents();
  // The first entry of the chunks list, then its kind field.
  const QModelIndex kind = Row(Model().index(0, 0, Row(QModelIndex(), QStringLiteral("chunks"))), QStringLiteral("kind"));
  ASSERT_TRUE(kind.isValid());
  EXPECT_FALSE(Model().setData(kind.siblingAtColumn(TStructureModel::colValue), QStringLiteral("IHDRX")));
  EXPECT_EQ(Model().LastError(), QStringLiteral("Der Text braucht 5 Bytes, das Feld hat aber nur 4."));

  // With the view read-only, the value is no longer editable, setData refuses and the bytes stay
  // unchanged.
  ed.SetReadOnlyView(true);
  QCoreApplication::processEvents();
  const QModelIndex w = Dock().tvStructure->currentIndex().siblingAtColumn(TStructureModel::colValue);
  EXPECT_FALSE(Model().flags(w) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model().setData(w, QStringLiteral("5")));
  EXPECT_EQ(Bytes(ed), before);
}

TEST_F(StructureDock, TheChooserAppliesAShippedOrAnyDefinitionAndReportsABrokenOne) {
  NewDocument(Png());
  // RunDialog stands in for running the modal chooser: the first hook picks the PNG entry and
  // accepts.
  Main->RunDialog = [](QDialog& d) {
    auto* list = d.findChild<QListWidget*>(QStringLiteral("lbDefinitions"));
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith(QStringLiteral("PNG-Bild"))) list->setCurrentRow(i);
    return int(QDialog::Accepted);
  };
  Main->miEditStructure->trigger();
  EXPECT_FALSE(Dock().isHidden());
  EXPECT_EQ(Model().Definition()->Id, "png");

  const QString broken = Dir.Write(QStringLiteral("kaputt.ksy"), QByteArray("meta:\n  id: k\nseq:\n  - id: a\n    type: u9\n"));
  Script.OpenNames.push_back(broken);
  // The second hook clicks the button for another file, which takes the next name from
  // Script.OpenNames, and returns whatever result the dialog has then.
  Main->RunDialog = [](QDialog& d) {
    d.findChild<QPushButton*>(QStringLiteral("btnOtherFile"))->click();
    return d.result();
  };
  Main->miEditStructure->trigger();
  ASSERT_EQ(Script.Errors().size(), 1);
  EXPECT_EQ(Script.Errors()[0], QStringLiteral("error: kaputt.ksy: Zeile 5: Der Typ „u9“ ist unbekannt."));
  // A definition that fails to load is reported and does not replace the one already applied.
  EXPECT_EQ(Model().Definition()->Id, "png");  // the applied one stays
}

// The 100 000 four-byte records fill 400 000 bytes. Only the low byte of each is set, to i
// truncated to 8 bits.
TEST_F(StructureDock, AHundredThousandEntriesComeInChunks) {
  // A list of 100 000 four-byte records up to the end: the tree fetches them a chunk at a time.
  const QString def = Dir.Write(QStringLiteral("recs.ksy"),
                                QByteArray("meta:\n  id: recs\n  endian: le\nseq:\n  - id: recs\n    type: rec\n    repeat: eos\n"
                                           "types:\n  rec:\n    seq:\n      - id: v\n        type: u4\n"));
  QByteArray data(400000, '\0');
  for (int i = 0; i < 100000; ++i) data[i * 4] = static_cast<char>(i);
  TVXHexEditorEx& ed = NewDocument(data);
  Dock().ApplyFile(def);
  const QModelIndex recs = Model().index(0, 0);
  EXPECT_TRUE(Model().hasChildren(recs));
  // The model hands out FetchChunk rows at first and one more chunk on each fetchMore.
  EXPECT_EQ(Model().rowCount(recs), TStructureModel::FetchChunk);  // the first chunk at once
  EXPECT_TRUE(Model().canFetchMore(recs));
  Model().fetchMore(recs);
  EXPECT_EQ(Model().rowCount(recs), 2 * TStructureModel::FetchChunk);
  // The caret far down fetches up to it.
  ed.Seek(4 * 54321 + 2, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(Dock().tvStructure->currentIndex().parent().data().toString(), QStringLiteral("[54321]"));
  EXPECT_LT(Model().rowCount(recs), 60000);
}

}  // namespace
