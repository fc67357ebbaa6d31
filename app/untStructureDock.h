// The structure dock ("Struktur"): the active document read through a structure definition,
// as a tree of fields that follows the caret, selects a field's bytes and edits values in place.
#pragma once

#include <QDialog>
#include <QDockWidget>
#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>

#include "structures/KsyDefinition.h"

class QLabel;
class QListWidget;
class QTreeView;
class TStructureModel;
class TVXHexEditorEx;

class TfrmStructure : public QDockWidget {
  Q_OBJECT
public:
  explicit TfrmStructure(QWidget* parent = nullptr);
  ~TfrmStructure() override;

  QTreeView* tvStructure;
  QLabel* lblStructure;  // one line: the proposal, the definition's notes, a refused edit
  TStructureModel* Model() const { return FModel; }

  // The editor whose document is shown; null empties the tree. A document seen for the first
  // time gets a proposal when a definition fits it.
  void SetEditor(TVXHexEditorEx* Editor);
  TVXHexEditorEx* Editor() const { return FEditor; }
  // Cheap enough for every idle pass: proposes a definition once the document is there.
  void UpdateEditor();

  // The shipped definitions and those in the user's folder, by file name (the user's win).
  static QStringList DefinitionFiles();
  static QString UserFolder();
  // Reads a definition (cached by file time); raises EKsyError with the line for a broken one.
  static std::shared_ptr<const TKsyDefinition> LoadDefinition(const QString& Path);

  // Reads the document through the definition in Path; raises EKsyError for a broken one.
  void ApplyFile(const QString& Path);
  void Apply(std::shared_ptr<const TKsyDefinition> Definition);
  // The definition proposed for the current document, or empty.
  QString ProposedFile() const;
  void AcceptProposal();
  // Parses the changed document again; expanded rows stay expanded.
  void Reparse();
  // Selects the innermost field that contains the caret.
  void FollowCaret();

protected:
  void showEvent(QShowEvent* e) override;

private:
  struct TState {
    std::shared_ptr<const TKsyDefinition> Definition;
    QString Proposal;
    bool Checked = false;  // the proposal was made for this name and data
    QString Name;
    bool HadData = false;
  };
  void Hook(TVXHexEditorEx* Editor);
  void EditorChanged(QObject* Sender);
  void EditorSelectionChanged(QObject* Sender);
  void RowActivated();
  void ShowSource();
  void ShowLine();
  QString Propose(TVXHexEditorEx* Editor) const;

  TStructureModel* FModel;
  QPointer<TVXHexEditorEx> FEditor;
  std::map<const QObject*, TState> FStates;
  bool FFollowing = false;
  bool FWriting = false;
  QString FMessage;
};

// "Struktur anwenden": the definitions to choose from, and another file through a file dialog.
class TfrmChooseStructure : public QDialog {
  Q_OBJECT
public:
  explicit TfrmChooseStructure(QWidget* parent = nullptr);
  QListWidget* lbDefinitions;
  // The chosen file after the dialog was accepted.
  QString ChosenFile() const;
  QString OtherFile;  // set by "Andere Datei ..."
};
