/*
 * Builds the modal search dialog and moves a TFindRec into and out of it. ShowSearchDialog fills
 * the widgets from the record, runs the dialog through RunModal, and on acceptance writes every
 * field back, deciding from the text whether an undecided search is a text or a hex search. The
 * German message texts and ShowSearchInformation report search results, with a plain message when
 * the prompt service is not the widget one.
 */
#include "app/untFindDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <QApplication>
#include <QMessageBox>

#include "hexeditor/VXHPattern.h"
#include "platform/CodePages.h"
#include "platform/Dialogs.h"

namespace SearchTexts {
const QString SearchCaption = QStringLiteral("Suche...");
const QString NoMatch = QStringLiteral("Keine Entsprechungen für \"%s\".");
const QString NoMoreMatches = QStringLiteral("Keine weiteren Entsprechungen für \"%s\" mehr.");
const QString ReplaceCaption = QStringLiteral("Suchen/Ersetzen");
const QString NothingFound = QStringLiteral("Keine Fundstellen");
const QString Replaced = QStringLiteral("%d Ersetzungen.");
}  // namespace SearchTexts

void ShowSearchInformation(const QString& Caption, const QString& Text) {
  // Any prompt service other than the widget one gets only the text, without the caption; only the
  // widget service leads to a real message box over the active window.
  if (!dynamic_cast<TWidgetPromptService*>(&Prompts())) {
    Prompts().ShowMessage(Text);
    return;
  }
  QMessageBox box(QMessageBox::Information, Caption, Text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

// An empty runner runs the dialog's own event loop; a given one returns the result in its place,
// so callers only compare it with QDialog::Accepted.
int RunModal(QDialog& Dialog, const TModalRunner& Runner) { return Runner ? Runner(Dialog) : Dialog.exec(); }

// Blanks and control characters at both ends are skipped only to see whether anything is left:
// empty or all-blank text is no hex string. Then each character of the text must be a space or a
// hex digit, so "4A 00" is hex, while "4G" and "4A\t00" are not.
bool IsHexString(const QString& Text) {
  qsizetype first = 0, last = Text.size();
  auto blankOrControl = [](QChar c) { return c.unicode() <= u' '; };
  while (first < last && blankOrControl(Text[first])) ++first;
  while (last > first && blankOrControl(Text[last - 1])) --last;
  if (first == last) return false;
  for (QChar c : Text) {
    const char16_t u = c.unicode();
    if (!(u == u' ' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
      return false;
  }
  return true;
}

void SetDialogFont(QDialog& Dialog) {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(8);
  Dialog.setFont(f);
  Dialog.setSizeGripEnabled(false);
}

TfrmSearch::TfrmSearch(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(QStringLiteral("Suchen ..."));
  SetDialogFont(*this);

  Label1 = new QLabel(QStringLiteral("Geben Sie den Suchbegriff / Hex-Zeichen ein:"), this);
  edtSearchString = new QLineEdit(this);
  edtSearchString->setObjectName(QStringLiteral("edtSearchString"));
  Label1->setBuddy(edtSearchString);
  cbSearchText = new QCheckBox(QStringLiteral("Nach Text suchen"), this);
  cbSearchText->setObjectName(QStringLiteral("cbSearchText"));
  // Partially checked leaves it to the entered text whether it is searched as text or as hex
  // bytes.
  cbSearchText->setTristate(true);
  cbSearchText->setCheckState(Qt::PartiallyChecked);
  cbIgnoreCase = new QCheckBox(QStringLiteral("Groß/Kleinschreibung beachten"), this);
  cbIgnoreCase->setObjectName(QStringLiteral("cbIgnoreCase"));
  btnSearch = new QPushButton(QStringLiteral("Suche"), this);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnSearch->setDefault(true);
  // Both search buttons stay disabled until edtSearchStringChange sees text, so neither button can
  // accept an empty search text.
  btnSearch->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  cbRegularExpression = new QCheckBox(QStringLiteral("Regulärer Ausdruck"), this);
  cbRegularExpression->setObjectName(QStringLiteral("cbRegularExpression"));
  cbWholeFile = new QCheckBox(QStringLiteral("Ganze Datei durchsuchen"), this);
  cbWholeFile->setObjectName(QStringLiteral("cbWholeFile"));
  btnFindAll = new QPushButton(QStringLiteral("Alle suchen"), this);
  btnFindAll->setObjectName(QStringLiteral("btnFindAll"));
  btnFindAll->setAutoDefault(false);
  btnFindAll->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSearch);
  buttons->addWidget(btnFindAll);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(edtSearchString);
  layout->addWidget(cbSearchText);
  layout->addWidget(cbIgnoreCase);
  layout->addWidget(cbRegularExpression);
  layout->addWidget(cbWholeFile);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(edtSearchString, &QLineEdit::textChanged, this, [this] { edtSearchStringChange(); });
  connect(btnSearch, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Find All closes the dialog as accepted too; FFindAll is what tells it apart from the Suche
  // button.
  connect(btnFindAll, &QPushButton::clicked, this, [this] {
    FFindAll = true;
    accept();
  });
  edtSearchString->setFocus();
}

void TfrmSearch::edtSearchStringChange() {
  btnSearch->setEnabled(!edtSearchString->text().isEmpty());
  btnFindAll->setEnabled(!edtSearchString->text().isEmpty());
}

bool ShowSearchDialog(TFindRec& Rec, const TModalRunner& Runner, QWidget* Parent) {
  TfrmSearch dlg(Parent);
  dlg.edtSearchString->setText(Rec.SearchText);
  // Without an earlier search text the box stays undecided, so the first search picks text or hex
  // from what is typed.
  if (!Rec.SearchText.isEmpty()) dlg.cbSearchText->setCheckState(Rec.SearchAsText ? Qt::Checked : Qt::Unchecked);
  // The box asks for an exact search; the record keeps whether case is ignored.
  dlg.cbIgnoreCase->setChecked(!Rec.IgnoreCase);
  dlg.cbRegularExpression->setChecked(Rec.RegularExpression);
  dlg.cbWholeFile->setChecked(Rec.WholeFile);
  if (RunModal(dlg, Runner) != QDialog::Accepted) return false;
  Rec.SearchText = dlg.edtSearchString->text();
  Rec.SearchAsText = dlg.cbSearchText->checkState() == Qt::Checked;
  // "?" is a wildcard in hex text: "4? 00" and "??" are hex.
  if (dlg.cbSearchText->checkState() == Qt::PartiallyChecked) Rec.SearchAsText = !IsHexPattern(Rec.SearchText);
  // SearchData is taken from the text in both modes, whatever SearchAsText was set to above.
  Rec.SearchData = StringToAnsiBytes(Rec.SearchText);
  Rec.IgnoreCase = !dlg.cbIgnoreCase->isChecked();
  Rec.RegularExpression = dlg.cbRegularExpression->isChecked();
  Rec.WholeFile = dlg.cbWholeFile->isChecked();
  Rec.FindAll = dlg.FindAllChosen();
  return true;
}
