/*
 * Builds the dialog that asks what the active document is compared with. The captions passed in
 * fill a list whose first row starts selected. Ok or a double-click accepts with that row as
 * ChosenWindow. "Datei ..." accepts with no window and FileRequested set, which leaves picking a
 * file to the caller.
 */
#include "app/untCompareWith.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCompareWith::TfrmCompareWith(const QStringList& Windows, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCompareWith"));
  setWindowTitle(QStringLiteral("Vergleichen"));
  lblWindows = new QLabel(QStringLiteral("Das aktive Dokument vergleichen mit:"), this);
  lstWindows = new QListWidget(this);
  lstWindows->setObjectName(QStringLiteral("lstWindows"));
  lstWindows->addItems(Windows);
  lstWindows->setCurrentRow(0);
  lblWindows->setBuddy(lstWindows);
  btnOk = new QPushButton(QStringLiteral("Ok"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnFile = new QPushButton(QStringLiteral("Datei ..."), this);
  btnFile->setObjectName(QStringLiteral("btnFile"));
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnFile);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblWindows);
  layout->addWidget(lstWindows);
  layout->addLayout(buttons);
  setMinimumSize(420, 260);

  connect(btnOk, &QPushButton::clicked, this, [this] {
    FChosen = lstWindows->currentRow();
    // With an empty list the current row is -1, so Ok leaves the dialog open; only Abbrechen or
    // "Datei ..." close it then.
    if (FChosen >= 0) accept();
  });
  connect(lstWindows, &QListWidget::itemDoubleClicked, btnOk, &QPushButton::click);
  connect(btnFile, &QPushButton::clicked, this, [this] {
    FChosen = -1;
    FFile = true;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
