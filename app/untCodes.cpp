/*
 * Builds the ASCII and ANSI code-table dialog. CodeTableCharacter maps a byte to Unicode through
 * the DOS (OEM) or Windows (ANSI) conversion, and CodeTableGlyph and CodeTableHint turn that
 * character into cell text and a tool tip. TStringGrid holds the texts and hands painting and
 * hints back to its owner through OnDrawCell and OnCellHint. TfrmCodes sets the grid up once in
 * its constructor; ShowCodes then fills the header and all 256 codes for the chosen kind before
 * running modally, so the hint lambda reads the FKind that ShowCodes last set. Code c sits in row
 * c%32+1; its glyph is in column 3*(c/32), and decimal and hex follow in the next two columns.
 */
#include "app/untCodes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/CodePages.h"
#include "platform/SysUtils.h"

namespace {
// Eight groups of three columns (character, decimal, hex), and one header row above 32 code rows,
// so 8 × 32 = 256 codes.
constexpr int kColCount = 24;
constexpr int kRowCount = 33;
// Cell sizes without the grid line, which the constructor adds to both.
constexpr int kDefaultColWidth = 25;
constexpr int kDefaultRowHeight = 15;
constexpr QSize kClientSize(627, 559);

// What a DOS screen shows for the control codes 1 to 31 and for 127.
constexpr char16_t kDosControlGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Shown for code 127 in the DOS table.
constexpr char16_t kDosDeleteGlyph = 0x2302;

// Only kind 1 is the DOS set; every other value, ckAnsi included, falls to the Windows set.
bool IsDos(int Kind) { return Kind == ckAscii; }

// Codes that stand for no character of their own: C0 and C1 controls and DEL.
bool IsControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

// The set's name for the hint, chosen by the same kind test as the conversion.
QString SetName(int Kind) {
  return IsDos(Kind) ? QStringLiteral("im DOS-Zeichensatz (Codepage 850)")
                     : QStringLiteral("im Windows-Zeichensatz (Codepage 1252)");
}
}  // namespace

// Kind 1 converts through the OEM table, any other kind through the ANSI table.
char16_t CodeTableCharacter(int Kind, uint8_t c) { return IsDos(Kind) ? OemToUnicode(c) : AnsiToUnicode(c); }

QString CodeTableGlyph(int Kind, uint8_t c) {
  const char16_t u = CodeTableCharacter(Kind, c);
  if (IsDos(Kind)) {
    // In the DOS table, codes 1 to 31 show the entry of kDosControlGlyphs indexed by the code
    // itself; code 0 stays empty.
    if (c < 0x20) return c == 0 ? QString() : QString(QChar(kDosControlGlyphs[c]));
    if (c == 0x7F) return QString(QChar(kDosDeleteGlyph));
  }
  // Everything else gets no glyph when the converted character is a C0 or C1 control or DEL, and
  // otherwise gets the character itself.
  if (IsControl(u)) return {};
  return QString(QChar(u));
}

QString CodeTableHint(int Kind, uint8_t c) {
  const char16_t u = CodeTableCharacter(Kind, c);
  const QString hex = QStringLiteral("%1").arg(c, 2, 16, QChar(u'0')).toUpper();
  const QString code = QStringLiteral("%1h = %2 %3: ").arg(hex).arg(c).arg(SetName(Kind));
  // Four upper-case hex digits of the Unicode value, e.g. character 0xE4 gives "U+00E4".
  const QString unicode = QStringLiteral("U+%1").arg(static_cast<unsigned>(u), 4, 16, QChar(u'0')).toUpper();
  QString what;
  // In the Windows set these five codes are named unassigned before the control test can see them.
  if (!IsDos(Kind) && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)) {
    what = QStringLiteral("nicht belegt");
  } else if (IsControl(u)) {
    what = QStringLiteral("Steuerzeichen (Unicode %1)").arg(unicode);
    // In the Windows table this glyph is always empty here, because CodeTableGlyph returns nothing
    // for a control character; only DOS control codes add the screen-glyph note.
    const QString glyph = CodeTableGlyph(Kind, c);
    if (!glyph.isEmpty()) what += QStringLiteral(", am DOS-Bildschirm als %1 dargestellt").arg(glyph);
  } else if (u == 0x20) {
    what = QStringLiteral("Leerzeichen (Unicode %1)").arg(unicode);
  } else if (u == 0xA0) {
    what = QStringLiteral("geschütztes Leerzeichen (Unicode %1)").arg(unicode);
  } else if (u == 0xAD) {
    what = QStringLiteral("bedingter Trennstrich (Unicode %1)").arg(unicode);
  } else {
    what = QStringLiteral("%1 (Unicode %2)").arg(QChar(u)).arg(unicode);
  }
  return code + what;
}

// ---------------------------------------------------------------- string grid

TStringGrid::TStringGrid(QWidget* parent) : TCustomGrid(parent) {
  // The dialog fixes the grid to FullSize, so every cell shows and scroll bars stay off; NoFocus
  // leaves the keys to the dialog.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(true);
}

// Builds a new store of ColCount × RowCount and moves over the texts in the rows and columns the
// old and new sizes share. The old row count is derived from the old store and FCellCols. E.g.
// growing 24×33 to 30 columns keeps every text in its place, and the six new columns start empty.
void TStringGrid::SizeCells() {
  std::vector<QString> cells(static_cast<size_t>(ColCount()) * RowCount());
  // No store yet (first call): no old rows, and no division by zero.
  const int oldRows = FCellCols > 0 ? static_cast<int>(FCells.size()) / FCellCols : 0;
  for (int r = 0; r < std::min(oldRows, RowCount()); ++r)
    for (int c = 0; c < std::min(FCellCols, ColCount()); ++c)
      cells[static_cast<size_t>(r) * ColCount() + c] = std::move(FCells[static_cast<size_t>(r) * FCellCols + c]);
  FCells = std::move(cells);
  // Cells and SetCells index with FCellCols, not ColCount, so they match the store until SizeCells
  // runs again.
  FCellCols = ColCount();
}

QString TStringGrid::Cells(int Col, int Row) const {
  // Anything outside the store reads as an empty text, including before the first SizeCells.
  if (Col < 0 || Row < 0 || Col >= FCellCols || FCellCols == 0) return {};
  const size_t i = static_cast<size_t>(Row) * FCellCols + Col;
  return i < FCells.size() ? FCells[i] : QString();
}

void TStringGrid::SetCells(int Col, int Row, const QString& Text) {
  if (Col < 0 || Row < 0 || Col >= FCellCols) return;
  const size_t i = static_cast<size_t>(Row) * FCellCols + Col;
  // Writes outside the store are dropped; an unchanged text skips the repaint, and only the
  // changed cell is invalidated.
  if (i >= FCells.size() || FCells[i] == Text) return;
  FCells[i] = Text;
  InvalidateCell(Col, Row);
}

QRect TStringGrid::CellBox(int Col, int Row) const {
  const QRect r = CellRect(Col, Row);
  // An empty rectangle is returned as it is; otherwise the right and bottom grid line are cut off.
  return r.isEmpty() ? r : r.adjusted(0, 0, -GridLineWidth(), -GridLineWidth());
}

QSize TStringGrid::FullSize() const {
  int w = 0, h = 0;
  for (int c = 0; c < ColCount(); ++c) w += ColWidths(c);
  for (int r = 0; r < RowCount(); ++r) h += RowHeights(r);
  // All columns and rows, plus the frame on both sides.
  return {w + 2 * frameWidth(), h + 2 * frameWidth()};
}

void TStringGrid::DrawCell(QPainter& p, int col, int row, const QRect& rect) {
  // The owner paints inside the box without the grid line; the lines are then drawn on the
  // rectangle's right and bottom pixels.
  const QRect box = rect.adjusted(0, 0, -GridLineWidth(), -GridLineWidth());
  if (OnDrawCell) OnDrawCell(this, p, col, row, box);
  // The grid lines right of and below the cell; the header row gets the darker ones.
  p.setPen(ColorToQColor(row < FixedRows() ? clBtnShadow : clSilver));
  p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
  p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

bool TStringGrid::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const TGridCoord cell = MouseCoord(help->pos().x(), help->pos().y());
    // Cells with a negative column, or a grid without OnCellHint, get no hint.
    const QString hint = OnCellHint && cell.X >= 0 ? OnCellHint(cell.X, cell.Y) : QString();
    // Either way the event counts as handled, so the base class adds no tip of its own; a shown
    // tip is tied to the cell's rectangle and closes when the mouse leaves it.
    if (hint.isEmpty()) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(help->globalPos(), hint, viewport(), CellRect(cell.X, cell.Y));
    }
    return true;
  }
  return TCustomGrid::viewportEvent(e);
}

// ---------------------------------------------------------------- the dialog

TfrmCodes::TfrmCodes(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCodes"));
  // A fixed-size dialog: a title with a close box, nothing to minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont uiFont(QStringLiteral("MS Sans Serif"));
  uiFont.setPointSize(8);
  setFont(uiFont);
  setSizeGripEnabled(false);

  strgrdCodes = new TStringGrid(this);
  strgrdCodes->setObjectName(QStringLiteral("strgrdCodes"));
  strgrdCodes->SetColCount(kColCount);
  strgrdCodes->SetRowCount(kRowCount);
  strgrdCodes->SetFixedCols(0);
  strgrdCodes->SetFixedRows(1);
  // The widths and heights hold the cell and its one-pixel grid line.
  strgrdCodes->SetDefaultColWidth(kDefaultColWidth + strgrdCodes->GridLineWidth());
  strgrdCodes->SetDefaultRowHeight(kDefaultRowHeight + strgrdCodes->GridLineWidth());
  // Must follow the row and column counts, so that ShowCodes' SetCells calls have a store to write
  // to.
  strgrdCodes->SizeCells();
  QFont gridFont;
  gridFont.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
  gridFont.setStyleHint(QFont::TypeWriter);
  gridFont.setPixelSize(11);
  strgrdCodes->setFont(gridFont);
  // Relies on the default sizes set above.
  strgrdCodes->setFixedSize(strgrdCodes->FullSize());
  // Painting and hints go back to this dialog; the hint lambda reads FKind when the tip is asked
  // for.
  strgrdCodes->OnDrawCell = [this](QObject* s, QPainter& p, int c, int r, const QRect& rect) {
    strgrdCodesDrawCell(s, p, c, r, rect);
  };
  strgrdCodes->OnCellHint = [this](int c, int r) {
    // Only the character column (every third) of a code row has a hint. The code is worked out as
    // in ShowCodes, e.g. column 6, row 11 gives (11 - 1) + 32 × 2 = 74.
    return c % 3 == 0 && r >= 1 ? CodeTableHint(FKind, static_cast<uint8_t>((r - 1) + 32 * (c / 3))) : QString();
  };

  Button1 = new QPushButton(QStringLiteral("Schließen"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  // Enter closes the dialog through this button.
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 8);
  layout->addWidget(strgrdCodes, 0, Qt::AlignHCenter);
  layout->addStretch();
  layout->addLayout(buttons);
  // A fixed-size dialog of at least the designed client size.
  setFixedSize(layout->sizeHint().expandedTo(kClientSize));
}

TColor TfrmCodes::CellColor(int ACol, int ARow) {
  if (ARow == 0) return HeaderColor;
  return ACol % 3 == 0 ? CharacterColor : NumberColor;
}

int TfrmCodes::ShowCodes(int Kind, const TModalRunner& Runner) {
  // Any kind but 1 is stored as ckAnsi, so FKind holds one of the two values.
  FKind = Kind == ckAscii ? ckAscii : ckAnsi;
  for (int k = 0; k < kColCount / 3; ++k) {
    strgrdCodes->SetCells(3 * k, 0, QStringLiteral("Chr"));
    strgrdCodes->SetCells(3 * k + 1, 0, QStringLiteral("dec"));
    strgrdCodes->SetCells(3 * k + 2, 0, QStringLiteral("hex"));
  }
  setWindowTitle(FKind == ckAscii ? QStringLiteral("ASCII - Code - Tabelle") : QStringLiteral("ANSI - Code - Tabelle"));
  for (int k = 0; k < kColCount / 3; ++k) {
    for (int r = 1; r < kRowCount; ++r) {
      const int c = (r - 1) + 32 * k;
      strgrdCodes->SetCells(3 * k, r, CodeTableGlyph(FKind, static_cast<uint8_t>(c)));
      // %.2d and %.2x pad to two digits, e.g. code 5 shows "05" and "05", and code 200 shows "200"
      // and "c8".
      strgrdCodes->SetCells(3 * k + 1, r, QString::asprintf("%.2d", c));
      strgrdCodes->SetCells(3 * k + 2, r, QString::asprintf("%.2x", c));
    }
  }
  return RunModal(*this, Runner);
}

void TfrmCodes::strgrdCodesDrawCell(QObject* /*Sender*/, QPainter& Canvas, int ACol, int ARow, const QRect& Rect) {
  // Background and text colour both follow from the cell's place; the text colour is derived from
  // clWindowText and that same background.
  Canvas.fillRect(Rect, ColorToQColor(CellColor(ACol, ARow)));
  Canvas.setPen(ReadableTextColor(clWindowText, CellColor(ACol, ARow)));
  Canvas.setFont(strgrdCodes->font());
  // The text is inset 2 px from the left and 1 px from the top of the box.
  Canvas.drawText(Rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                  strgrdCodes->Cells(ACol, ARow));
}

void TfrmCodes::Button1Click() { accept(); }

void TfrmCodes::keyPressEvent(QKeyEvent* e) {
  // Only a bare Escape rejects; with any modifier the key goes to QDialog's own handling.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfrmCodes::showEvent(QShowEvent* e) {
  // The base class runs first, so the move uses the dialog's final size.
  QDialog::showEvent(e);
  // Centred on the screen, not over the main window.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}
