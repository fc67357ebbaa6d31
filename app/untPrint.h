// The print dialog: a preview of one page with zoom, the page range, margins, colours,
// header and footer, the print font, and the start of printing.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/untFindDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;
class TVXHexEditorEx;
struct TVXHPageImage;

// Two arrow buttons that step a number shown in an edit beside them, between Min and Max
// and without wrapping.
class TUpDown : public QWidget {
  Q_OBJECT
public:
  explicit TUpDown(QWidget* parent = nullptr);

  int Min() const { return FMin; }
  void SetMin(int value) { FMin = value; }
  int Max() const { return FMax; }
  void SetMax(int value) { FMax = value; }
  int Increment() const { return FIncrement; }
  void SetIncrement(int value) { FIncrement = value; }
  int Position() const { return FPosition; }
  // Shows the value in the associated edit; OnClick is not called.
  void SetPosition(int value);
  void SetAssociate(QLineEdit* edit);

  // Steps as a press on an arrow does; OnClick follows when the position changed.
  void Click(bool Up);
  std::function<void(bool Up)> OnClick;

  QToolButton* UpButton;
  QToolButton* DownButton;

protected:
  void changeEvent(QEvent* e) override;
  // Up and down in the associated edit step like the arrows.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  int FMin = 0, FMax = 100, FIncrement = 1, FPosition = 0;
  QLineEdit* FAssociate = nullptr;
};

class TfrmPrint : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPrint(TVXHexEditorEx& Editor, QWidget* parent = nullptr);
  ~TfrmPrint() override;

  // ---- top bar
  QLabel* Label1;
  QLineEdit* edPage;
  TUpDown* udPage;
  QLabel* lbPageNum;
  QLabel* Label2;
  QLineEdit* edZoom;
  TUpDown* udZoom;
  QPushButton* btnFont;
  QPushButton* btnPrint;
  QPushButton* btnCancel;
  // ---- left panel
  QGroupBox* grpPrint;
  QRadioButton* rbPrintAll;
  QRadioButton* rbPrintCurrentPage;
  QRadioButton* rbPrintSelection;
  QGroupBox* grpMargins;
  QLineEdit* edMarginTop;
  QLineEdit* edMarginBottom;
  QLineEdit* edMarginLeft;
  QLineEdit* edMarginRight;
  QCheckBox* cbColors;
  QCheckBox* cbBack;
  QCheckBox* cbSelBold;
  QLabel* lblPageHeader;
  QLineEdit* edPageHeader;
  QLabel* lblPageFooter;
  QLineEdit* edPageFooter;
  // ---- preview
  QScrollArea* sbPreview;
  QLabel* imgPreview;

  // Runs the progress dialog; empty runs it with exec().
  TModalRunner RunDialog;

  void FormShow();
  void UpdateControls();
  void RenderPreview();
  void ShowPreview();

  void btnCancelClick();
  void btnPrintClick();
  void btnFontClick();
  void udPageClick();
  void udZoomClick();
  void sbPreviewResize();
  void rbPrintSelectionClick();
  void cbSelBoldClick();
  void cbBackClick();
  void cbColorsClick();
  void edMarginTopChange(QLineEdit* Sender);
  void edPageHeaderChange();

  // The page picture of the preview, or null.
  const TVXHPageImage* PageImage() const { return FPage.get(); }
  TVXHexEditorEx& Editor() { return FEditor; }

protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  // UpdateControls, RenderPreview, ShowPreview: what every change of a setting is followed by.
  void Refresh();
  void CheckMargins();

  TVXHexEditorEx& FEditor;
  std::unique_ptr<TVXHPageImage> FPage;
  bool FUpdating = false;
  bool FRendering = false;
  bool FRenderAgain = false;
  QWidget* FPreviewArea;  // the scroll box's contents, holding imgPreview at (8, 8)
};

// Shows the print dialog for Editor modally. An error while it opens ends it at once and
// reaches the caller.
void ShowPrintDialog(TVXHexEditorEx& Editor, const TModalRunner& Runner = {}, QWidget* Parent = nullptr);
