/*
 * Runs the print-settings dialog for one hex editor. Each control writes straight into that
 * editor's print options or print font, and each change is followed by Refresh. Refresh reloads
 * the controls from the options, renders the current page and scales it into the scrolling
 * preview. UpdateControls and FormShow set controls under a TFlagGuard on FUpdating, so the
 * signals this fires return early instead of writing the options back. TUpDown, the arrow pair
 * beside the page and zoom edits, keeps its own position and mirrors it into its edit.
 * ShowPrintDialog builds the dialog, hands it the modal runner that printing reuses, and fills it
 * before running it.
 */
#include "app/untPrint.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/untPrintProgress.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

namespace {
// The message of the exception that CheckMargins throws and that edMarginTopChange throws again
// after restoring the margins.
const QString kInvalidMargins = QStringLiteral("Ungültige Seitenränder.");
const QString kPageOf = QStringLiteral("von %d");
constexpr int kTopBarHeight = 41;
constexpr int kLeftPanelWidth = 176;
// The gap in pixels around the preview image on every side, used both where imgPreview is placed
// and in ShowPreview's size arithmetic.
constexpr int kPreviewOffset = 8;

// Sets the text only when it differs, so that an edit being typed in keeps its cursor.
void SetText(QLineEdit* edit, const QString& text) {
  // Skipping equal text also sends no textChanged, so the header and margin handlers do not run.
  if (edit->text() != text) edit->setText(text);
}

// Sets the flag for the life of a scope and then restores its earlier value, not false, so nested
// guards keep an outer one set. The restore also runs when an exception leaves the scope.
struct TFlagGuard {
  bool& Flag;
  bool Saved;
  explicit TFlagGuard(bool& f) : Flag(f), Saved(f) { Flag = true; }
  ~TFlagGuard() { Flag = Saved; }
};
}  // namespace

// ------------------------------------------------------------------ up-down control

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  UpButton = new QToolButton(this);
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {UpButton, DownButton}) {
    // Held buttons repeat; because they take no focus, the keyboard focus stays in the associated
    // edit.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(17, 11);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(UpButton);
  layout->addWidget(DownButton);
  connect(UpButton, &QToolButton::clicked, this, [this] { Guarded([this] { Click(true); }); });
  connect(DownButton, &QToolButton::clicked, this, [this] { Guarded([this] { Click(false); }); });
}

// Sets the position without testing Min or Max; only Click checks the range.
void TUpDown::SetPosition(int value) {
  FPosition = value;
  if (FAssociate) SetText(FAssociate, QString::number(value));
}

// The filter moves with the edit, so only the current associate's arrow keys are watched.
void TUpDown::SetAssociate(QLineEdit* edit) {
  if (FAssociate) FAssociate->removeEventFilter(this);
  FAssociate = edit;
  if (FAssociate) FAssociate->installEventFilter(this);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* e) {
  // Up and Down in the edit act like the buttons and are consumed; while the control is disabled
  // they pass on to the edit.
  if (watched == FAssociate && e->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Guarded([&] { Click(key == Qt::Key_Up); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// A step that would leave Min..Max does nothing and skips OnClick. For example, zoom at 500 with
// increment 50 would reach 550, above Max 500.
void TUpDown::Click(bool Up) {
  const int next = Up ? FPosition + FIncrement : FPosition - FIncrement;
  if (next > FMax || next < FMin) return;
  SetPosition(next);
  if (OnClick) OnClick(Up);
}

void TUpDown::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) {
    UpButton->setEnabled(isEnabled());
    DownButton->setEnabled(isEnabled());
  }
}

// ------------------------------------------------------------------ print dialog

TfrmPrint::TfrmPrint(TVXHexEditorEx& Editor, QWidget* parent) : QDialog(parent), FEditor(Editor) {
  // Builds a top bar with the page and zoom controls and the buttons, a left panel of print
  // options, and the scrolling preview. Sizes are settled before the handlers are connected.
  setObjectName(QStringLiteral("frmPrint"));
  setWindowTitle(QStringLiteral("Druck-Einstellungen"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  SetDialogFont(*this);
  setSizeGripEnabled(true);

  // ---- top bar
  auto* topBar = new QWidget(this);
  topBar->setObjectName(QStringLiteral("pnlTop"));
  topBar->setMinimumHeight(kTopBarHeight);
  Label1 = new QLabel(QStringLiteral("Seite:"), topBar);
  Label1->setObjectName(QStringLiteral("Label1"));
  edPage = new QLineEdit(QStringLiteral("1"), topBar);
  edPage->setObjectName(QStringLiteral("edPage"));
  // Read-only: the page changes only through udPage, whose maximum UpdateControls sets from the
  // page count.
  edPage->setReadOnly(true);
  udPage = new TUpDown(topBar);
  udPage->setObjectName(QStringLiteral("udPage"));
  udPage->SetAssociate(edPage);
  udPage->SetMin(1);
  udPage->SetPosition(1);
  lbPageNum = new QLabel(Format(kPageOf, {0}), topBar);
  lbPageNum->setObjectName(QStringLiteral("lbPageNum"));
  Label2 = new QLabel(QStringLiteral("Zoom"), topBar);
  Label2->setObjectName(QStringLiteral("Label2"));
  edZoom = new QLineEdit(QStringLiteral("100"), topBar);
  edZoom->setObjectName(QStringLiteral("edZoom"));
  edZoom->setReadOnly(true);
  udZoom = new TUpDown(topBar);
  udZoom->setObjectName(QStringLiteral("udZoom"));
  udZoom->SetAssociate(edZoom);
  // Zoom is in percent, from 50 to 500 in steps of 50, starting at 100.
  udZoom->SetMin(50);
  udZoom->SetMax(500);
  udZoom->SetIncrement(50);
  udZoom->SetPosition(100);
  for (QLineEdit* e : {edPage, edZoom}) {
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
    e->setMaximumWidth(e->minimumWidth());
  }
  btnFont = new QPushButton(QStringLiteral("Schriftart..."), topBar);
  btnFont->setObjectName(QStringLiteral("btnFont"));
  btnPrint = new QPushButton(QStringLiteral("Drucken"), topBar);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), topBar);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter in an edit must not start a print job.
  for (QPushButton* b : {btnFont, btnPrint, btnCancel}) b->setAutoDefault(false);

  auto* top = new QHBoxLayout(topBar);
  top->setContentsMargins(8, 4, 8, 4);
  top->addWidget(Label1);
  top->addWidget(edPage);
  top->addWidget(udPage);
  top->addWidget(lbPageNum);
  top->addSpacing(16);
  top->addWidget(Label2);
  top->addWidget(edZoom);
  top->addWidget(udZoom);
  top->addSpacing(16);
  top->addWidget(btnFont);
  top->addStretch();
  top->addWidget(btnPrint);
  top->addWidget(btnCancel);

  // ---- left panel
  auto* leftPanel = new QWidget(this);
  leftPanel->setObjectName(QStringLiteral("pnlLeft"));
  grpPrint = new QGroupBox(QStringLiteral("Drucke:"), leftPanel);
  grpPrint->setObjectName(QStringLiteral("grpPrint"));
  rbPrintAll = new QRadioButton(QStringLiteral("Alle Seiten"), grpPrint);
  rbPrintAll->setObjectName(QStringLiteral("rbPrintAll"));
  rbPrintAll->setChecked(true);
  rbPrintCurrentPage = new QRadioButton(QStringLiteral("Aktuelle Seite"), grpPrint);
  rbPrintCurrentPage->setObjectName(QStringLiteral("rbPrintCurrentPage"));
  rbPrintSelection = new QRadioButton(QStringLiteral("Markierung"), grpPrint);
  rbPrintSelection->setObjectName(QStringLiteral("rbPrintSelection"));
  // Enabled by FormShow only when the editor has a selection.
  rbPrintSelection->setEnabled(false);
  auto* printLayout = new QVBoxLayout(grpPrint);
  printLayout->addWidget(rbPrintAll);
  printLayout->addWidget(rbPrintCurrentPage);
  printLayout->addWidget(rbPrintSelection);

  grpMargins = new QGroupBox(QStringLiteral("Randeinstellungen (mm):"), leftPanel);
  grpMargins->setObjectName(QStringLiteral("grpMargins"));
  auto* marginLayout = new QGridLayout(grpMargins);
  auto marginEdit = [&](const char* name, const QString& caption, int row, int col) {
    auto* label = new QLabel(caption, grpMargins);
    auto* edit = new QLineEdit(grpMargins);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
    label->setBuddy(edit);
    marginLayout->addWidget(label, row, col * 2);
    marginLayout->addWidget(edit, row, col * 2 + 1);
    return edit;
  };
  edMarginTop = marginEdit("edMarginTop", QStringLiteral("oben"), 0, 0);
  edMarginBottom = marginEdit("edMarginBottom", QStringLiteral("unten"), 0, 1);
  edMarginLeft = marginEdit("edMarginLeft", QStringLiteral("links"), 1, 0);
  edMarginRight = marginEdit("edMarginRight", QStringLiteral("rechts"), 1, 1);

  cbColors = new QCheckBox(QStringLiteral("Farbig drucken"), leftPanel);
  cbColors->setObjectName(QStringLiteral("cbColors"));
  cbBack = new QCheckBox(QStringLiteral("Verwende Hintergrundfarbe"), leftPanel);
  cbBack->setObjectName(QStringLiteral("cbBack"));
  cbSelBold = new QCheckBox(QStringLiteral("Nur Auswahl fett drucken"), leftPanel);
  cbSelBold->setObjectName(QStringLiteral("cbSelBold"));
  lblPageHeader = new QLabel(QStringLiteral("Seitenkopf:"), leftPanel);
  edPageHeader = new QLineEdit(leftPanel);
  edPageHeader->setObjectName(QStringLiteral("edPageHeader"));
  lblPageHeader->setBuddy(edPageHeader);
  lblPageFooter = new QLabel(QStringLiteral("Seitenfuss:"), leftPanel);
  edPageFooter = new QLineEdit(leftPanel);
  edPageFooter->setObjectName(QStringLiteral("edPageFooter"));
  lblPageFooter->setBuddy(edPageFooter);

  auto* left = new QVBoxLayout(leftPanel);
  left->setContentsMargins(8, 0, 4, 8);
  left->addWidget(grpPrint);
  left->addWidget(grpMargins);
  left->addWidget(cbColors);
  left->addWidget(cbBack);
  left->addWidget(cbSelBold);
  left->addSpacing(4);
  left->addWidget(lblPageHeader);
  left->addWidget(edPageHeader);
  left->addWidget(lblPageFooter);
  left->addWidget(edPageFooter);
  left->addStretch();
  leftPanel->setFixedWidth(std::max(kLeftPanelWidth, left->minimumSize().width()));

  // ---- preview
  sbPreview = new QScrollArea(this);
  sbPreview->setObjectName(QStringLiteral("sbPreview"));
  sbPreview->setFrameShape(QFrame::NoFrame);
  // ShowPreview sizes FPreviewArea itself; scroll bars appear when the zoomed page is larger than
  // the viewport.
  sbPreview->setWidgetResizable(false);
  QPalette pal = sbPreview->palette();
  pal.setColor(QPalette::Window, ColorToQColor(clAppWorkSpace));
  sbPreview->setPalette(pal);
  sbPreview->viewport()->setPalette(pal);
  sbPreview->viewport()->setAutoFillBackground(true);
  FPreviewArea = new QWidget;
  FPreviewArea->setPalette(pal);
  FPreviewArea->setAutoFillBackground(true);
  imgPreview = new QLabel(FPreviewArea);
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  imgPreview->move(kPreviewOffset, kPreviewOffset);
  sbPreview->setWidget(FPreviewArea);
  // Resizes of the scroll area reach eventFilter, which fits the preview again.
  sbPreview->installEventFilter(this);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(leftPanel);
  body->addWidget(sbPreview, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(topBar);
  layout->addLayout(body, 1);

  // The documented sizes are the least the dialog gets; German labels in larger fonts widen it.
  layout->activate();
  // For example, a layout minimum of 650×400 gives a least size of 650×470, and the dialog starts
  // at 650×470.
  const QSize least = layout->minimumSize().expandedTo(QSize(600, 470));
  setMinimumSize(least);
  resize(QSize(602, 470).expandedTo(least));
  layout->activate();

  // ---- handlers
  auto guarded = [](auto fn) { return [fn] { Guarded(fn); }; };
  connect(btnCancel, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));
  connect(btnPrint, &QPushButton::clicked, this, guarded([this] { btnPrintClick(); }));
  connect(btnFont, &QPushButton::clicked, this, guarded([this] { btnFontClick(); }));
  udPage->OnClick = [this](bool) { udPageClick(); };
  udZoom->OnClick = [this](bool) { udZoomClick(); };
  // Switching radios sends toggled to two buttons. Only the newly checked one calls the handler,
  // so it runs once per switch and reads rbPrintSelection itself.
  for (QRadioButton* rb : {rbPrintAll, rbPrintCurrentPage, rbPrintSelection})
    connect(rb, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) Guarded([this] { rbPrintSelectionClick(); });
    });
  connect(cbSelBold, &QCheckBox::toggled, this, guarded([this] { cbSelBoldClick(); }));
  connect(cbBack, &QCheckBox::toggled, this, guarded([this] { cbBackClick(); }));
  connect(cbColors, &QCheckBox::toggled, this, guarded([this] { cbColorsClick(); }));
  for (QLineEdit* e : {edMarginTop, edMarginBottom, edMarginLeft, edMarginRight})
    connect(e, &QLineEdit::textChanged, this, [this, e] { Guarded([this, e] { edMarginTopChange(e); }); });
  for (QLineEdit* e : {edPageHeader, edPageFooter})
    connect(e, &QLineEdit::textChanged, this, guarded([this] { edPageHeaderChange(); }));
}

TfrmPrint::~TfrmPrint() = default;

// Called by ShowPrintDialog before the dialog runs. The radio is set under the guard so that its
// toggled handler does not write back the flag it was read from.
void TfrmPrint::FormShow() {
  {
    TFlagGuard updating(FUpdating);
    rbPrintSelection->setEnabled(FEditor.SelectionCount() > 0);
    if (rbPrintSelection->isEnabled() && FEditor.PrintOptions().Flags().Contains(pfSelectionOnly))
      rbPrintSelection->setChecked(true);
  }
  UpdateControls();
  RenderPreview();
  ShowPreview();
}

// Loads the controls from the print options under FUpdating, so none of their handlers writes
// back.
void TfrmPrint::UpdateControls() {
  TFlagGuard updating(FUpdating);
  const TVXHPrintOptions& o = FEditor.PrintOptions();
  const TVXHPrintFlags flags = o.Flags();
  // The check box shows the inverse of pfMonochrome; cbBack is only usable and checked while
  // printing in colour.
  cbColors->setChecked(!flags.Contains(pfMonochrome));
  cbBack->setEnabled(cbColors->isChecked());
  cbBack->setChecked(cbColors->isChecked() && flags.Contains(pfUseBackgroundColor));
  // Bold selection has no use when only the selection is printed, so it is disabled and shown
  // unchecked then.
  cbSelBold->setEnabled(!rbPrintSelection->isChecked());
  cbSelBold->setChecked(cbSelBold->isEnabled() && flags.Contains(pfSelectionBold));
  SetText(edMarginLeft, QString::number(o.MarginLeft()));
  SetText(edMarginTop, QString::number(o.MarginTop()));
  SetText(edMarginRight, QString::number(o.MarginRight()));
  SetText(edMarginBottom, QString::number(o.MarginBottom()));

  int pages = 1;
  // A page count that throws is treated as one page.
  try {
    pages = FEditor.PrintPageCount();
  } catch (...) {
    pages = 1;
  }
  udPage->SetMax(pages);
  // Example: 0 pages clamps the position to 0; when the options later give 3 pages, the next line
  // moves it back to 1.
  if (udPage->Position() > pages) udPage->SetPosition(pages);
  // Back from no pages (0 is where the position went): the first page, not a page 0.
  if (pages > 0 && udPage->Position() < 1) udPage->SetPosition(1);
  SetText(edPage, QString::number(udPage->Position()));
  // The page controls are enabled only with two pages or more.
  const bool several = pages > 1;
  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(edPage), static_cast<QWidget*>(udPage),
                     static_cast<QWidget*>(lbPageNum)})
    w->setEnabled(several);
  lbPageNum->setText(Format(kPageOf, {pages}));
  SetText(edPageHeader, o.PageHeader());
  SetText(edPageFooter, o.PageFooter());
}

// Builds the page image for udPage's position into FPage. It repeats until no request arrives
// during the last build.
void TfrmPrint::RenderPreview() {
  // The renderer lets events through between rows; a change that asks for a new picture
  // meanwhile is rendered once the current one is done.
  if (FRendering) {
    FRenderAgain = true;
    return;
  }
  TFlagGuard rendering(FRendering);
  do {
    FRenderAgain = false;
    // The old page is released before the next one is built, so the two pictures are not held
    // together.
    FPage.reset();
    FPage = FEditor.CreatePageImage(udPage->Position());
  } while (FRenderAgain);
}

// Fits the page into the scroll area by its millimetre ratio, then scales it by the zoom. Example:
// A4 at 210×297 mm (ratio about 0.707) in a 400×300 area leaves 384×284. 384/0.707 gives 543,
// which is too high, so the height 284 wins and the width becomes 201. Zoom 150 then makes it
// 301×426.
void TfrmPrint::ShowPreview() {
  if (!FPage || FPage->SizeMM.isEmpty()) return;
  const double ratio = FPage->SizeMM.width() / FPage->SizeMM.height();
  int w = sbPreview->width() - 2 * kPreviewOffset;
  const int h = sbPreview->height() - 2 * kPreviewOffset;
  int hh = RoundHalfEven(w / ratio);
  if (h < hh) {
    w = RoundHalfEven(ratio * h);
    hh = h;
  }
  const int zoom = udZoom->Position();
  const int iw = std::max(0, w * zoom / 100), ih = std::max(0, hh * zoom / 100);

  QPixmap pixmap;
  if (iw > 0 && ih > 0) {
    // Drawn at the screen's pixel density so that the preview stays sharp on scaled screens.
    const qreal dpr = devicePixelRatioF();
    // The image has device pixels; setDevicePixelRatio below makes it show at iw×ih logical
    // pixels.
    QImage image(qRound(iw * dpr), qRound(ih * dpr), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
      FPage->Draw(p, QRectF(0, 0, image.width(), image.height()));
    }
    image.setDevicePixelRatio(dpr);
    pixmap = QPixmap::fromImage(std::move(image));
  }
  // A size of zero shows an empty pixmap rather than the previous picture.
  imgPreview->setPixmap(pixmap);
  imgPreview->resize(iw, ih);
  FPreviewArea->resize(iw + 2 * kPreviewOffset, ih + 2 * kPreviewOffset);
}

void TfrmPrint::Refresh() {
  UpdateControls();
  RenderPreview();
  ShowPreview();
}

void TfrmPrint::btnCancelClick() { reject(); }

void TfrmPrint::btnPrintClick() {
  // Pages run from 1 to udPage's maximum; with no pages that is 1..0, an empty range, also for the
  // current-page choice.
  int first = 1, last = udPage->Max();
  // No pages: the empty range, whichever page range is chosen.
  if (rbPrintCurrentPage->isChecked() && last > 0) first = last = udPage->Position();
  // Hands on RunDialog, the runner that ShowPrintDialog gave this dialog.
  ShowPrintProgress(FEditor, first, last, RunDialog, this);
}

void TfrmPrint::btnFontClick() {
  // Starts from the editor's own font when that is the font that prints, else from the print font;
  // a cancelled dialog changes nothing.
  TFont font = FEditor.UseEditorFontForPrinting() ? FEditor.Font() : FEditor.PrintFont();
  TFontDialogOptions options;
  options.FixedPitchOnly = true;
  options.Effects = true;
  if (!Prompts().FontDialog(font, options)) return;
  FEditor.SetPrintFont(font);
  Refresh();
}

// Only the page changed, so the controls are not reloaded.
void TfrmPrint::udPageClick() {
  try {
    RenderPreview();
    ShowPreview();
  } catch (...) {
    // A page that cannot be shown leaves the last preview; paging on is still possible.
  }
}

void TfrmPrint::udZoomClick() { ShowPreview(); }

void TfrmPrint::sbPreviewResize() { ShowPreview(); }

// Called for whichever radio became checked; only the state of rbPrintSelection decides
// pfSelectionOnly.
void TfrmPrint::rbPrintSelectionClick() {
  if (FUpdating) return;
  TVXHPrintFlags flags = FEditor.PrintOptions().Flags();
  if (rbPrintSelection->isChecked()) flags.Include(pfSelectionOnly);
  else flags.Exclude(pfSelectionOnly);
  FEditor.PrintOptions().SetFlags(flags);
  Refresh();
}

namespace {
void SetFlag(TVXHexEditorEx& ed, TVXHPrintFlag flag, bool on) {
  TVXHPrintFlags flags = ed.PrintOptions().Flags();
  if (on) flags.Include(flag);
  else flags.Exclude(flag);
  ed.PrintOptions().SetFlags(flags);
}
}  // namespace

void TfrmPrint::cbSelBoldClick() {
  if (FUpdating) return;
  SetFlag(FEditor, pfSelectionBold, cbSelBold->isChecked());
  Refresh();
}

void TfrmPrint::cbBackClick() {
  if (FUpdating) return;
  SetFlag(FEditor, pfUseBackgroundColor, cbBack->isChecked());
  Refresh();
}

void TfrmPrint::cbColorsClick() {
  if (FUpdating) return;
  // The check box means colour and the flag means monochrome, hence the negation.
  SetFlag(FEditor, pfMonochrome, !cbColors->isChecked());
  Refresh();
}

void TfrmPrint::edPageHeaderChange() {
  if (FUpdating) return;
  // Both texts are written whichever edit changed, because one handler serves both edits.
  FEditor.PrintOptions().SetPageHeader(edPageHeader->text());
  FEditor.PrintOptions().SetPageFooter(edPageFooter->text());
  Refresh();
}

// Margins that put a row off the page or leave no room for one are refused.
void TfrmPrint::CheckMargins() {
  // Margins are indexed 1 to 4 here; any negative margin fails.
  const TVXHPrintOptions& o = FEditor.PrintOptions();
  for (int i = 1; i <= 4; ++i)
    if (o.Margin(i) < 0) throw Exception(kInvalidMargins);
  // Data that fits on no page also fails; an empty document with zero pages is allowed.
  if (FEditor.DataSize() > 0 && FEditor.PrintPageCount() == 0) throw Exception(kInvalidMargins);
}

void TfrmPrint::edMarginTopChange(QLineEdit* Sender) {
  // An empty edit is ignored so that the user can clear it and type a new number.
  if (FUpdating || !Sender || Sender->text().isEmpty()) return;
  TVXHPrintOptions& o = FEditor.PrintOptions();
  int remembered[4];
  for (int i = 0; i < 4; ++i) remembered[i] = o.Margin(i + 1);
  // The edit order matches the margin indexes 1 to 4 used with SetMargin here; an edit that is not
  // a number keeps its current margin.
  const QLineEdit* edits[4] = {edMarginLeft, edMarginTop, edMarginRight, edMarginBottom};
  try {
    for (int i = 0; i < 4; ++i) {
      int value;
      if (TryStrToInt(edits[i]->text(), value)) o.SetMargin(i + 1, value);
    }
    CheckMargins();
    Refresh();
    return;
  } catch (...) {
  }
  // The second attempt uses the margins as they were before this change; Refresh also resets the
  // edits to them.
  try {
    for (int i = 0; i < 4; ++i) o.SetMargin(i + 1, remembered[i]);
    CheckMargins();
    Refresh();
  } catch (...) {
    // The last resort when even the old margins fail: all four are set to 0, and a failing Refresh
    // is ignored.
    for (int i = 1; i <= 4; ++i) o.SetMargin(i, 0);
    try {
      Refresh();
    } catch (...) {
    }
  }
  // Reached after any failure, even when the old margins were restored, so the user learns that
  // the typed margins were refused.
  throw Exception(kInvalidMargins);
}

void TfrmPrint::keyPressEvent(QKeyEvent* e) {
  // A plain Esc cancels; Esc with a modifier goes to QDialog.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    btnCancelClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TfrmPrint::eventFilter(QObject* watched, QEvent* e) {
  if (watched == sbPreview && e->type() == QEvent::Resize) Guarded([this] { sbPreviewResize(); });
  return QDialog::eventFilter(watched, e);
}

// Creates the dialog on the stack, loads it with FormShow and runs it through Runner.
void ShowPrintDialog(TVXHexEditorEx& Editor, const TModalRunner& Runner, QWidget* Parent) {
  TfrmPrint dlg(Editor, Parent);
  // Set before anything can call btnPrintClick, which passes it on.
  dlg.RunDialog = Runner;
  dlg.FormShow();
  RunModal(dlg, Runner);
}
