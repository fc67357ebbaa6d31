// One comparison of two editor windows: the editors mark what differs, their scrolling and
// caret follow each other at the same offset, the list of differing ranges is kept up to date
// through edits (small spans at once, the rest in passes between events), and the steps to the
// next and previous difference.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <climits>

#include "hexeditor/VXHCompare.h"

class TfrmDavAru;
class TVXHexEditorEx;
class TCustomVXHexEditor;

enum TCompareStepKind : uint8_t {
  skNone,          // nothing found
  skDifferent,     // bytes differ at the same offsets
  skInsertedInB,   // B has LengthB bytes that A has not (A's position shows where)
  skInsertedInA,   // A has LengthA bytes that B has not
};

// What a step shows in each document: the range selected there (Length 0: only the caret),
// and where the next step goes on.
struct TCompareStep {
  TCompareStepKind Kind = skNone;
  int PositionA = -1, LengthA = 0;
  int PositionB = -1, LengthB = 0;
  int NextA = 0, NextB = 0;
  bool Found() const { return Kind != skNone; }
};

class TCompareSession : public QObject {
  Q_OBJECT
public:
  explicit TCompareSession(QObject* parent = nullptr);
  ~TCompareSession() override;

  // Ends a comparison that runs, then compares A with B (two different windows).
  void Start(TfrmDavAru* A, TfrmDavAru* B);
  // Removes the marks and forgets the list; nothing when none runs.
  void End();
  // A comparison runs and both of its windows are still open.
  bool Active() const;
  // Ends the comparison when one of its windows has gone; returns Active().
  bool Check();

  TfrmDavAru* WindowA() const { return FWindow[0]; }
  TfrmDavAru* WindowB() const { return FWindow[1]; }
  TVXHexEditorEx* Editor(int Side) const;
  TVXHComparePair Pair() const;
  // The list as far as it is up to date; see Scanning().
  const TVXHDiffList& List() const { return FList; }
  // The list is being built or rebuilt after an edit; Progress() in percent.
  bool Scanning() const;
  int Progress() const;
  // Brings the list up to date now.
  void Finish();

  // From the caret or selection of the window the user moved in last (window A at first). With Realign the step may explain the difference as inserted bytes, and the
  // step after it goes on behind them in each document.
  TCompareStep NextDifference(bool Realign);
  TCompareStep PreviousDifference();
  // The step for a range of the list, clipped to each document.
  TCompareStep StepFor(const TVXHDiffRange& Range) const;
  // Selects the step's ranges in both windows; the windows scroll to them.
  void Show(const TCompareStep& Step);
  const TCompareStep& LastStep() const { return FLastStep; }

  // Bytes compared again at once after an edit; a larger span is rebuilt in passes.
  static int UpdateLimit;
  // Bytes of one pass between events.
  static int PassBytes;

signals:
  // The list, its state or the step shown changed.
  void Changed();

private:
  struct TViewState {
    int Caret = -1, SelLow = -1, SelHigh = -1;
    bool operator==(const TViewState&) const = default;
  };
  static TViewState StateOf(const TCustomVXHexEditor& Ed);
  int SideOf(const QObject* Ed) const;
  // The window the user moved in last: where the steps start (the other one's caret may
  // stand clamped at its end).
  int LeadSide() const;
  void Hook(TVXHexEditorEx& Ed);
  void EditorSelectionChanged(QObject* Sender);
  void EditorTopLeftChanged(QObject* Sender);
  void FollowScroll(int From);
  void DataChanged(int Side, int From, int To);
  void ApplyEdits();
  void Work();
  void Select(TVXHexEditorEx& Ed, int Position, int Length);
  TCompareStep PlainStep(const TVXHDiffRange& r, int OffsetA, int OffsetB) const;

  QPointer<TfrmDavAru> FWindow[2];
  QPointer<TVXHexEditorEx> FEditor[2];
  QMetaObject::Connection FConnections[4];
  TVXHDiffList FList;
  int FKnownSize[2] = {0, 0};
  int FDirtyFrom = INT_MAX, FDirtyTo = 0;
  QTimer FTimer;
  bool FSyncing = false;
  int FLead = 0;
  TViewState FExpected[2];
  TCompareStep FLastStep;
  TViewState FShown[2];  // what the last step left in each window
};
