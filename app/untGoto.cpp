/*
 * Turns a go-to entry into an offset and an origin for a seek, and builds the modal dialog that
 * collects the entry. ParseGotoText removes at most one leading sign character, reads the rest
 * with ParseRadixNumber and maps the sign to origin 2, 1 or 0, saturating the result to int range.
 * TfrmGoto lays out a prompt, the entry field, a help label filled by FormCreate and two buttons.
 * Keys that reach the dialog itself are handled directly: Return or Enter accepts, Escape rejects.
 */
#include "app/untGoto.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/untFindDialog.h"
#include "hexeditor/VXHConvert.h"

#include <algorithm>
#include <climits>

// Only the first character is taken as a sign, so "+-5" hands "-5" to ParseRadixNumber with origin
// 1. Example: "!10" gives {-10, 2}, ten bytes back from the end.
TGotoTarget ParseGotoText(QString Text) {
  QChar sign;
  if (!Text.isEmpty() && (Text[0] == u'!' || Text[0] == u'+' || Text[0] == u'-')) {
    sign = Text[0];
    Text.remove(0, 1);
  }
  // Negating in 64 bits: the smallest 32-bit number has no 32-bit negative.
  const int64_t n = ParseRadixNumber(Text);
  // Values outside int range saturate instead of wrapping: a parsed 3000000000 becomes INT_MAX.
  auto clamped = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  // '!' and '-' both count backwards, so the number is negated; '!' measures from the end (origin
  // 2), '-' from the caret (origin 1).
  if (sign == u'!') return {clamped(-n), 2};
  if (sign == u'+') return {clamped(n), 1};
  if (sign == u'-') return {clamped(-n), 1};
  return {clamped(n), 0};
}

TfrmGoto::TfrmGoto(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmGoto"));
  setWindowTitle(QStringLiteral("Gehe zu..."));
  SetDialogFont(*this);

  Label1 = new QLabel(QStringLiteral("Position in Byte angeben:"), this);
  edtGoto = new QLineEdit(this);
  edtGoto->setObjectName(QStringLiteral("edtGoto"));
  Label1->setBuddy(edtGoto);
  lblGoto = new QLabel(this);
  lblGoto->setObjectName(QStringLiteral("lblGoto"));
  btnOk = new QPushButton(QStringLiteral("Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Ok is the default button and Cancel is no auto-default, so Return never presses Cancel.
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(edtGoto);
  layout->addWidget(lblGoto);
  layout->addLayout(buttons);
  // SetFixedSize makes the dialog exactly as large as its contents need, so the user cannot resize
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
  edtGoto->setFocus();
}

void TfrmGoto::FormCreate() {
  // One line each; a label breaks lines at the line feed alone.
  lblGoto->setText(QStringLiteral("+ von aktueller Position vorwärts (z.B. +10)\n"
                                  "- von aktueller Position rückwärts (z.B. -10)\n"
                                  "! vom Ende rückwärts (z.B. !10)\n"
                                  "keine Angabe - von Beginn (z.B. 10)"));
}

// Escape rejects and both Return keys accept, whichever button is the default; every other key
// goes on to QDialog's own handling.
void TfrmGoto::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    default: QDialog::keyPressEvent(e);
  }
}
