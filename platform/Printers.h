// The system printer and its set-up dialog, each behind a replaceable service so that
// tests print to files and never block on a dialog.
#pragma once

#include <QPainter>
#include <QPicture>
#include <QString>
#include <functional>
#include <memory>

#include "platform/SysUtils.h"

class QPrinter;
class QTemporaryFile;
class QDataStream;
class TReplacingFileStream;

// The printer refused a job or its pages.
ZQ_DECLARE_EXCEPTION(EPrinter, Exception)

// One job at a time on one QPrinter (a CUPS printer or a PDF file). The pages of a job are
// kept in a spool file and reach the device only at EndDoc, so that an aborted job leaves
// nothing behind: no half-printed job, no half-written PDF. A PDF file is written beside its
// target and replaces it only once it is complete.
class TPrinter {
public:
  // The system's default printer; without one, a PDF file that BeginDoc asks for.
  TPrinter();
  virtual ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The device with the settings of the next job (printer, paper, resolution, file).
  QPrinter& Device() { return *FDevice; }

  QString Title() const { return FTitle; }
  void SetTitle(const QString& value) { FTitle = value; }
  // Device resolution in pixels per inch, and the printable area in pixels.
  int XDpi() const;
  int YDpi() const;
  int PageWidth() const;
  int PageHeight() const;
  // Where the pages go, as the user knows it: the printer's name or the PDF file.
  QString DeviceName() const;

  // Starts a job. False when the user cancelled choosing the PDF file. Raises EPrinter when
  // the PDF file cannot be written (or is not a regular file).
  virtual bool BeginDoc();
  virtual void NewPage();
  // Sends the job's pages to the device; raises EPrinter when it refuses them or when the PDF
  // file could not be written in full (the old file then stays as it was).
  virtual void EndDoc();
  // Drops the job: nothing of it reaches the device.
  virtual void Abort();

  // EndDoc calls this before each page it sends (1-based) and once more before the output is
  // made final (Page = Pages + 1). False withdraws the job: nothing of it reaches the output and
  // EndDoc returns with Aborted() true. A printer takes the pages as they come, so there the
  // answer counts only before the first page; a file can be withdrawn until it replaces its target.
  std::function<bool(int Page, int Pages)> OnSendPage;
  // The job goes to a file (which EndDoc can withdraw to the end) rather than to a printer.
  bool PrintsToFile() const { return FOutput != nullptr; }

  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  // 1-based number of the current page while printing.
  int PageNumber() const { return FPageNumber; }
  // Draws onto the current page, in device pixels of the printable area.
  QPainter& Canvas();

private:
  void FinishPage();
  void DiscardJob();
  // Send the spooled pages; false when OnSendPage withdrew the job.
  bool SendToDevice(int Pages, const QSize& Size);
  bool SendToFile(int Pages, const QSize& Size);

  std::unique_ptr<QPrinter> FDevice;
  QString FTitle;
  QString FJobFile;  // the PDF file of this job when the device has none of its own
  std::unique_ptr<TReplacingFileStream> FOutput;  // the new PDF file beside its target
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
  QPicture FPage;
  QPainter FCanvas;
  std::unique_ptr<QTemporaryFile> FSpool;
  std::unique_ptr<QDataStream> FSpoolStream;
};

// The printer every print goes to.
TPrinter& Printer();
// Installs a printer (not owned); nullptr restores the system printer.
void SetPrinter(TPrinter* printer);

// Draws a picture recorded on a QPicture (whose units are the picture's own pixels) into
// Target on any device, whatever the device's resolution.
void DrawPicture(QPainter& Painter, const QPicture& Picture, const QSize& PictureSize, const QRectF& Target);

// The printer set-up dialog: picks the printer and its paper for the next print. True
// when the user confirmed. Tests replace it; an empty function restores the real one.
using TPrinterSetupDialog = std::function<bool(TPrinter& Printer)>;
bool ExecutePrinterSetup(TPrinter& Printer);
void SetPrinterSetupDialog(TPrinterSetupDialog dialog);
