// The main window's search, search again, replace and go-to commands.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <climits>

#include "app/untGoto.h"
#include "app/untHexFrm.h"
#include "app/untMain.h"
#include "hexeditor/VXHConvert.h"
#include "hexeditor/VXHTranslation.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {
// References to the shared texts, so the plain search here and the pattern search show the same
// wording.
const QString& kSearchCaption = SearchTexts::SearchCaption;
const QString& kNoMatch = SearchTexts::NoMatch;
const QString& kNoMoreMatches = SearchTexts::NoMoreMatches;
const QString& kReplaceCaption = SearchTexts::ReplaceCaption;
const QString& kNothingFound = SearchTexts::NothingFound;
const QString& kReplaced = SearchTexts::Replaced;

void ShowInformation(const QString& caption, const QString& text) { ShowSearchInformation(caption, text); }

// The pattern as Find compares it: with case ignored it is lowered like the document's
// bytes, so a pattern with capitals finds both cases too.
QByteArray SearchPattern(const TVXHexEditorEx& ed, const QByteArray& data, bool ignoreCase) {
  // A copy, so that FindRec and ReplaceRec keep the bytes as entered and each search folds them
  // again for the active editor.
  QByteArray p = data;
  // An empty pattern is returned unchanged and never handed to FoldCase.
  if (ignoreCase && !p.isEmpty()) ed.FoldCase(reinterpret_cast<uint8_t*>(p.data()), static_cast<int>(p.size()));
  return p;
}
}  // namespace

// After the dialog there are three ways to go: find-all fills the dock, a regex, whole-file or
// hex-wildcard search goes to PatternSearch, and everything else becomes plain bytes searched by
// acSearchAgainExecute. FirstSearch is set so that a miss reports NoMatch rather than
// NoMoreMatches, and the search it starts clears the flag again.
void TfrmMain::acSearchExecute() {
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm) return;
  if (!ShowSearchDialog(FindRec, RunDialog, this)) return;
  LastSearchText = FindRec.SearchText;
  if (FindRec.FindAll) {
    RunFindAll();
    return;
  }
  if (UsesPatternSearch()) {
    FirstSearch = true;
    PatternSearch(false);
    return;
  }
  // Hex input is converted with the active editor's nibble order. An entry without any digit
  // yields no bytes, and the command then ends silently.
  if (!FindRec.SearchAsText) FindRec.SearchData = ConvertHexToBin(FindRec.SearchText, frm->davaruMain->SwapNibbles());
  if (FindRec.SearchData.isEmpty()) return;
  FirstSearch = true;
  acSearchAgainExecute();
}

// The same test as in acSearchExecute, so that F3 goes on the way the first search went.
// PatternSearch resets FirstSearch itself.
void TfrmMain::acSearchAgainExecute() {
  if (UsesPatternSearch()) {
    PatternSearch(false);
    return;
  }
  // The destructor clears FirstSearch on every return, found or not, so only the first search
  // after the dialog can say NoMatch.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FirstSearch};
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm || FindRec.SearchData.isEmpty()) return;
  TVXHexEditorEx& ed = *frm->davaruMain;
  const QByteArray pattern = SearchPattern(ed, FindRec.SearchData, FindRec.IgnoreCase);
  const int length = static_cast<int>(pattern.size());

  // A caret position below zero counts as the start of the document.
  int start = std::max(0, ed.CaretPosition());
  // In the 16-bit character field the caret cannot stand on an odd byte: go on from the
  // last byte of the selected match, where it would have stood.
  if (ed.UnicodeChars() && ed.CaretInCharField() && ed.SelectionCount() == length) start = ed.SelHigh();
  // A repeated one-byte search moves on instead of finding the selected byte again.
  if (length == 1 && ed.SelectionCount() == 1) ++start;

  // -1 means no match. A start at or past the end skips Find; for example, a one-byte search on
  // the last byte moves start to DataSize.
  int found = -1;
  if (start < ed.DataSize()) found = ed.Find(pattern.constData(), length, start, ed.DataSize() - 1, FindRec.IgnoreCase);
  if (found != -1) {
    // The end is set last so the caret stays on the match's last byte. For found 10 and length 4
    // this is start 13 and end 10. If the editor moved the bounds, SetSelectionRaw forces them.
    ed.SetSelectionStart(found + length - 1);
    ed.SetSelectionEnd(found);
    if (ed.SelLow() != found || ed.SelHigh() != found + length - 1) {
      ed.SetSelectionRaw(found + length - 1, found, found + length - 1, true);
    }
  } else {
    ShowInformation(kSearchCaption, Format(FirstSearch ? kNoMatch : kNoMoreMatches, {LastSearchText}));
  }
}

void TfrmMain::acReplaceExecute() {
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm || frm->davaruMain->ReadOnlyView()) return;
  TVXHexEditorEx& ed = *frm->davaruMain;
  TReplaceRec& r = ReplaceRec;
  if (!ShowReplaceDialog(r, RunDialog, this)) return;
  if (UsesPatternReplace()) {
    PatternReplace();
    return;
  }
  if (!r.SearchAsText) r.SearchData = ConvertHexToBin(r.SearchText, ed.SwapNibbles());
  if (!r.ReplaceAsText && !r.ReplaceText.isEmpty()) r.ReplaceData = ConvertHexToBin(r.ReplaceText, ed.SwapNibbles());
  // Replacement text is turned into the document's character set in place, so the bytes written
  // match what the user typed as shown.
  if (r.ReplaceAsText && !r.ReplaceText.isEmpty()) {
    auto* b = reinterpret_cast<uint8_t*>(r.ReplaceData.data());
    TranslateToForeign(ed.Translation(), b, b, static_cast<int>(r.ReplaceData.size()));
  }

  const QByteArray pattern = SearchPattern(ed, r.SearchData, r.IgnoreCase);
  const int length = static_cast<int>(pattern.size());
  const int size = static_cast<int>(r.ReplaceData.size());
  int count = 0;
  // Replace-all runs over the whole document from offset 0. A single replace takes only the first
  // match at or after the caret.
  if (r.ReplaceAll) {
    count = ed.ReplaceAll(pattern.constData(), length, r.ReplaceData.constData(), size, r.IgnoreCase, 0);
  } else {
    const int found = ed.Find(pattern.constData(), length, std::max(0, ed.CaretPosition()), ed.DataSize() - 1,
                              r.IgnoreCase);
    // count becomes 1 only if ReplaceFound accepted the change.
    if (found != -1 && ed.ReplaceFound(found, length, r.ReplaceData.constData(), size)) count = 1;
  }
  // Nothing replaced, in either mode, ends the command with an exception carrying kNothingFound.
  if (count == 0) throw Exception(kNothingFound);
  // Only replace-all reports its count; a single replacement shows no message.
  if (r.ReplaceAll) ShowInformation(kReplaceCaption, Format(kReplaced, {count}));
}

void TfrmMain::acGotoExecute() {
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm) return;
  TfrmGoto dlg(this);
  if (RunModal(dlg, RunDialog) != QDialog::Accepted) return;
  const QString text = dlg.edtGoto->text();
  // An empty entry does nothing. Otherwise ParseGotoText yields an offset and the origin it counts
  // from, and Seek moves there.
  if (text.isEmpty()) return;
  const TGotoTarget target = ParseGotoText(text);
  frm->davaruMain->Seek(target.Offset, target.Origin);
}
