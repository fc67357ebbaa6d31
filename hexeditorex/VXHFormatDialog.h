// The dialog that asks which of several offered formats to paste.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "platform/Clipboard.h"

class QCheckBox;
class QListWidget;
class QPushButton;

class TFormatSelDialog : public QDialog {
  Q_OBJECT
public:
  explicit TFormatSelDialog(QWidget* Parent = nullptr);

  QPushButton* btnOK;
  QPushButton* btnCancel;
  QListWidget* lbFormats;  // each entry carries its format id
  QCheckBox* cbHexText;

  // Adds an entry for Format and enables OK.
  void AddFormat(TClipFormat Format);
  // The id of the selected entry, 0 when none is selected.
  TClipFormat SelectedFormat() const;
  // Hexadecimal text is a reading of the two 8-bit text formats only.
  void lbFormatsClick();
};

// Runs the format dialog modally and returns its result; an empty runner runs exec().
// The application routes it through its own modal runner, tests fill and close the dialog.
using TFormatDialogRunner = std::function<int(QDialog&)>;
void SetFormatDialogRunner(TFormatDialogRunner Runner);

// Offers the formats in their order, preselecting LastChosenFormat. True with Format (and
// AsHexText for the 8-bit text formats) when the user confirmed an entry.
bool ExecuteFormatSelDialog(const std::vector<TClipFormat>& Offered, TClipFormat& Format, bool& AsHexText);
