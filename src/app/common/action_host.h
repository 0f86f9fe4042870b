#pragma once

#include <QString>

#include "shell/busy_rules.h"

class QWidget;

namespace veltor::app {

// What a feature's controller asks of the main window, and no more: the one busy rule, the bracket
// around an action the window never shuts down under, the control lock, the poll and idle work
// held off during a flash, the window's title, and the parent of the controller's boxes.
class ActionHost {
 public:
  virtual bool MayStart(shell::Action action) = 0;
  virtual void BeginAction() = 0;
  virtual void EndAction() = 0;
  virtual void LockMainControls() = 0;
  virtual void UnlockMainControls() = 0;
  virtual void HoldTimers(bool held) = 0;
  virtual void ShowTitle(const QString& title) = 0;
  virtual QWidget* DialogParent() = 0;

 protected:
  ~ActionHost() = default;
};

// An action on the stack, from its start to its end.
class ActionScope {
 public:
  explicit ActionScope(ActionHost& host) : host_(host) { host_.BeginAction(); }
  ~ActionScope() { host_.EndAction(); }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;

 private:
  ActionHost& host_;
};

}  // namespace veltor::app
