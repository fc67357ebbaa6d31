/*
 * Builds and shows the modal about box: a raised panel with the program icon, the product texts,
 * the maker link and a help hint, above a centred OK button. The constructor creates every child
 * and fixes the dialog's size once, so the window never resizes afterwards. showEvent then centres
 * it on its screen each time it appears. ShowAboutBox owns the dialog for one modal run and
 * returns what RunModal reports.
 */
#include "app/untAbout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/untIcons.h"
#include "controls/HTMLLabel.h"

namespace {
// The smallest client size the dialog takes; the layout may make it larger, never smaller.
constexpr QSize kClientSize(269, 202);
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  // A fixed-size dialog: a title with a close box, nothing to minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Info"));
  QFont uiFont(QStringLiteral("MS Sans Serif"));
  uiFont.setPointSize(8);
  setFont(uiFont);
  setSizeGripEnabled(false);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setPixmap(::ProgramIcon().pixmap(32, 32));
  ProgramIcon->setFixedSize(32, 32);

  ProductName = new QLabel(QStringLiteral("Produktname: ZQ HEXEditor"), Panel1);
  ProductName->setObjectName(QStringLiteral("ProductName"));
  Version = new QLabel(QStringLiteral("Version 1.1"), Panel1);
  Version->setObjectName(QStringLiteral("Version"));
  Description = new QLabel(QStringLiteral("Hex-Editor für Dateien bis 2 GB"), Panel1);
  Description->setObjectName(QStringLiteral("Description"));

  HTMLLabel2 = new THTMLLabel(Panel1);
  HTMLLabel2->setObjectName(QStringLiteral("HTMLLabel2"));
  // The link shows only the host part of the maker address.
  HTMLLabel2->setText(THTMLLabel::MakerAddress.host());
  QFont linkFont(QStringLiteral("MS Sans Serif"));
  linkFont.setPointSize(8);
  linkFont.setUnderline(true);
  HTMLLabel2->setFont(linkFont);
  HTMLLabel2->SetFontColor(clBlue);
  HTMLLabel2->SetHTMLColor(clFuchsia);

  Label1 = new QLabel(QString(), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));

  Comments = new QLabel(QStringLiteral("Hilfe zu allen Befehlen finden Sie im Menü \u201EHilfe\u201C unter \u201EInhalt\u201C."),
                        Panel1);
  Comments->setObjectName(QStringLiteral("Comments"));
  Comments->setWordWrap(true);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(ProductName);
  texts->addWidget(Version);
  texts->addWidget(Description);
  texts->addWidget(HTMLLabel2, 0, Qt::AlignLeft);
  texts->addWidget(Label1);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(ProgramIcon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(10, 10, 10, 10);
  panelLayout->addLayout(top);
  panelLayout->addStretch();
  panelLayout->addWidget(Comments);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  // OK accepts, while Escape rejects in keyPressEvent, so the two ways out leave different dialog
  // results.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(Panel1, 1);
  layout->addLayout(buttons);
  // Fixed size, at least the designed client size; the word-wrapped text needs the width first.
  const int width = std::max(kClientSize.width(), layout->sizeHint().width());
  setFixedSize(width, std::max(kClientSize.height(), layout->heightForWidth(width)));
  // Focus goes to the default button, so Enter closes the box at once.
  OKButton->setFocus();
}

void TfrmAbout::keyPressEvent(QKeyEvent* e) {
  // Escape with any modifier held is not handled here and goes on to QDialog.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfrmAbout::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // This runs after the base showEvent, so the final size is used. The dialog's centre is moved
  // onto the centre of the screen's available area; a widget with no screen stays where it is.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

int ShowAboutBox(const TModalRunner& Runner, QWidget* Parent) {
  // The dialog lives on the stack and is destroyed when RunModal returns.
  TfrmAbout dlg(Parent);
  return RunModal(dlg, Runner);
}
