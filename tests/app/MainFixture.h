// A main window with its own settings file and scripted dialogs, for command tests.
#pragma once

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"

class MainWindowFixture : public ::testing::Test {
protected:
  TempDir Dir;
  ScriptedPrompts Script;
  std::unique_ptr<TfrmMain> Main;

  void SetUp() override {
    SetDefaultSettings();
    ProcessCommandLine({});
    Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("test.ini")));
    Main->resize(900, 700);
    Main->show();
  }
  void TearDown() override {
    // Nothing left to ask about when the window goes.
    for (TfrmDavAru* w : Main->EditorWindows()) w->davaruMain->SetModified(false);
    Main.reset();
    FlushDeletes();
  }
  static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  TVXHexEditorEx& Active() { return *Main->ActiveEditorWindow()->davaruMain; }
};

// The same, with an empty clipboard and documents made from bytes, for clipboard commands.
class ClipboardWindowFixture : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    QGuiApplication::clipboard()->clear();
  }
  // A new window holding these bytes, caret at the start, nothing selected.
  TVXHexEditorEx& NewDocument(const QByteArray& bytes) {
    Main->acFileNew->trigger();
    Active().AppendBuffer(bytes.constData(), static_cast<int>(bytes.size()), QString(), false);
    Active().ResetSelection(false);
    return Active();
  }
  static QByteArray Bytes(TVXHexEditorEx& ed) {
    QByteArray b(ed.DataSize(), '\0');
    if (!b.isEmpty()) ed.ReadBuffer(b.data(), 0, ed.DataSize());
    return b;
  }
};
