// "Vergleichen": which document the active one is compared with, an open window or a file.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmCompareWith : public QDialog {
  Q_OBJECT
public:
  // Windows: the captions of the other open editor windows, in list order.
  explicit TfrmCompareWith(const QStringList& Windows, QWidget* parent = nullptr);

  QLabel* lblWindows;
  QListWidget* lstWindows;
  QPushButton* btnOk;
  QPushButton* btnFile;
  QPushButton* btnCancel;

  // After "Ok": the chosen window's index; -1 when "Datei ..." was pressed instead.
  int ChosenWindow() const { return FChosen; }
  bool FileRequested() const { return FFile; }

private:
  int FChosen = -1;
  bool FFile = false;
};
