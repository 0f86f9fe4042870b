// The application-wide handler: an error no operation handled ends only the event it came from;
// it is counted and reported, and the program goes on with the next event.
#include <QTest>
#include <QTimer>
#include <cerrno>

#include "app/common/guarded_application.h"
#include "app/common/qt_event_pump.h"
#include "base/activity_log.h"
#include "base/clock.h"
#include "base/errors.h"

namespace {

// Keeps a copy of each line's text, since a string_view need not outlive the call.
struct Lines final : veltor::base::ActivitySink {
  void OnActivityLine(std::string_view text, std::string_view) override {
    texts.emplace_back(text);
  }
  std::vector<std::string> texts;
};

}  // namespace

// Borrows the application from main(), because the handler under test belongs to that object.
class GuardedApplicationTest : public QObject {
  Q_OBJECT

 public:
  explicit GuardedApplicationTest(veltor::app::GuardedApplication& app) : app_(app) {}

 private slots:
  void anUnhandledErrorIsReportedAndTheProgramGoesOn() {
    veltor::base::SystemClock clock;
    veltor::app::QtEventPump pump;
    Lines lines;
    veltor::base::ActivityLog log(clock, pump, &lines);
    veltor::base::RuntimeErrorReport report(log);
    app_.SetErrorReport(&report);
    bool later = false;
    // Nothing in the callback catches this, so it leaves through the event loop's delivery. The
    // timer at 5 ms comes due afterwards and can set its flag only if the loop survived.
    QTimer::singleShot(
        0, [] { throw veltor::base::FileError(ENOENT, "Cannot read /roms/a.gb: gone"); });
    QTimer::singleShot(5, [&] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(report.RuntimeErrorCount(), 1);
    QVERIFY(std::find(lines.texts.begin(), lines.texts.end(), "I/O Error") != lines.texts.end());
    // The report is a local, so the application must let go of its pointer before this function
    // returns.
    app_.SetErrorReport(nullptr);
  }

 private:
  veltor::app::GuardedApplication& app_;
};

// Written by hand because QTEST_MAIN would create a plain QApplication without the handler.
int main(int argc, char** argv) {
  veltor::app::GuardedApplication app(argc, argv);
  GuardedApplicationTest test(app);
  return QTest::qExec(&test, argc, argv);
}

#include "guarded_application_test.moc"
