/*
 * Implements the prompt service over Qt widgets, plus helpers for filters and file lists.
 * Prompts() returns a service installed with SetPrompts, or else the built-in
 * TWidgetPromptService. The exception handlers at the end show their text through Prompts(), so a
 * replacement service also receives errors. File dialogs take Windows-style filters through
 * ConvertFilter, and the plain open and save dialogs also pass through LocaliseFileDialog. The
 * font dialog maps between TFont and QFont and writes back only what the user changed.
 */
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QDateTime>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

#include <climits>
#include <cstdlib>

namespace {
TWidgetPromptService gWidgetPrompts;
TPromptService* gPrompts = nullptr;

QWidget* dialogParent() { return QApplication::activeWindow(); }
QString appTitle() { return ApplicationTitle(); }
}  // namespace

TPromptService& Prompts() { return gPrompts ? *gPrompts : gWidgetPrompts; }
void SetPrompts(TPromptService* service) { gPrompts = service; }

void TWidgetPromptService::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::Ok, dialogParent());
  box.exec();
}

void TWidgetPromptService::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, appTitle(), text, QMessageBox::Ok, dialogParent());
  box.exec();
}

// Uses its own buttons with German labels and finds the answer by comparing clickedButton with
// each pointer. Escape is bound to the cancel button, and anything other than the two named
// buttons gives mrCancel.
TModalResult TWidgetPromptService::ConfirmYesNoCancel(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, dialogParent());
  QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == yes) return mrYes;
  if (box.clickedButton() == no) return mrNo;
  return mrCancel;
}

// Overrides the base version, which would show a third button. Escape is bound to the no button,
// and anything but yes gives mrNo.
TModalResult TWidgetPromptService::ConfirmYesNo(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, dialogParent());
  QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes ? mrYes : mrNo;
}

void TWidgetPromptService::ShowMessageBox(const QString& text, const QString& caption, TMsgIcon icon) {
  static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                                 QMessageBox::Warning, QMessageBox::Critical};
  // A value above mtError, such as a cast 7, falls back to mtNoIcon instead of indexing beyond the
  // four entries of kIcons.
  QMessageBox box(kIcons[icon <= mtError ? icon : mtNoIcon], caption, text, QMessageBox::Ok, dialogParent());
  box.exec();
}

namespace {
// The face the editors actually paint with: the stored name as the font system resolves it (a
// name that is not installed stands for another face), at the stored size and style.
QFont FaceInUse(const TFont& font) {
  const QFont painted = font.ToQFont();
  // QFontInfo gives the family actually matched, so the dialog can preselect a listed family even
  // when the stored name is not installed.
  QFont f(QFontInfo(painted).family());
  // Size() is not positive for a Height of zero or above, and then the family's default size
  // stays. Example: Height -11 at 96 ppi is 8.25, rounded to 8 points.
  if (font.Size() > 0) f.setPointSize(font.Size());
  f.setBold(painted.bold());
  f.setItalic(painted.italic());
  // Named as the family names it ("Book", "Oblique"): the dialog finds its styles by name.
  int nearest = INT_MAX;
  // Among the styles with the wanted slant, the closest weight wins. With Regular (400) and Bold
  // (700), a bold font takes Bold at distance 0. If no style matches, no style name is set.
  for (const QString& style : QFontDatabase::styles(f.family())) {
    // (QFontDatabase::italic() does not count an oblique face as slanted; the font does.)
    const QFont face = QFontDatabase::font(f.family(), style, 12);
    if (face.italic() != f.italic()) continue;
    const int distance = std::abs(face.weight() - f.weight());
    if (distance < nearest) {
      nearest = distance;
      f.setStyleName(style);
    }
  }
  f.setUnderline(painted.underline());
  f.setStrikeOut(painted.strikeOut());
  return f;
}
}  // namespace

bool TWidgetPromptService::FontDialog(TFont& font, const TFontDialogOptions& options) {
  QFontDialog dlg(dialogParent());
  // The options first: the family list is filled when the font is set.
  QFontDialog::FontDialogOptions qtOptions = QFontDialog::DontUseNativeDialog;
  if (options.FixedPitchOnly) qtOptions |= QFontDialog::MonospacedFonts;
  dlg.setOptions(qtOptions);
  dlg.setCurrentFont(FaceInUse(font));
  // What the dialog opened on; only what the user changes from here is taken, so that OK
  // without a change keeps the stored name, height and style as they were.
  const QFont opened = dlg.currentFont();
  if (dlg.exec() != QDialog::Accepted) return false;
  const QFont chosen = dlg.selectedFont();
  if (chosen.family() != opened.family()) font.SetName(chosen.family());
  // Example: Height -14 at 96 ppi reads as 10.5, rounded to 11 points, and writing 11 back would
  // give -15. An untouched size therefore keeps -14.
  if (chosen.pointSize() != opened.pointSize()) {
    // A pixel-sized choice has pointSize -1 and falls to the else branch, which stores its pixel
    // height as a negative Height.
    if (chosen.pointSize() > 0) font.SetSize(chosen.pointSize());
    else if (chosen.pixelSize() > 0) font.SetHeight(-chosen.pixelSize());
  }
  // Starts from the stored set, so styles the dialog did not offer, such as underline when Effects
  // is false, keep their state.
  TFontStyles style = font.Style();
  auto take = [&](TFontStyle s, bool now, bool before) {
    if (now == before) return;
    if (now) style.Include(s);
    else style.Exclude(s);
  };
  take(fsBold, chosen.bold(), opened.bold());
  take(fsItalic, chosen.italic(), opened.italic());
  if (options.Effects) {
    take(fsUnderline, chosen.underline(), opened.underline());
    take(fsStrikeOut, chosen.strikeOut(), opened.strikeOut());
  }
  font.SetStyle(style);
  return true;
}

// Reads label and pattern pairs, and a trailing lone label is dropped. Example: "Texte
// (*.txt)|*.txt;*.log|Alle (*.*)|*.*" becomes "Texte (*.txt *.log);;Alle (*)", with each label's
// parenthesis replaced by its real patterns.
QString ConvertFilter(const QString& windowsFilter) {
  const QStringList parts = windowsFilter.split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    if (patterns.trimmed() == QStringLiteral("*.*")) patterns = QStringLiteral("*");
    QString label = parts[i];
    const qsizetype paren = label.indexOf(u'(');
    if (paren >= 0) label = label.left(paren).trimmed();
    out << QStringLiteral("%1 (%2)").arg(label, patterns);
  }
  return out.join(QStringLiteral(";;"));
}

namespace {
// Qt's file list formats sizes and dates in the system's locale; the program shows them in its own.
class TLocalFileColumns : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    // Only the display text of the size (1) and date (3) columns changes. Folders keep the
    // source's size text, and other roles pass through.
    if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3))
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3) return FileDialogDateText(files->lastModified(source));
        if (!files->isDir(source)) return FormatDataSize(files->size(source));
      }
    return QIdentityProxyModel::data(index, role);
  }
};

// The detail columns as wide as their longest usual entries, so that no hour is elided.
void WidenFileColumns(QFileDialog& dlg) {
  auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  QHeaderView* header = view->header();
  const QFontMetrics fm(view->font());
  const int pad = fm.horizontalAdvance(QStringLiteral("MM")) + view->style()->pixelMetric(QStyle::PM_HeaderMargin) * 2;
  // Index 0, the name column, is not touched. The other columns use samples of their widest usual
  // entries: a size of 999 GiB, a long type label, and a date-time with two-digit fields.
  const int widths[] = {0, fm.horizontalAdvance(FormatDataSize(qint64(999) << 30)) + pad,
                        fm.horizontalAdvance(QStringLiteral("Einfaches Textdokument")) + pad,
                        fm.horizontalAdvance(FileDialogDateText(QDateTime(QDate(2026, 12, 31), QTime(23, 59)))) + pad};
  int extra = 0;
  for (int i = 1; i < 4 && i < header->count(); ++i)
    if (header->sectionSize(i) < widths[i]) {
      extra += widths[i] - header->sectionSize(i);
      header->resizeSection(i, widths[i]);
    }
  // The name keeps its room: the dialog grows by what the other columns took.
  dlg.resize(dlg.width() + extra, dlg.height());
}

}  // namespace

void LocaliseFileDialog(QFileDialog& dlg) {
  // Only Qt's own dialog has these columns; a desktop's native one follows the desktop.
  if (!dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) return;
  dlg.setProxyModel(new TLocalFileColumns(&dlg));
  WidenFileColumns(dlg);
}

namespace {
bool runFileDialog(const TFileDialogRequest& req, QString& fileName, bool save) {
  QFileDialog dlg(dialogParent(), req.Title, req.InitialDir, ConvertFilter(req.Filter));
  LocaliseFileDialog(dlg);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Qt confirms overwriting by default, so that prompt is switched off unless the request asks for
  // it.
  if (!req.OverwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!req.FileName.isEmpty()) dlg.selectFile(req.FileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  fileName = dlg.selectedFiles().first();
  return true;
}
}  // namespace

QString FileDialogDateText(const QDateTime& time) {
  // QLocale() is the default locale that InstallGermanLocale sets. ShortDateFormat() and the
  // locale's short time format are joined by one space.
  return QLocale().toString(time, ShortDateFormat() + u' ' + QLocale().timeFormat(QLocale::ShortFormat));
}

bool TWidgetPromptService::OpenFileDialog(const TFileDialogRequest& req, QString& fileName) {
  return runFileDialog(req, fileName, false);
}

bool TWidgetPromptService::SaveFileDialog(const TFileDialogRequest& req, QString& fileName) {
  return runFileDialog(req, fileName, true);
}

void HandleException(const std::exception& e) {
  // The program's Exception shows its Message, out-of-memory shows a fixed text, and anything else
  // shows what() decoded as local 8-bit. All go through Prompts(), so a test service sees them.
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) {
    Prompts().ShowError(ex->Message());
  } else if (dynamic_cast<const std::bad_alloc*>(&e)) {
    Prompts().ShowError(QStringLiteral("Zu wenig Arbeitsspeicher"));
  } else {
    Prompts().ShowError(QString::fromLocal8Bit(e.what()));
  }
}

void HandleUnknownException() { Prompts().ShowError(QStringLiteral("Unbekannter Fehler")); }

namespace {
// The first extension of a Qt filter such as "C-Array (*.c *.h)"; empty for "*".
QString FirstSuffix(const QString& filter) {
  // The last "(" opens the pattern list, and chopped(1) drops the closing character. Example:
  // "C-Array (*.c *.h)" gives "*.c" and suffix "c", while "*" or "*.tar.*" give an empty suffix.
  const qsizetype open = filter.lastIndexOf(u'(');
  const QString patterns = open >= 0 ? filter.mid(open + 1).chopped(1) : filter;
  const QString first = patterns.section(u' ', 0, 0, QString::SectionSkipEmpty);
  return first.startsWith(QStringLiteral("*.")) && first.indexOf(u'*', 1) < 0 ? first.mid(2) : QString();
}
}  // namespace

bool TWidgetPromptService::SaveFileDialogTyped(const TFileDialogRequest& req, QString& fileName, int& filterIndex) {
  QFileDialog dlg(dialogParent(), req.Title, req.InitialDir, ConvertFilter(req.Filter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!req.OverwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = dlg.nameFilters();
  // filterIndex counts from 1, so 2 selects the second entry. 0 or a value past the end keeps Qt's
  // first filter.
  if (filterIndex >= 1 && filterIndex <= filters.size()) dlg.selectNameFilter(filters.at(filterIndex - 1));
  dlg.setDefaultSuffix(FirstSuffix(dlg.selectedNameFilter()));
  // Keeps the default suffix in step with a type picked later. The dialog is the connection's
  // context, so the connection ends with the dialog.
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                   [&dlg](const QString& filter) { dlg.setDefaultSuffix(FirstSuffix(filter)); });
  if (!req.FileName.isEmpty()) dlg.selectFile(req.FileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  fileName = dlg.selectedFiles().first();
  // Converts back to counting from 1, and a filter not in the list gives 0.
  filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}
