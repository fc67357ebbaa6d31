/*
 * Builds the modal dialog that lists the clipboard formats a paste could use, and runs it.
 * ExecuteFormatSelDialog fills the list in the offered order, preselects the shared
 * LastChosenFormat, and runs the dialog through the installed runner or exec(). It then reads the
 * selected entry's id back. lbFormatsClick keeps the hex-text check box enabled only while an
 * 8-bit text format is selected. A confirmed choice is stored back into LastChosenFormat for the
 * next call.
 */
#include "hexeditorex/VXHFormatDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHexEditorExStrings.h"

namespace {
// Empty until SetFormatDialogRunner installs one; while empty, ExecuteFormatSelDialog runs exec().
TFormatDialogRunner gRunner;
}

void SetFormatDialogRunner(TFormatDialogRunner Runner) { gRunner = std::move(Runner); }

TFormatSelDialog::TFormatSelDialog(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("TFormatSelDialog"));
  setWindowTitle(VXHExStrings::FormatDialogCaption);
  // A quarter of the screen each way, more where the labels need it.
  const QScreen* screen = Parent && Parent->screen() ? Parent->screen() : QGuiApplication::primaryScreen();
  // Without any screen a 1024×768 area is assumed, so the size below is still 256×192.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QSize size(area.width() / 4, area.height() / 4);
  // Each button takes about half the width minus margins, e.g. a 1920-wide screen gives 480 and
  // 208. The clamp keeps tiny areas from going negative.
  const int buttonWidth = std::max(size.width() / 2 - 32, 0);

  lbFormats = new QListWidget(this);
  lbFormats->setObjectName(QStringLiteral("lbFormats"));
  cbHexText = new QCheckBox(VXHExStrings::FormatDialogHexText, this);
  cbHexText->setObjectName(QStringLiteral("cbHexText"));
  cbHexText->setEnabled(false);
  btnOK = new QPushButton(VXHExStrings::FormatDialogOk, this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnOK->setEnabled(false);
  btnOK->setMinimumWidth(buttonWidth);
  btnCancel = new QPushButton(VXHExStrings::FormatDialogCancel, this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setMinimumWidth(buttonWidth);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(8);
  layout->addWidget(lbFormats, 1);
  auto* check = new QHBoxLayout;
  check->setContentsMargins(16, 0, 0, 0);
  check->addWidget(cbHexText);
  layout->addLayout(check);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 0, 16, 0);
  buttons->addWidget(btnOK);
  buttons->addStretch(1);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lbFormats, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  // Keyboard selection counts as a click, as it does for the list boxes the rule comes from.
  connect(lbFormats, &QListWidget::currentRowChanged, this, [this] { lbFormatsClick(); });

  // A fixed dialog border, wide enough for the caption as the desktop shows it.
  const QSize fitted(std::max(size.width(), fontMetrics().horizontalAdvance(windowTitle()) + 120), size.height());
  // expandedTo keeps the layout's own needs from being clipped when a quarter of the screen is too
  // small.
  setFixedSize(fitted.expandedTo(sizeHint()));
  // Centred on the whole screen area, not on the parent window.
  move(area.center() - rect().center());
}

void TFormatSelDialog::AddFormat(TClipFormat Format) {
  auto* item = new QListWidgetItem(ClipFormatDisplayName(Format), lbFormats);
  item->setData(Qt::UserRole, static_cast<int>(Format));
  // OK becomes usable as soon as there is at least one entry.
  btnOK->setEnabled(true);
}

TClipFormat TFormatSelDialog::SelectedFormat() const {
  const QListWidgetItem* item = lbFormats->currentItem();
  // A current item that is no longer selected also yields 0, so OK with nothing highlighted
  // confirms nothing.
  return item && item->isSelected() ? static_cast<TClipFormat>(item->data(Qt::UserRole).toInt()) : 0;
}

void TFormatSelDialog::lbFormatsClick() {
  const TClipFormat f = SelectedFormat();
  cbHexText->setEnabled(f == CF_TEXT || f == CF_OEMTEXT);
}

bool ExecuteFormatSelDialog(const std::vector<TClipFormat>& Offered, TClipFormat& Format, bool& AsHexText) {
  TFormatSelDialog dlg(QApplication::activeWindow());
  dlg.cbHexText->setChecked(AsHexText);
  int select = 0;
  for (size_t i = 0; i < Offered.size(); ++i) {
    dlg.AddFormat(Offered[i]);
    // If the remembered format is offered twice, the later index wins; if it is absent, row 0
    // stays selected.
    if (static_cast<int32_t>(Offered[i]) == LastChosenFormat) select = static_cast<int>(i);
  }
  // Setting the row fires currentRowChanged, which already updates the check box; the explicit
  // call below also covers an empty list, where no signal fires.
  if (!Offered.empty()) dlg.lbFormats->setCurrentRow(select);
  dlg.lbFormatsClick();
  const int result = gRunner ? gRunner(dlg) : dlg.exec();
  const TClipFormat chosen = dlg.SelectedFormat();
  // Cancel or no selection leaves Format and AsHexText exactly as the caller passed them.
  if (result != QDialog::Accepted || chosen == 0) return false;
  Format = chosen;
  // For other formats the check box is disabled, so its state is not written back.
  if (chosen == CF_TEXT || chosen == CF_OEMTEXT) AsHexText = dlg.cbHexText->isChecked();
  LastChosenFormat = chosen;
  return true;
}
