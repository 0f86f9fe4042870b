#pragma once

#include <QApplication>

#include "base/runtime_error_report.h"

namespace veltor::app {

// The application-wide handler: an error that no operation handled ends the event it came
// from, is reported (counted, shown at debug level 2, written to the debug file) and the
// program goes on with the next event.
class GuardedApplication final : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  void SetErrorReport(base::RuntimeErrorReport* report) { report_ = report; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  base::RuntimeErrorReport* report_ = nullptr;
};

// The error box of debug level 2: a blocking message box.
class MessageErrorBox final : public base::ErrorBox {
 public:
  void ShowError(std::string_view text) override;
};

}  // namespace veltor::app
