// The window's start as a user waits for it: the catalogue is loaded as soon as the window is
// shown, and the progress window over the scan draws its bar with the pump, not per file.
#include <QTest>

#include "app/progress/progress_window.h"
#include "desktop_test_support.h"
#include "support/temp_dir.h"

class StartupSpeedTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theLoadStartsOnTheNextTurnOfTheEventLoop() {
    veltor::testing::DemoDesktop& demo = fixture_.Make();
    QVERIFY(demo.created);
    demo.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&demo.window));
    // No fixed wait before the load: what the event loop has queued once is enough.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(demo.session().state.flags.loadComplete);
    QCOMPARE(demo.session().state.catalogue.Count(), 12);
    demo.window.close();
  }

  void theProgressBarIsDrawnWhenTheEventLoopRunsNotAtEveryStep() {
    veltor::app::ProgressWindow progress;
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    int paints = 0;
    struct Counter : QObject {
      int* n;
      explicit Counter(int* count) : n(count) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++*n;
        return false;
      }
    } counter(&paints);
    progress.installEventFilter(&counter);
    // A scan of 10,000 files reports each one; the bar moves by hundreds of columns.
    for (int done = 1; done <= 10000; ++done) progress.OnProgress(done, 10000, "");
    QCOMPARE(paints, 0);
    QTRY_VERIFY(paints >= 1);
    QVERIFY(paints <= 2);
    QCOMPARE(progress.RevealColumn(), 590);
    // A screen reader is told what was drawn.
    QCOMPARE(progress.accessibleDescription(), QStringLiteral("10000 / 10000"));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(StartupSpeedTest)
#include "startup_speed_test.moc"
