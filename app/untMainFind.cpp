// Searching beyond plain bytes: hex wildcards and regular expressions, the whole file with
// an offer to go on from the other end, "Rückwärts suchen", "Alle suchen" with its dock, and
// replace with the same patterns.
#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <optional>

#include "app/untHexFrm.h"
#include "app/untMain.h"
#include "app/untSearchDock.h"
#include "hexeditor/VXHPattern.h"
#include "hexeditor/VXHTranslation.h"
#include "platform/CodePages.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {
const QString kGoOnFromStart = QStringLiteral(" Am Dateianfang weitersuchen?");
const QString kGoOnFromEnd = QStringLiteral(" Am Dateiende weitersuchen?");
const QString kSearching = QStringLiteral("Suche nach \"%s\" ...");
const QString kReplaceCancelled = QStringLiteral("Die Suche wurde abgebrochen; es wurde nichts ersetzt.");
const QString kReplacing = QStringLiteral("Ersetze \"%s\" ...");
const QString kReplacedUntilCancelled = QStringLiteral("Abgebrochen nach %d Ersetzungen.");
// Matches kept for the list and the marks; beyond them only the count goes on.
constexpr int64_t kMaxStoredMatches = 4'000'000;

// What the user typed, as the pattern the search looks for. Empty when a hex entry holds no
// digit at all (the plain search does nothing then, and so does this one).
std::optional<TVXHSearchPattern> BuildPattern(const TVXHexEditorEx& ed, const QString& text, bool asText, bool regex,
                                              bool ignoreCase) {
  TVXHFoldTable fold;
  const TVXHFoldTable* f = nullptr;
  if (ignoreCase) {
    fold = MakeFoldTable(ed.Translation());
    f = &fold;
  }
  if (regex) return TVXHSearchPattern::FromRegex(StringToAnsiBytes(text), f);
  if (!asText) {
    const TVXHHexPattern hex = ParseHexPattern(text, ed.SwapNibbles());
    if (hex.Bytes.isEmpty()) return std::nullopt;
    return TVXHSearchPattern::FromHex(hex, f);
  }
  const QByteArray bytes = StringToAnsiBytes(text);
  if (bytes.isEmpty()) return std::nullopt;
  return TVXHSearchPattern::FromBytes(bytes, f);
}

bool HexHasWildcards(const QString& text, bool asText) { return !asText && ParseHexPattern(text, false).HasWildcards(); }

// Selects a match as the plain search does: the caret on its last byte.
void SelectMatch(TVXHexEditorEx& ed, const TVXHMatch& m) {
  const int last = m.Position + m.Length - 1;
  ed.SetSelectionStart(last);
  ed.SetSelectionEnd(m.Position);
  if (ed.SelLow() != m.Position || ed.SelHigh() != last) ed.SetSelectionRaw(last, m.Position, last, true);
}
}  // namespace

void TfrmMain::ConnectFindCommands() {
  acSearchBack = new QAction(QStringLiteral("Rückwär&ts suchen"), this);
  acSearchBack->setObjectName(QStringLiteral("acSearchBack"));
  acSearchBack->setStatusTip(QStringLiteral("Rückwärts suchen"));
  acSearchBack->setToolTip(acSearchBack->statusTip());
  acSearchBack->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  acFindAll = new QAction(QStringLiteral("A&lle suchen ..."), this);
  acFindAll->setObjectName(QStringLiteral("acFindAll"));
  acFindAll->setStatusTip(QStringLiteral("Alle Treffer auflisten"));
  acFindAll->setToolTip(acFindAll->statusTip());
  acFindAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  miEdit->insertAction(acReplace, acSearchBack);
  miEdit->insertAction(acReplace, acFindAll);
  // They need an editor window, as "&Weitersuchen" does.
  for (QAction* a : {acSearchBack, acFindAll}) {
    a->setEnabled(acSearchAgain->isEnabled());
    connect(acSearchAgain, &QAction::enabledChanged, a, &QAction::setEnabled);
  }
  connect(acSearchBack, &QAction::triggered, this, [this] { Guarded([this] { acSearchBackExecute(); }); });
  connect(acFindAll, &QAction::triggered, this, [this] { Guarded([this] { acFindAllExecute(); }); });

  frmSearchResults = new TfrmSearchResults(this);
  addDockWidget(Qt::RightDockWidgetArea, frmSearchResults);
  // Hidden until a find-all fills it; closed, the next one brings it back.
  frmSearchResults->hide();
}

bool TfrmMain::UsesPatternSearch() const {
  const TFindRec& r = FindRec;
  return r.RegularExpression || r.WholeFile || HexHasWildcards(r.SearchText, r.SearchAsText);
}

bool TfrmMain::UsesPatternReplace() const {
  const TReplaceRec& r = ReplaceRec;
  return r.RegularExpression || HexHasWildcards(r.SearchText, r.SearchAsText) ||
         HexHasWildcards(r.ReplaceText, r.ReplaceAsText);
}

void TfrmMain::acSearchBackExecute() {
  if (FindRec.SearchText.isEmpty()) return;
  PatternSearch(true);
}

void TfrmMain::acFindAllExecute() {
  if (!ActiveEditorWindow()) return;
  if (!ShowSearchDialog(FindRec, RunDialog, this)) return;
  LastSearchText = FindRec.SearchText;
  RunFindAll();
}

void TfrmMain::PatternSearch(bool Backward) {
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FirstSearch};
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm || FindRec.SearchText.isEmpty()) return;
  TVXHexEditorEx& ed = *frm->davaruMain;
  const std::optional<TVXHSearchPattern> pattern =
      BuildPattern(ed, FindRec.SearchText, FindRec.SearchAsText, FindRec.RegularExpression, FindRec.IgnoreCase);
  if (!pattern) return;
  const int size = ed.DataSize();
  int from;
  if (Backward) {
    from = ed.HasSelection() ? ed.SelLow() : std::max(0, ed.CaretPosition());
  } else {
    from = std::max(0, ed.CaretPosition());
    // Behind the start of the selected match, so that matches may overlap as in the plain search.
    if (ed.HasSelection() && (from == ed.SelHigh() || (ed.UnicodeChars() && ed.CaretInCharField())))
      from = ed.SelLow() + 1;
  }

  auto search = [&](int start, TVXHMatch& m) {
    TSearchProgress progress(ed, Format(kSearching, {LastSearchText}));
    return Backward ? pattern->Previous(ed.DataPointer(), size, start, m, progress.Callback())
                    : pattern->Next(ed.DataPointer(), size, start, m, progress.Callback());
  };
  TVXHMatch m;
  TVXHSearchStatus status = search(from, m);
  if (status == ssCancelled) return;
  if (status == ssNotFound) {
    const QString text =
        Format(FirstSearch ? SearchTexts::NoMatch : SearchTexts::NoMoreMatches, {LastSearchText});
    const bool wholeSearched = Backward ? from >= size : from <= 0;
    if (!FindRec.WholeFile || wholeSearched) {
      ShowSearchInformation(SearchTexts::SearchCaption, text);
      return;
    }
    if (Prompts().ConfirmYesNo(SearchTexts::SearchCaption, text + (Backward ? kGoOnFromEnd : kGoOnFromStart)) != mrYes)
      return;
    status = search(Backward ? size : 0, m);
    if (status == ssCancelled) return;
    if (status == ssNotFound) {
      ShowSearchInformation(SearchTexts::SearchCaption, Format(SearchTexts::NoMatch, {LastSearchText}));
      return;
    }
  }
  SelectMatch(ed, m);
}

void TfrmMain::RunFindAll() {
  QPointer<TfrmDavAru> frm = ActiveEditorWindow();
  if (!frm || FindRec.SearchText.isEmpty()) return;
  TVXHexEditorEx& ed = *frm->davaruMain;
  const std::optional<TVXHSearchPattern> pattern =
      BuildPattern(ed, FindRec.SearchText, FindRec.SearchAsText, FindRec.RegularExpression, FindRec.IgnoreCase);
  if (!pattern) return;
  TSearchResults results;
  results.Editor = &ed;
  results.SearchText = FindRec.SearchText;
  results.ChangeCount = ed.ChangeCount();
  std::optional<EVXHexEditor> failure;
  {
    TSearchProgress progress(ed, Format(kSearching, {LastSearchText}));
    try {
      results.Cancelled = pattern->All(ed.DataPointer(), ed.DataSize(), 0, *results.Matches, progress.Callback(),
                                       kMaxStoredMatches, &results.Count) == ssCancelled;
    } catch (const EVXHexEditor& e) {
      // A runaway expression: what was found up to there is listed, then the reason shown.
      results.Cancelled = true;
      failure = e;
    }
  }
  if (!frm || frm->IsClosed()) return;
  const bool shown = !frmSearchResults->isHidden();
  frmSearchResults->SetResults(results);
  frmSearchResults->show();
  frmSearchResults->raise();
  // Wide enough for its columns when it comes up; the user's width after that.
  if (!shown && !frmSearchResults->isFloating())
    resizeDocks({frmSearchResults}, {frmSearchResults->PreferredWidth()}, Qt::Horizontal);
  if (failure) throw *failure;
  if (results.Count == 0 && !results.Cancelled)
    ShowSearchInformation(SearchTexts::SearchCaption, Format(SearchTexts::NoMatch, {LastSearchText}));
}

void TfrmMain::PatternReplace() {
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm || frm->davaruMain->ReadOnlyView()) return;
  TVXHexEditorEx& ed = *frm->davaruMain;
  TReplaceRec& r = ReplaceRec;
  const std::optional<TVXHSearchPattern> pattern =
      BuildPattern(ed, r.SearchText, r.SearchAsText, r.RegularExpression, r.IgnoreCase);
  if (!pattern) throw Exception(SearchTexts::NothingFound);
  TVXHReplacement replacement;
  if (r.ReplaceText.isEmpty()) {
    replacement = TVXHReplacement::FromBytes({});
  } else if (!r.ReplaceAsText) {
    replacement = TVXHReplacement::FromHex(ParseHexPattern(r.ReplaceText, ed.SwapNibbles()));
  } else if (r.RegularExpression) {
    replacement = TVXHReplacement::FromTemplate(StringToAnsiBytes(r.ReplaceText), pattern->GroupCount(), ed.Translation());
  } else {
    QByteArray bytes = StringToAnsiBytes(r.ReplaceText);
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    TranslateToForeign(ed.Translation(), b, b, int(bytes.size()));
    replacement = TVXHReplacement::FromBytes(bytes);
  }
  if (replacement.HasWildcards() && pattern->FixedLength() >= 0 && pattern->FixedLength() != replacement.FixedLength())
    throw EVXHexEditor(VXHPatternStrings::WildcardLength);

  // Every match and what takes its place, from the document as it is; then the changes from
  // left to right, each one undo step as in the plain replace.
  std::vector<TVXHMatch> matches;
  {
    TSearchProgress progress(ed, Format(kSearching, {r.SearchText}));
    TVXHSearchStatus status;
    if (r.ReplaceAll) {
      status = pattern->All(ed.DataPointer(), ed.DataSize(), 0, matches, progress.Callback());
    } else {
      TVXHMatch m;
      status = pattern->Next(ed.DataPointer(), ed.DataSize(), std::max(0, ed.CaretPosition()), m, progress.Callback());
      if (status == ssFound) matches.push_back(m);
    }
    if (status == ssCancelled) {
      ShowSearchInformation(SearchTexts::ReplaceCaption, kReplaceCancelled);
      return;
    }
  }
  std::vector<QByteArray> bytes;
  bytes.reserve(matches.size());
  for (const TVXHMatch& m : matches)
    bytes.push_back(replacement.Apply(ed.DataPointer(), pattern->Groups(ed.DataPointer(), ed.DataSize(), m)));

  // All or none: a document that would outgrow its limit on the way is refused before the
  // first change (with the size locked, nothing grows).
  if (!ed.NoSizeChange()) {
    int64_t size = ed.DataSize(), most = size;
    for (size_t k = 0; k < matches.size(); ++k) most = std::max(most, size += bytes[k].size() - matches[k].Length);
    ed.CheckSizeLimit(most);
  }

  // Replacements that change the size move the rest of the document each time: many of them
  // take a while, so they show progress and can be stopped (each one done stays, undoably).
  int count = 0;
  int64_t shift = 0;
  bool cancelled = false;
  {
    TSearchProgress progress(ed, Format(kReplacing, {r.SearchText}), true);
    const TVXHSearchProgress step = progress.Callback();
    for (size_t k = 0; k < matches.size(); ++k) {
      const QByteArray& b = bytes[k];
      const int at = int(matches[k].Position + shift);
      if (!ed.ReplaceFound(at, matches[k].Length, b.constData(), int(b.size()))) break;
      ++count;
      shift += b.size() - matches[k].Length;
      if (k % 64 == 63 && k + 1 < matches.size() && !step(int64_t(k + 1), int64_t(matches.size()))) {
        cancelled = true;
        break;
      }
    }
  }
  if (count == 0) throw Exception(SearchTexts::NothingFound);
  if (cancelled) ShowSearchInformation(SearchTexts::ReplaceCaption, Format(kReplacedUntilCancelled, {count}));
  else if (r.ReplaceAll) ShowSearchInformation(SearchTexts::ReplaceCaption, Format(SearchTexts::Replaced, {count}));
}
