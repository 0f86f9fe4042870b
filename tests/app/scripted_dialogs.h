#pragma once

#include <QString>
#include <QStringList>

#include "app/common/dialogs.h"

namespace veltor::testing {

// The dialogs answered from a script: what a picker returns and what a question is answered,
// with every error box's text kept. In place for as long as it lives.
class ScriptedDialogs final : public app::Dialogs {
 public:
  ScriptedDialogs() { app::SetDialogs(this); }
  ~ScriptedDialogs() override { app::SetDialogs(nullptr); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void Error(QWidget*, const QString& text) override { errors << text; }
  void Inform(QWidget*, const QString& text) override { notices << text; }
  bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
    questions << title + QStringLiteral(": ") + text;
    return answerYes;
  }
  QString PickFolder(QWidget*, const QString& caption, const QString& start) override {
    pickerCaptions << caption;
    pickerStarts << start;
    return folder;
  }
  QString PickOpenFile(QWidget*, const QString& caption, const QString& start,
                       const QString& filter, int = 0) override {
    pickerCaptions << caption;
    pickerStarts << start;
    filters << filter;
    return openFile;
  }
  QString PickSaveFile(QWidget*, const QString& caption, const QString& start,
                       const QString& filter, const QString&) override {
    pickerCaptions << caption;
    pickerStarts << start;
    filters << filter;
    return saveFile;
  }

  QStringList errors, notices, questions, pickerCaptions, pickerStarts, filters;
  bool answerYes = false;
  QString folder, openFile, saveFile;
};

}  // namespace veltor::testing
