// Long operations pump the Qt event loop where they call ProcessMessages: what was posted to the
// window runs then, and not before.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "app/common/qt_event_pump.h"
#include "base/abort.h"

class QtEventPumpTest : public QObject {
  Q_OBJECT

 private slots:
  void postedWorkRunsWhenTheOperationPumps() {
    veltor::app::QtEventPump pump;
    veltor::base::AbortSwitch ctrlC;
    veltor::base::AbortToken token;
    const veltor::base::AbortSwitch::Arm armed(ctrlC, token);
    // Ctrl+C, queued while the operation runs: it reaches the operation at its next pump.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ctrlC.RequestAbort(); }, Qt::QueuedConnection);
    QVERIFY(!token.Requested());
    int banks = 0;
    while (!token.Requested() && banks < 100) {
      ++banks;  // a bank of work
      pump.ProcessMessages();
    }
    QCOMPARE(banks, 1);
  }
};

QTEST_GUILESS_MAIN(QtEventPumpTest)
#include "qt_event_pump_test.moc"
