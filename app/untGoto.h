// The go-to dialog: a position, absolute or relative to the caret or the end.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Where a go-to entry leads, as Seek takes it: Offset from Origin (0 the start, 1 the caret,
// 2 the end). "!n" counts back from the end, "+n" and "-n" from the caret, anything else is
// absolute; the number has any of the radix forms. Raises the number's conversion error.
struct TGotoTarget {
  int Offset = 0;
  int Origin = 0;
};
TGotoTarget ParseGotoText(QString Text);

class TfrmGoto : public QDialog {
  Q_OBJECT
public:
  explicit TfrmGoto(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* edtGoto;
  QLabel* lblGoto;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormCreate();

protected:
  void keyPressEvent(QKeyEvent* e) override;
};
