// Painting: the corner, ruler, gutter and data areas, the colours of changed and
// selected bytes, the caret's position frames, bookmark icons, the drop marker, and the
// caret the control draws by itself.
#include "hexeditor/VXHexEditor.h"
#include "hexeditor/VXHexEditorStrings.h"
#include "hexeditor/VXHPattern.h"
#include "platform/CodePages.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

// Paints the hex editor's viewport and draws its own blinking caret. Paint readies a shared cache
// of pre-rendered glyph tiles and bookmark icons, resolves every colour once into a TPaintContext,
// and marks the visible bytes that lie in found matches or differ from the compared editor.
// DrawCells then walks the corner, ruler, gutter and data areas; each cell is built as a
// TCellRecord and handed to DrawCellText, where an OnDrawCell handler may change the text or take
// over the drawing. Areas past the grid, the separator lines and the XOR-inverted caret come last.
// The caret's shape, position and blink timer only invalidate the caret's rectangle; the next
// paint inverts it there.
enum TArea { arCorner, arRuler, arGutter, arData };

// Alpha is forced to opaque, so a colour fills opaquely and can be compared with the RGB32 glyph
// tiles' colours.
QRgb Rgb(TColor c) { return ColorToQColor(c).rgb() | 0xFF000000u; }
// Text stays readable under any desktop palette; the stored colours are not touched.
QRgb TextRgb(TColor text, TColor background) { return ReadableTextColor(text, background).rgb() | 0xFF000000u; }
// Flips the three colour channels and keeps alpha: 0xFF102030 becomes 0xFFEFDFCF, and applying it
// twice gives the colour back.
QRgb InvertRgb(QRgb c) { return c ^ 0x00FFFFFFu; }
// The weights 74 + 146 + 36 add up to 256, so white stays 255; pure red (255, 0, 0) becomes 74 *
// 255 / 256 = 73.
QRgb GrayRgb(QRgb c) {
  const int v = (74 * qRed(c) + 146 * qGreen(c) + 36 * qBlue(c)) / 256;
  return qRgb(v, v, v);
}

// The built-in icon strip: for each digit a black-framed box with rounded corners on a
// magenta key colour; the box is yellow left and light grey right for the hex field,
// the other way round for the character field.
QImage MakeBuiltInBookmarkBitmap() {
  // Each digit is a 3 x 5 glyph in which '#' is a black pixel; it is drawn at offset (3, 3) inside
  // its 10 x 10 box.
  static const char* const kDigits[10][5] = {
      {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
      {"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
      {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
      {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
      {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"}};
  // The magenta key is what Paint turns transparent, because it matches the strip's top-left
  // pixel, which is a skipped corner.
  const QRgb key = qRgb(255, 0, 255), black = qRgb(0, 0, 0);
  const QRgb yellow = qRgb(255, 255, 0), grey = qRgb(192, 192, 192);
  // 20 icons of 10 x 10 side by side: icons 0-9 for the hex field and 10-19 for the character
  // field. This is the same 200 x 10 size that SetBookmarkBitmap requires.
  QImage img(200, 10, QImage::Format_RGB32);
  img.fill(key);
  for (int icon = 0; icon < 20; ++icon) {
    const int x0 = icon * 10;
    const bool charField = icon >= 10;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        // The four corner pixels are skipped, so they keep the key colour and become transparent.
        const bool edgeX = x == 0 || x == 9, edgeY = y == 0 || y == 9;
        if (edgeX && edgeY) continue;  // rounded corner
        // For hex-field icons the left half (x < 5) is yellow; charField flips the comparison and
        // swaps the halves.
        QRgb c = (x < 5) != charField ? yellow : grey;
        if (edgeX || edgeY) c = black;
        img.setPixel(x0 + x, y, c);
      }
    // icon % 10 makes icons 10-19 repeat the digits 0-9.
    const auto& glyph = kDigits[icon % 10];
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 3; ++x)
        if (glyph[y][x] == '#') img.setPixel(x0 + 3 + x, 3 + y, black);
  }
  return img;
}

// Built once on first use and shared by every editor that has no bitmap of its own.
const QImage& BuiltInBookmarkBitmap() {
  static const QImage img = MakeBuiltInBookmarkBitmap();
  return img;
}

}  // namespace

// ------------------------------------------------------------------ caches

// What survives between frames: the editor font's glyphs pre-rendered as opaque
// CharWidth x LineHeight tiles per colour pair (a cell then costs one image blit instead
// of a text layout), the bookmark icons and the caret's blink timer.
struct TCustomVXHexEditor::TPaintCache {
  // Tiles for one foreground/background pair. Codes below 256 index the array directly; other
  // 16-bit characters go into the map.
  struct TGlyphSet {
    QRgb Fg = 0, Bg = 0;
    std::array<QImage, 256> Latin;
    std::unordered_map<char16_t, QImage> Other;
  };

  QFont Font;
  // -1 never equals a real clamped size, so the first Prepare always sets up the cache.
  int CharWidth = -1, Height = -1;
  qreal Dpr = 0;
  int Ascent = 0;
  // A placeholder built from the default font; Prepare replaces it together with Font.
  QFontMetrics Metrics{QFont()};
  std::vector<std::unique_ptr<TGlyphSet>> Sets;
  // The set used most recently. Neighbouring cells usually share colours, so this usually spares
  // the search. It is reset whenever Sets is cleared.
  TGlyphSet* Last = nullptr;

  bool IconsValid = false;
  // Index i is bookmark i in the hex field and i + 10 is the same bookmark in the character field,
  // matching DrawGutterCell.
  std::array<QImage, 20> Icons;

  // Connected to CaretBlinkTick once, when PaintCache creates the cache.
  QTimer CaretTimer;
  QSize CaretMetrics;  // CharWidth and LineHeight the caret shape was made for

  // Drops the glyphs when the font, the cell size or the device's pixel ratio changed.
  void Prepare(const QFont& font, int cw, int h, qreal dpr) {
    // All four inputs must match for the tiles to stay valid; a tile rendered at another pixel
    // ratio would come out blurred or at the wrong size.
    if (cw == CharWidth && h == Height && dpr == Dpr && font == Font) return;
    Font = font;
    CharWidth = cw;
    Height = h;
    Dpr = dpr;
    Metrics = QFontMetrics(font);
    Ascent = Metrics.ascent();
    Sets.clear();
    Last = nullptr;
  }

  // Looks first at Last, then scans the list, then appends. With 32 sets, the oldest 16 are erased
  // before the push, which leaves 17.
  TGlyphSet& Set(QRgb fg, QRgb bg) {
    if (Last && Last->Fg == fg && Last->Bg == bg) return *Last;
    for (auto& s : Sets)
      if (s->Fg == fg && s->Bg == bg) return *(Last = s.get());
    // Colour changes leave stale sets behind; keep their number bounded.
    if (Sets.size() >= 32) Sets.erase(Sets.begin(), Sets.begin() + 16);
    Sets.push_back(std::make_unique<TGlyphSet>());
    Last = Sets.back().get();
    Last->Fg = fg;
    Last->Bg = bg;
    return *Last;
  }

  const QImage& Glyph(char16_t ch, QRgb fg, QRgb bg) {
    TGlyphSet& s = Set(fg, bg);
    QImage* tile;
    // Codes below 256 need no lookup in the map.
    if (ch < 256) {
      tile = &s.Latin[ch];
    } else {
      // 16-bit text can reach any of 65536 characters; keep the memory bounded.
      if (s.Other.size() >= 4096 && !s.Other.count(ch)) s.Other.clear();
      tile = &s.Other[ch];
    }
    // A null image means the tile has not been rendered yet, so each character is rendered on its
    // first use.
    if (tile->isNull()) *tile = Render(ch, fg, bg);
    return *tile;
  }

  QImage Render(char16_t ch, QRgb fg, QRgb bg) const {
    // The tile is sized in device pixels and is at least 1 x 1. CharWidth 8, Height 16 and Dpr 1.5
    // give 12 x 24 pixels, which draw as 8 x 16 logical pixels because of the ratio set below.
    QImage img(qMax(1, qRound(CharWidth * Dpr)), qMax(1, qRound(Height * Dpr)), QImage::Format_RGB32);
    img.setDevicePixelRatio(Dpr);
    img.fill(bg);
    QPainter p(&img);
    p.setFont(Font);
    p.setPen(QColor::fromRgb(fg));
    // The baseline sits Ascent below the tile's top; ink beyond the cell is cut off at the image's
    // edge.
    p.drawText(QPoint(0, Ascent), QString(QChar(ch)));
    return img;
  }
};

// State of one paint: resolved colours and the caret's cells.
struct TCustomVXHexEditor::TPaintContext {
  // Both references are valid only for the one Paint call that builds this context.
  QPainter& P;
  TPaintCache& Cache;
  // The exact repainted region; Bounds is its bounding box, used for quick rejection of rows and
  // columns.
  QRegion Region;
  QRect Bounds;
  bool Focused = false;
  // Whether an OnDrawCell handler is set, read once per paint.
  bool Handler = false;
  int Size = 0;
  const uint8_t* Data = nullptr;
  int Cw = 0;
  // CounterCol is the column in the other field that shows the caret's byte; it gets a frame when
  // focused.
  int CaretCol = -1, CaretRow = -1, CounterCol = -1;
  bool HasSelection = false;
  QRgb Erase, Background, ChangedText, ChangedBackground, Offset, OffsetBackGround, CurrentOffset,
      CurrentOffsetBackground, OddColumn, EvenColumn, FontColor, Grid, CursorFrame, NonFocusCursorFrame;
  // The marks of the bytes from MarkedFrom on, for the rows that may be drawn: kFoundMark,
  // kDifferentMark or both.
  static constexpr uint8_t kFoundMark = 1, kDifferentMark = 2;
  // Left empty when there are no match marks, no compared editor, or no visible bytes. MarkAt then
  // returns 0 everywhere.
  std::vector<uint8_t> Marked;
  int MarkedFrom = 0;
  QRgb FoundBackground = 0, FoundOddColumn = 0, FoundEvenColumn = 0, FoundFontColor = 0;
  QRgb DifferentBackground = 0, DifferentOddColumn = 0, DifferentEvenColumn = 0, DifferentFontColor = 0;

  // 64-bit arithmetic keeps the subtraction from overflowing; positions outside the window count
  // as unmarked.
  uint8_t MarkAt(int Position) const {
    const int64_t i = int64_t(Position) - MarkedFrom;
    return i >= 0 && i < int64_t(Marked.size()) ? Marked[size_t(i)] : 0;
  }

  TPaintContext(QPainter& p, TPaintCache& cache) : P(p), Cache(cache) {}

  // The character a data cell shows for the byte at Position (< size).
  static char16_t DataChar(const TCustomVXHexEditor& ed, const uint8_t* data, int size, int ACol, int Position,
                           bool InCharField) {
    const uint8_t b = data[Position];
    if (!InCharField) {
      // ACol - 2 numbers the hex columns from 0, and FSwapNibbles is 0 or 1. Unswapped, column 2
      // gives 0 % 2 == 0 and shows the high nibble, and column 3 shows the low nibble; a value of
      // 1 reverses this.
      const bool high = (ACol - 2) % 2 == ed.FSwapNibbles;
      return static_cast<char16_t>(ed.HexDigit(high ? b >> 4 : b & 15).unicode());
    }
    if (ed.FUnicodeChars) {
      // A last byte with no partner is read with a zero high byte.
      const uint8_t b1 = Position + 1 < size ? data[Position + 1] : 0;
      uint16_t w = static_cast<uint16_t>(b | (b1 << 8));
      // Bytes 0x41 0x00 form 0x0041 as little-endian; big-endian swaps this to 0x4100.
      if (ed.FUnicodeBigEndian) w = static_cast<uint16_t>((w >> 8) | (w << 8));
      // Codes below 32 show the mask character.
      return w < 32 ? AnsiToUnicode(ed.FMaskChar) : static_cast<char16_t>(w);
    }
    return AnsiToUnicode(ed.DataByteToChar(b));
  }

  // The text of the ruler cell above a column.
  static QString RulerText(const TCustomVXHexEditor& ed, int ACol) {
    // Column 0 is the gutter and column 1 a gap. Columns 2..h+1 are hex digits, h+2 is the
    // separator, and the character columns start at h+3.
    const int h = ed.HexColumnCount();
    if (ACol == h + 2) return QStringLiteral("  ");
    if (ACol > h + 2) {
      // c numbers the character columns from 0.
      const int c = ACol - h - 3;
      const int eru = ed.FEffectiveRulerUnit;
      if (ed.FUnicodeChars) {
        // One 16-bit character per column; a ruler unit of one byte counts every column.
        const int per = std::max(1, eru / 2);
        return QString(ed.HexDigit((c / per) % 16));
      }
      // Only the last column of each unit shows a digit: with eru 4, c = 3 shows '0' and c = 7
      // shows '1', and the others are blank.
      if (c % eru == eru - 1) return QString(ed.HexDigit((c / eru) % 16));
      return QStringLiteral(" ");
    }
    const int k = ACol - 2;
    // Hex columns take their character from the prepared ruler string; columns past its end stay
    // empty.
    if (k >= 0 && k < ed.FRulerText.size()) return QString(ed.FRulerText[k]);
    return QString();
  }
};

// One cell on its way to the canvas.
struct TCustomVXHexEditor::TCellRecord {
  int Col = 0, Row = 0;
  QRect Rect;
  bool Single = false;  // the text is the one character Ch (the common case, no QString built)
  char16_t Ch = 0;
  QString Text;
  // Gutter text is right-aligned across the whole cell rather than placed in the first character's
  // width.
  bool Gutter = false;
  // Brush fills the whole cell, including the gap after the character; TextBackground fills only
  // the text rectangle.
  QRgb Brush = 0, TextColor = 0, TextBackground = 0;
  // Stays -1 for ruler and gutter cells.
  int Position = -1;
  bool Changed = false, OddGroup = false;
};

// Created lazily, so an editor that never paints has no timer. The connection is made once, with
// this editor as its context.
TCustomVXHexEditor::TPaintCache& TCustomVXHexEditor::PaintCache() {
  if (!FPaintCache) {
    FPaintCache = std::make_shared<TPaintCache>();
    FPaintCache->CaretTimer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&FPaintCache->CaretTimer, &QTimer::timeout, this, [this] { CaretBlinkTick(); });
  }
  return *FPaintCache;
}

// ------------------------------------------------------------------ properties

void TCustomVXHexEditor::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  InvalidateGrid();
}

void TCustomVXHexEditor::SetDrawGridLines(bool value) {
  if (value == FDrawGridLines) return;
  FDrawGridLines = value;
  InvalidateGrid();
}

void TCustomVXHexEditor::SetFocusFrame(bool value) {
  if (value == FFocusFrame) return;
  FFocusFrame = value;
  InvalidateGrid();
}

void TCustomVXHexEditor::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  // A focused editor shows the selection whatever this flag says (see DrawDataCell), so only an
  // unfocused one with a selection needs repainting.
  if (!IsFocused() && FSelLow >= 0) InvalidateGrid();
}

void TCustomVXHexEditor::SetGraySelectionIfNotFocused(bool value) {
  if (value == FGraySelectionIfNotFocused) return;
  FGraySelectionIfNotFocused = value;
  // Greying shows only on a selection that is visible while the editor is unfocused.
  if (!IsFocused() && FSelLow >= 0 && !FHideSelection) InvalidateGrid();
}

void TCustomVXHexEditor::SetShowPositionIfNotFocused(bool value) {
  if (value == FShowPositionIfNotFocused) return;
  FShowPositionIfNotFocused = value;
  InvalidateGrid();
}

void TCustomVXHexEditor::SetSwapNibbles(bool value) {
  // Kept as 0 or 1 because DataChar compares it with a column's parity.
  const int v = value ? 1 : 0;
  if (v == FSwapNibbles) return;
  FSwapNibbles = v;
  InvalidateGrid();
}

void TCustomVXHexEditor::SetCaretKind(TVXHCaretKind value) {
  if (value == FCaretKind) return;
  FCaretKind = value;
  if (IsFocused()) {
    CreateCaretShape();
    // (-50, -50) means "no position": CaretRect is empty for it until DrawDataCell places the
    // caret.
    SetCaretPos(QPoint(-50, -50));  // the next paint puts it on the caret cell
    InvalidateGrid();
  }
}

void TCustomVXHexEditor::SetCompareWith(TCustomVXHexEditor* Other) {
  // Comparing an editor with itself is treated as letting go.
  if (Other == this) Other = nullptr;
  // Letting go never reads the pointer: it is let go of while the other editor is being
  // destroyed, when it is no editor any more.
  if (!Other) {
    if (FCompareWith.isNull()) return;
    FCompareWith.clear();
  } else {
    if (Other == FCompareWith.data()) return;
    FCompareWith = Other;
  }
  InvalidateGrid();
}

void TCustomVXHexEditor::SetMatchMarks(std::shared_ptr<const std::vector<TVXHMatch>> Marks) {
  if (Marks == FMatchMarks) return;
  // Null and empty lists look the same on screen, so a repaint is needed only if the old or the
  // new list has matches.
  const bool visible = (Marks && !Marks->empty()) || (FMatchMarks && !FMatchMarks->empty());
  FMatchMarks = std::move(Marks);
  if (visible) InvalidateGrid();
}

const QImage& TCustomVXHexEditor::BookmarkBitmap() const {
  return FBookmarkBitmap.isNull() ? BuiltInBookmarkBitmap() : FBookmarkBitmap;
}

void TCustomVXHexEditor::SetBookmarkBitmap(const QImage& value) {
  // A null image restores the built-in strip; any other image must be 200 x 10 (20 icons of 10 x
  // 10).
  if (!value.isNull() && (value.width() != 200 || value.height() != 10))
    throw EVXHexEditor(VXHStrings::InvalidBookmarkBitmap);
  const QImage copy = value.isNull() ? QImage() : value.convertToFormat(QImage::Format_RGB32);
  // Nothing changes when the new image equals the current one, or when both are null.
  if (copy.isNull() ? FBookmarkBitmap.isNull() : copy == FBookmarkBitmap) return;
  FBookmarkBitmap = copy;
  // The icons are cut again from the strip on the next paint; only the gutter's visible rows need
  // repainting.
  PaintCache().IconsValid = false;
  InvalidateRect({0, TopRow(), 0, TopRow() + VisibleRowCount()});
}

QString TCustomVXHexEditor::CellText(int ACol, int ARow) {
  // Cells outside the grid have no text.
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return QString();
  // Row 0 is the ruler, with empty cells above the gutter and gap; row 1 is an empty spacer row.
  if (ARow == 0) return ACol < 2 ? QString() : TPaintContext::RulerText(*this, ACol);
  if (ARow == 1) return QString();
  // The offset is computed unsigned: row 5 with 16 bytes per row gives (5 - 2) * 16 = 48.
  if (ACol == 0) return GetOffsetText(static_cast<uint32_t>(ARow - 2) * static_cast<uint32_t>(FBytesPerRow));
  const int h = HexColumnCount();
  if (ACol == 1 || ACol == h + 2) return QString();
  // CellToPosition records which field was touched last; the value is restored so that reading a
  // cell's text leaves the editing state alone.
  const bool saved = FLastFieldIsChar;
  const int pos = CellToPosition(ACol, ARow);
  FLastFieldIsChar = saved;
  if (pos >= DataSize()) return QString();
  // Columns past the separator use the character-field rendering.
  return QString(QChar(TPaintContext::DataChar(*this, DataPointer(), DataSize(), ACol, pos, ACol > h + 2)));
}

// ------------------------------------------------------------------ caret

void TCustomVXHexEditor::CreateCaretShape() {
  // The old caret area is repainted before the shape changes, so no inverted leftover remains.
  const QRect old = CaretRect();
  if (!old.isEmpty()) viewport()->update(old);
  const int cw = std::max(FCharWidth, 1);
  // The caret is two pixels shorter than the line and at least one pixel tall.
  const int h = std::max(FLineHeight - 2, 1);
  TVXHCaretKind kind = FCaretKind;
  // Auto gives a bar in insert mode and a block in overwrite mode.
  if (kind == ckAuto) kind = FInsertMode ? ckLeft : ckFull;
  switch (kind) {
    case ckLeft: FCaretShape = QRect(0, 0, std::min(2, cw), h); break;
    // With h = 14 the bottom bar starts at y = 12 and is 2 pixels tall.
    case ckBottom: FCaretShape = QRect(0, std::max(h - 2, 0), cw, std::min(2, h)); break;
    default: FCaretShape = QRect(0, 0, cw, h); break;
  }
  FCaretCreated = true;
  FCaretBlinkOn = true;
  TPaintCache& cache = PaintCache();
  // Paint compares this with the current cell size and rebuilds the shape after a font change.
  cache.CaretMetrics = QSize(FCharWidth, FLineHeight);
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // The flash time is a whole on-off cycle; no time means a steady caret.
  if (flash > 0) cache.CaretTimer.start(std::max(flash / 2, 50));
  else cache.CaretTimer.stop();
  // The new shape is repainted, so it shows at once in the blink-on phase.
  const QRect now = CaretRect();
  if (!now.isEmpty()) viewport()->update(now);
}

// Stops the timer only if the cache already exists, so destroying a caret never creates a cache.
void TCustomVXHexEditor::DestroyCaret() {
  const QRect old = CaretRect();
  if (!old.isEmpty()) viewport()->update(old);
  FCaretCreated = false;
  FCaretBlinkOn = false;
  if (FPaintCache) FPaintCache->CaretTimer.stop();
}

QRect TCustomVXHexEditor::CaretRect() const {
  // Empty while no caret exists or while it has no position; callers use empty to skip
  // invalidation and drawing.
  if (!FCaretCreated || FCaretPos == QPoint(-50, -50)) return {};
  return FCaretShape.translated(FCaretPos);
}

void TCustomVXHexEditor::SetCaretPos(QPoint pos) {
  // An unchanged position returns early, so repainting the caret cell on every paint does not
  // restart the blink.
  if (pos == FCaretPos) return;
  const QRect old = CaretRect();
  if (!old.isEmpty()) viewport()->update(old);
  FCaretPos = pos;
  if (!FCaretCreated) return;
  // A moved caret shows at once and starts a fresh blink cycle.
  FCaretBlinkOn = true;
  // start() with no argument restarts the running interval, so the next toggle is a full
  // half-cycle away.
  if (FPaintCache && FPaintCache->CaretTimer.isActive()) FPaintCache->CaretTimer.start();
  const QRect now = CaretRect();
  if (!now.isEmpty()) viewport()->update(now);
}

void TCustomVXHexEditor::PlaceCaret() {
  // A cell that is scrolled out of view gives an empty rectangle, which hides the caret through
  // the sentinel.
  const QRect r = CellRect(Col(), Row());
  SetCaretPos(r.isEmpty() ? QPoint(-50, -50) : r.topLeft());
}

// Each tick toggles the phase and invalidates only the caret's rectangle; Paint draws the
// inversion only in the on phase.
void TCustomVXHexEditor::CaretBlinkTick() {
  if (!FCaretCreated) return;
  if (!IsFocused()) {
    // Nothing to blink for; focus handling creates the caret again.
    FPaintCache->CaretTimer.stop();
    // Left on, so the caret shows at once when focus brings it back.
    FCaretBlinkOn = true;
  } else {
    FCaretBlinkOn = !FCaretBlinkOn;
  }
  const QRect r = CaretRect();
  if (!r.isEmpty()) viewport()->update(r);
}

// ------------------------------------------------------------------ painting

void TCustomVXHexEditor::paintEvent(QPaintEvent* e) {
  // The exact region, not only its bounding box: a caret move repaints two small cells
  // that may lie far apart.
  FPaintRegion = e->region();
  // The region is cleared afterwards, so a Paint outside a paint event falls back to its clip
  // rectangle.
  TCustomGrid::paintEvent(e);
  FPaintRegion = QRegion();
}

void TCustomVXHexEditor::Paint(QPainter& p, const QRect& clip) {
  // CellToPosition records the last field for the editing rules; painting must not.
  struct FieldGuard {
    bool& Field;
    bool Saved;
    ~FieldGuard() { Field = Saved; }
  } guard{FLastFieldIsChar, FLastFieldIsChar};

  TPaintCache& cache = PaintCache();
  // Cell sizes are clamped to 1, so tiles and frames never get zero or negative sizes.
  cache.Prepare(FFont.ToQFont(), std::max(FCharWidth, 1), std::max(FLineHeight, 1), p.device()->devicePixelRatioF());
  if (!cache.IconsValid) {
    const QImage& strip = BookmarkBitmap();
    // The strip's top-left pixel defines the key colour; every pixel with that RGB value becomes
    // fully transparent.
    const QRgb key = strip.pixel(0, 0) & 0x00FFFFFFu;
    for (int i = 0; i < 20; ++i) {
      QImage icon = strip.copy(i * 10, 0, 10, 10).convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < 10; ++y) {
        auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < 10; ++x)
          if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
      }
      // Premultiplied is the format QPainter blends fastest.
      cache.Icons[i] = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    cache.IconsValid = true;
  }

  TPaintContext ctx(p, cache);
  // The exact region is used when paintEvent stored one, and the clip rectangle otherwise.
  ctx.Region = FPaintRegion.isEmpty() ? QRegion(clip) : FPaintRegion;
  ctx.Bounds = ctx.Region.boundingRect();
  ctx.Focused = IsFocused();
  ctx.Handler = static_cast<bool>(OnDrawCell);
  ctx.Size = DataSize();
  ctx.Data = DataPointer();
  ctx.Cw = std::max(FCharWidth, 1);
  ctx.CaretCol = Col();
  ctx.CaretRow = Row();
  ctx.CounterCol = OtherFieldColumn(Col());
  ctx.HasSelection = FSelLow >= 0 && FSelHigh >= 0;
  const TVXHColors& c = FColors;
  ctx.Erase = Rgb(FColor);
  ctx.Background = Rgb(c.Background());
  ctx.ChangedText = TextRgb(c.ChangedText(), c.ChangedBackground());
  ctx.ChangedBackground = Rgb(c.ChangedBackground());
  ctx.Offset = TextRgb(c.Offset(), c.OffsetBackGround());
  ctx.OffsetBackGround = Rgb(c.OffsetBackGround());
  ctx.CurrentOffset = TextRgb(c.CurrentOffset(), c.CurrentOffsetBackground());
  ctx.CurrentOffsetBackground = Rgb(c.CurrentOffsetBackground());
  ctx.OddColumn = TextRgb(c.OddColumn(), c.Background());
  ctx.EvenColumn = TextRgb(c.EvenColumn(), c.Background());
  ctx.FontColor = TextRgb(FFont.Color(), c.Background());
  ctx.Grid = Rgb(c.Grid());
  ctx.CursorFrame = Rgb(c.CursorFrame());
  ctx.NonFocusCursorFrame = Rgb(c.NonFocusCursorFrame());
  const bool found = FMatchMarks && !FMatchMarks->empty();
  const TCustomVXHexEditor* other = FCompareWith.data();
  // Rows 0 and 1 are fixed, so TopRow corresponds to byte (TopRow - 2) * FBytesPerRow. TopRow 10
  // with 16 bytes per row gives 128, and the window spans VisibleRowCount() + 2 rows, capped at
  // the data size.
  const int64_t markFrom = int64_t(std::max(TopRow() - 2, 0)) * FBytesPerRow;
  const int64_t markTo = std::min<int64_t>(markFrom + int64_t(VisibleRowCount() + 2) * FBytesPerRow, ctx.Size);
  if ((found || other) && markFrom < markTo) {
    ctx.MarkedFrom = int(markFrom);
    ctx.Marked.assign(size_t(markTo - markFrom), 0);
  }
  if (found && !ctx.Marked.empty()) {
    // A binary search to the first visible match, then the few that reach into view.
    ctx.FoundBackground = Rgb(c.FoundBackground());
    ctx.FoundOddColumn = TextRgb(c.OddColumn(), c.FoundBackground());
    ctx.FoundEvenColumn = TextRgb(c.EvenColumn(), c.FoundBackground());
    ctx.FoundFontColor = TextRgb(FFont.Color(), c.FoundBackground());
    const int64_t from = markFrom, to = markTo;
    const std::vector<TVXHMatch>& marks = *FMatchMarks;
    // The binary search works only if the marks are sorted by position and their ends increase.
    // The predicate holds for matches ending at or before the window start, so the iterator lands
    // on the first match that reaches in.
    auto it = std::lower_bound(marks.begin(), marks.end(), from, [](const TVXHMatch& m, int64_t p) {
      return int64_t(m.Position) + m.Length <= p;
    });
    for (; it != marks.end() && it->Position < to; ++it) {
      // Each match is clipped to the window: a match at 120 of length 16 with the window starting
      // at 128 marks bytes 128..135.
      const int64_t a = std::max<int64_t>(it->Position, from), b = std::min<int64_t>(int64_t(it->Position) + it->Length, to);
      if (a < b) std::memset(ctx.Marked.data() + (a - from), TPaintContext::kFoundMark, size_t(b - a));
    }
  }
  if (other && !ctx.Marked.empty()) {
    // The visible bytes against the other document's at the same offsets; what it lacks differs.
    ctx.DifferentBackground = Rgb(c.DifferentBackground());
    ctx.DifferentOddColumn = TextRgb(c.OddColumn(), c.DifferentBackground());
    ctx.DifferentEvenColumn = TextRgb(c.EvenColumn(), c.DifferentBackground());
    ctx.DifferentFontColor = TextRgb(FFont.Color(), c.DifferentBackground());
    const uint8_t* theirs = other->DataPointer();
    // Bytes beyond the other document's end count as different without reading its buffer.
    const int64_t common = std::min<int64_t>(markTo, other->DataSize());
    uint8_t* mark = ctx.Marked.data();
    for (int64_t i = markFrom; i < markTo; ++i, ++mark)
      if (i >= common || ctx.Data[i] != theirs[i]) *mark |= TPaintContext::kDifferentMark;
  }

  // The erased background, as a double-buffered window starts its paint.
  for (const QRect& r : ctx.Region) p.fillRect(r, QColor::fromRgb(ctx.Erase));

  // Columns 0-1 and rows 0-1 are the fixed part; fixedX and fixedY are where the scrolling cells
  // begin.
  const int w = viewport()->width(), h = viewport()->height();
  const int w0 = ColWidths(0);
  const int fixedX = w0 + ColWidths(1);
  const int fixedY = RowHeights(0) + RowHeights(1);

  if (FShowRuler) {
    DrawCells(ctx, arCorner, 0, 0, 0, 0, fixedX, fixedY);
    DrawCells(ctx, arRuler, LeftCol(), 0, fixedX, 0, w, fixedY);
  }
  DrawCells(ctx, arGutter, 0, TopRow(), 0, fixedY, fixedX, h);
  DrawCells(ctx, arData, LeftCol(), TopRow(), fixedX, fixedY, w, h);

  // Where the grid ends.
  int gridRight = fixedX;
  // Adds up the widths of the visible columns until the viewport's width is reached, to find the
  // grid's right edge.
  for (int col = LeftCol(); col < ColCount() && gridRight < w; ++col) gridRight += ColWidths(col);
  int gridBottom = fixedY;
  // Without a default row height the rows are not laid out, so the bottom stays at the fixed rows.
  if (DefaultRowHeight() > 0)
    for (int row = TopRow(); row < RowCount() && gridBottom < h; ++row) gridBottom += RowHeights(row);

  auto fill = [&p](int x, int y, int cx, int cy, QRgb color) {
    if (cx > 0 && cy > 0) p.fillRect(QRect(x, y, cx, cy), QColor::fromRgb(color));
  };
  // The strip right of the grid is erased, and its ruler part gets the ruler's background, so the
  // band reaches the edge.
  if (gridRight < w) {
    fill(gridRight, 0, w - gridRight, gridBottom, ctx.Erase);
    fill(gridRight, 0, w - gridRight, fixedY, ctx.OffsetBackGround);  // the ruler band runs on
  }
  if (gridBottom < h) {
    // The fill starts at w0 + 1, so the pixel column at w0 keeps the gutter's edge line that is
    // drawn next.
    fill(w0 + 1, gridBottom, w - w0 - 1, h - gridBottom, ctx.Erase);
    fill(0, gridBottom, w0, h - gridBottom, ctx.OffsetBackGround);  // the gutter band runs on
  }
  if (w0 > 0) {
    // The 3D edge is a shadow line at w0 with a highlight one pixel to its left.
    if (FDrawGutter3D) {
      fill(w0, fixedY, 1, h - fixedY, Rgb(clBtnShadow));
      fill(w0 - 1, fixedY, 1, h - fixedY, Rgb(clBtnHighlight));
    } else if (FDrawGridLines) {
      fill(w0 - 1, fixedY, 1, h - fixedY, ctx.Grid);
    }
  }
  if (FShowRuler) {
    // The ruler's bottom edge begins at the gutter's edge line, so the two lines meet.
    const int x = std::max(w0 - 1, 0);
    if (FDrawGutter3D) {
      fill(x, fixedY - 1, w - x, 1, Rgb(clBtnShadow));
      fill(x, fixedY - 2, w - x, 1, Rgb(clBtnHighlight));
    } else if (FDrawGridLines) {
      fill(x, fixedY - 1, w - x, 1, ctx.Grid);
    }
  }

  // The caret inverts what lies below it; only inside the repainted region, where the
  // pixels below are fresh (elsewhere they still carry the last inversion).
  // A new font (zooming, for one) needs a caret of the new cell size.
  if (FCaretCreated && cache.CaretMetrics != QSize(FCharWidth, FLineHeight)) CreateCaretShape();
  // The caret is inverted only in its on phase and only while focused; an unfocused editor shows
  // the position with a frame instead.
  if (FCaretCreated && FCaretBlinkOn && ctx.Focused) {
    const QRect cr = CaretRect();
    if (!cr.isEmpty() && ctx.Region.intersects(cr)) {
      p.save();
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      // XOR with white inverts every channel, and only pixels inside the repainted region are
      // touched.
      for (const QRect& r : ctx.Region.intersected(cr)) p.fillRect(r, Qt::white);
      p.restore();
    }
  }
}

void TCustomVXHexEditor::DrawCells(TPaintContext& ctx, int area, int firstCol, int firstRow, int left, int top,
                                   int right, int bottom) {
  // Rows and columns are walked from the first visible ones, adding up their sizes, until the
  // area's right or bottom edge is reached.
  const int rowCount = RowCount(), colCount = ColCount();
  const int h = HexColumnCount();
  int y = top;
  for (int row = firstRow; y < bottom && row < rowCount; ++row) {
    const int rh = RowHeights(row);
    if (rh == 0 && row >= 2 && DefaultRowHeight() <= 0) break;  // not laid out yet
    // A row outside the repainted bounds draws nothing, but y still advances, so the rows after it
    // stay aligned.
    if (rh > 0 && y <= ctx.Bounds.bottom() && y + rh > ctx.Bounds.top()) {
      int x = left;
      for (int col = firstCol; x < right && col < colCount; ++col) {
        const int cw = ColWidths(col);
        // Columns past the right bound end the row; columns left of it, or outside the exact
        // region, are skipped.
        if (x > ctx.Bounds.right()) break;
        const QRect r(x, y, cw, rh);
        x += cw;
        if (cw <= 0 || r.right() < ctx.Bounds.left() || !ctx.Region.intersects(r)) continue;
        switch (area) {
          case arCorner:
            ctx.P.fillRect(r, QColor::fromRgb(ctx.OffsetBackGround));
            break;
          case arRuler:
            // Only row 0 carries ruler text; the spacer row keeps the erased background.
            if (row == 0) DrawRulerCell(ctx, col, r);
            break;
          case arGutter:
            if (col == 0) DrawGutterCell(ctx, row, r);
            else if (FDrawGridLines) ctx.P.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgb(ctx.Grid));
            break;
          default:
            // Column h + 2 is the separator and gets only a vertical grid line.
            if (col < h + 2) {
              DrawDataCell(ctx, col, row, r, false);
            } else if (col > h + 2) {
              DrawDataCell(ctx, col, row, r, true);
            } else if (FDrawGridLines) {
              ctx.P.fillRect(QRect(r.left(), r.top(), 1, rh - 1), QColor::fromRgb(ctx.Grid));
            }
            if (FDrawGridLines) ctx.P.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor::fromRgb(ctx.Grid));
            break;
        }
      }
    }
    y += rh;
  }
}

void TCustomVXHexEditor::DrawDataCell(TPaintContext& ctx, int ACol, int ARow, const QRect& ARect,
                                      bool InCharField) {
  const bool caretCell = ACol == ctx.CaretCol && ARow == ctx.CaretRow;
  // Placing the caret while painting keeps it on its cell after scrolling; SetCaretPos does
  // nothing when the position is unchanged.
  if (caretCell && ctx.Focused) SetCaretPos(ARect.topLeft());

  TCellRecord cell;
  cell.Col = ACol;
  cell.Row = ARow;
  cell.Rect = ARect;
  cell.Brush = ctx.Background;
  // Cells at or past the end of the data get no text, only frames and grid lines.
  const int pos = CellToPosition(ACol, ARow);
  cell.Position = pos;
  if (pos < ctx.Size) {
    cell.Single = true;
    cell.Ch = TPaintContext::DataChar(*this, ctx.Data, ctx.Size, ACol, pos, InCharField);
    // A 16-bit character covers two bytes and counts as changed if either byte has changed.
    cell.Changed = HasChanged(pos) || (InCharField && FUnicodeChars && HasChanged(pos + 1));
    // Each byte takes two hex columns. With FBytesPerColumn 2, columns 2-5 form group 0 (OddGroup
    // true) and columns 6-9 form group 1.
    cell.OddGroup = ((ACol - 2) / (2 * FBytesPerColumn)) % 2 == 0;
    if (cell.Changed) {
      cell.TextColor = ctx.ChangedText;
      cell.TextBackground = ctx.ChangedBackground;
    } else {
      cell.TextBackground = ctx.Background;
      cell.TextColor = InCharField ? ctx.FontColor : cell.OddGroup ? ctx.OddColumn : ctx.EvenColumn;
    }
    // A changed byte keeps its changed text colour; marks replace only its background.
    if (!ctx.Marked.empty()) {
      const uint8_t mark = ctx.MarkAt(pos);
      // A found match shows over a difference.
      if (mark & TPaintContext::kFoundMark) {
        cell.TextBackground = ctx.FoundBackground;
        if (!cell.Changed)
          cell.TextColor = InCharField ? ctx.FoundFontColor : cell.OddGroup ? ctx.FoundOddColumn : ctx.FoundEvenColumn;
      } else if (mark & TPaintContext::kDifferentMark) {
        cell.TextBackground = ctx.DifferentBackground;
        if (!cell.Changed)
          cell.TextColor = InCharField ? ctx.DifferentFontColor
                                       : cell.OddGroup ? ctx.DifferentOddColumn : ctx.DifferentEvenColumn;
      }
    }
    // The selection shows when focused, or when unfocused and not hidden.
    if (ctx.HasSelection && pos >= FSelLow && pos <= FSelHigh && (!FHideSelection || ctx.Focused)) {
      cell.TextBackground = InvertRgb(cell.TextBackground);
      cell.TextColor = InvertRgb(cell.TextColor);
      // The gap after a selected byte belongs to the selection up to its last byte only.
      const bool lastByte = pos == FSelHigh || (InCharField && FUnicodeChars && pos + 1 == FSelHigh);
      // The brush, which covers the gap after the character, is inverted except in the last column
      // of each field and on the last selected byte. For a selection of bytes 10-12 this fills the
      // gaps after bytes 10 and 11 only.
      if (ACol != ColCount() - 1 && ACol != HexColumnCount() + 1 && !lastByte) cell.Brush = InvertRgb(cell.Brush);
      // Greying is applied after the inversion, so the unfocused selection stays distinguishable
      // but muted.
      if (!ctx.Focused && FGraySelectionIfNotFocused) {
        cell.TextBackground = GrayRgb(cell.TextBackground);
        cell.TextColor = GrayRgb(cell.TextColor);
      }
    }
    DrawCellText(ctx, cell);
  }

  // The caret's counterpart in the other field gets a frame; -1 asks DrawFrame for the dotted
  // inverting rectangle.
  if (ctx.Focused && ARow == ctx.CaretRow && ACol == ctx.CounterCol)
    DrawFrame(ctx, ARect, FFocusFrame ? -1 : FColors.CursorFrame());
  if (FShowPositionIfNotFocused && !ctx.Focused && caretCell)
    DrawFrame(ctx, ARect, FFocusFrame ? -1 : FColors.NonFocusCursorFrame());
  // The last column draws its own right-hand grid line.
  if (FDrawGridLines && ACol == ColCount() - 1)
    ctx.P.fillRect(QRect(ARect.right(), ARect.top(), 1, ARect.height() - 1), QColor::fromRgb(ctx.Grid));
}

void TCustomVXHexEditor::DrawGutterCell(TPaintContext& ctx, int ARow, const QRect& ARect) {
  TCellRecord cell;
  cell.Col = 0;
  cell.Row = ARow;
  cell.Rect = ARect;
  cell.Gutter = true;
  const bool caretRow = ARow == ctx.CaretRow;
  // The caret's row is shown in the current-offset colours.
  cell.Brush = cell.TextBackground = caretRow ? ctx.CurrentOffsetBackground : ctx.OffsetBackGround;
  cell.TextColor = caretRow ? ctx.CurrentOffset : ctx.Offset;
  cell.Text = GetOffsetText(static_cast<uint32_t>(ARow - 2) * static_cast<uint32_t>(FBytesPerRow));
  DrawCellText(ctx, cell);
  // In index order, so a later bookmark in the same row lies on top.
  for (int i = 0; i < 10; ++i) {
    const TVXHBookmarkEntry& b = FBookmarks[i];
    // A bookmark lies in row position / bytes per row + 2: position 40 with 16 bytes per row is
    // row 4.
    if (b.Position < 0 || b.Position / FBytesPerRow + 2 != ARow) continue;
    // The icon sits 3 pixels from the left edge and is centred vertically.
    ctx.P.drawImage(QPoint(ARect.left() + 3, ARect.top() + (ARect.height() - 10) / 2),
                    ctx.Cache.Icons[i + (b.InCharField ? 10 : 0)]);
  }
}

void TCustomVXHexEditor::DrawRulerCell(TPaintContext& ctx, int ACol, const QRect& ARect) {
  TCellRecord cell;
  cell.Col = ACol;
  cell.Row = 0;
  cell.Rect = ARect;
  cell.Text = TPaintContext::RulerText(*this, ACol);
  // One-character ruler texts use the glyph cache; the two-space separator text goes the QString
  // way.
  if (cell.Text.size() == 1) {
    cell.Single = true;
    cell.Ch = cell.Text[0].unicode();
  }
  cell.Brush = ctx.OffsetBackGround;
  const bool caretCol = ACol == ctx.CaretCol;
  // The caret's column is shown in the current-offset colours.
  cell.TextBackground = caretCol ? ctx.CurrentOffsetBackground : ctx.OffsetBackGround;
  cell.TextColor = caretCol ? ctx.CurrentOffset : ctx.Offset;
  DrawCellText(ctx, cell);
}

void TCustomVXHexEditor::DrawCellText(TPaintContext& ctx, TCellRecord& cell) {
  QPainter& p = ctx.P;
  const QRect& r = cell.Rect;
  // The text area of data and ruler cells is the first character's width; the rest of the cell is
  // the gap filled by Brush.
  const QRect textRect = cell.Gutter ? r : QRect(r.left(), r.top(), ctx.Cw, r.height());
  bool defaultDraw = true;
  if (ctx.Handler) {
    // The handler always gets a QString; the copy in before shows whether it changed the text.
    QString text = cell.Single ? QString(QChar(cell.Ch)) : cell.Text;
    const QString before = text;
    p.save();
    p.setBrush(QColor::fromRgb(cell.Brush));
    p.setPen(QColor::fromRgb(cell.TextColor));
    p.setBackground(QColor::fromRgb(cell.TextBackground));
    p.setFont(ctx.Cache.Font);
    {
      // Restores the painter state even if the handler throws.
      struct Restore {
        QPainter& P;
        ~Restore() { P.restore(); }
      } restore{p};
      OnDrawCell(this, p, cell.Col, cell.Row, text, textRect, defaultDraw);
    }
    if (text != before) {
      // Changed text goes through the glyph cache only if it is one character in a cell that is
      // not a gutter cell.
      cell.Single = text.size() == 1 && !cell.Gutter;
      cell.Ch = cell.Single ? text[0].unicode() : 0;
      cell.Text = text;
    }
  }

  if (defaultDraw) {
    // Without a handler the erased background already is the data cells' usual brush.
    if (ctx.Handler || cell.Brush != ctx.Erase) p.fillRect(r, QColor::fromRgb(cell.Brush));
    if (cell.Single) {
      const QImage& tile = ctx.Cache.Glyph(cell.Ch, cell.TextColor, cell.TextBackground);
      const int th = ctx.Cache.Height;
      // A tile no taller than the cell is drawn whole, and the space below it gets the text
      // background; a taller tile is cropped to the cell.
      if (th <= textRect.height()) {
        p.drawImage(textRect.topLeft(), tile);
        if (th < textRect.height())
          p.fillRect(QRect(textRect.left(), textRect.top() + th, textRect.width(), textRect.height() - th),
                     QColor::fromRgb(cell.TextBackground));
      } else {
        const qreal dpr = tile.devicePixelRatio();
        // The source rectangle is given in the tile's device pixels, hence the scaling by its
        // pixel ratio.
        p.drawImage(QRectF(textRect), tile, QRectF(0, 0, textRect.width() * dpr, textRect.height() * dpr));
      }
    } else {
      p.fillRect(textRect, QColor::fromRgb(cell.TextBackground));
      // Blank text draws only the background.
      if (!cell.Text.trimmed().isEmpty()) {
        const QFontMetrics& fm = ctx.Cache.Metrics;
        // Gutter text is right-aligned with a 4-pixel margin: a 60-pixel cell with text 40 pixels
        // wide starts at left + 60 - 40 - 4 = left + 16.
        const int x = cell.Gutter ? r.right() + 1 - fm.horizontalAdvance(cell.Text) - 4 : textRect.left();
        const bool fits = x >= textRect.left() && ctx.Cache.Height <= textRect.height() &&
                          (cell.Gutter || fm.horizontalAdvance(cell.Text) <= textRect.width());
        p.save();
        // Text is clipped only when it would spill out of its rectangle.
        if (!fits) p.setClipRect(textRect, Qt::IntersectClip);
        p.setFont(ctx.Cache.Font);
        p.setPen(QColor::fromRgb(cell.TextColor));
        p.drawText(QPoint(x, textRect.top() + ctx.Cache.Ascent), cell.Text);
        p.restore();
      }
    }
  }

  // The drop marker is a 2-pixel bar at the cell's left edge, drawn in the cell's text colour.
  if (FDropVisible && cell.Col == FDropCol && cell.Row == FDropRow)
    p.fillRect(QRect(r.left(), r.top() + 1, 2, std::max(r.height() - 2, 0)), QColor::fromRgb(cell.TextColor));
}

// The frame over the first character of a cell: a dotted inverting focus rectangle, or
// a one-pixel outline in OutlineColor (-1 asks for the focus rectangle).
void TCustomVXHexEditor::DrawFrame(TPaintContext& ctx, const QRect& ARect, TColor OutlineColor) {
  // The frame is one character wide and one pixel short of the row, so the grid line below stays
  // visible.
  const QRect f(ARect.left(), ARect.top(), ctx.Cw, ARect.height() - 1);
  if (f.width() <= 0 || f.height() <= 0) return;
  QPainter& p = ctx.P;
  if (OutlineColor != -1) {
    const QColor c = QColor::fromRgb(Rgb(OutlineColor));
    p.fillRect(QRect(f.left(), f.top(), f.width(), 1), c);
    p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), c);
    p.fillRect(QRect(f.left(), f.top(), 1, f.height()), c);
    p.fillRect(QRect(f.right(), f.top(), 1, f.height()), c);
    return;
  }
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  auto dot = [&](int x, int y) {
    // A checkerboard counted from the frame's corner makes the dots.
    if (((x - f.left()) + (y - f.top())) % 2 == 0) p.fillRect(QRect(x, y, 1, 1), Qt::white);
  };
  // Each border pixel once: a pixel inverted twice would vanish.
  for (int x = f.left(); x <= f.right(); ++x) {
    dot(x, f.top());
    // For a frame one pixel tall, the top and bottom rows are the same row and are dotted only
    // once.
    if (f.bottom() != f.top()) dot(x, f.bottom());
  }
  for (int y = f.top() + 1; y < f.bottom(); ++y) {
    dot(f.left(), y);
    // For a frame one pixel wide, the left and right columns are the same column and are dotted
    // only once.
    if (f.right() != f.left()) dot(f.right(), y);
  }
  p.restore();
}
