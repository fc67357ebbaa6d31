// The about box of the help menu: product, version and the maker's web address.
#pragma once

#include <QDialog>

#include "app/untFindDialog.h"

class QFrame;
class QLabel;
class QPushButton;
class THTMLLabel;

class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Description;
  THTMLLabel* HTMLLabel2;
  QLabel* Label1;
  QLabel* Comments;
  QPushButton* OKButton;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
};

// Shows the about box modally.
int ShowAboutBox(const TModalRunner& Runner = {}, QWidget* Parent = nullptr);
