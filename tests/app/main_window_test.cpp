// Form1 over a started session: its pages carry their captions and names, the catalogue grid
// shows the scanned rows and the log page the activity lines.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/main_window/main_window.h"
#include "demo_session.h"
#include "support/temp_dir.h"

// Runs a demo session's folder display and deferred catalogue load against a real main window,
// then looks widgets up by object name and compares what they show with the session's own state.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The window is the log's sink only during the loading calls; form1 is destroyed before demo, so
  // the sink is reset to null first.
  void showsTheSessionsCatalogueFoldersAndLog() {
    veltor::testing::TempDir home;
    veltor::testing::DemoSession demo(home.Path());
    veltor::shell::AppSession& session = demo.session;
    veltor::app::MainWindow form1(session);
    demo.log.SetSink(&form1);
    form1.ShowSearchFolders();
    session.RunDeferredLoad();
    demo.log.SetSink(nullptr);

    QCOMPARE(form1.objectName(), QStringLiteral("Form1"));
    QTabWidget* upper = form1.PageControl1();
    const QStringList captions = {QStringLiteral("ROM"), QStringLiteral("SRAM"),
                                  QString::fromUtf8("履歴"), QString::fromUtf8("ロムフォルダ")};
    // A wrong count ends the test here, before widget(i) could return null in the loop.
    QCOMPARE(upper->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
      QCOMPARE(upper->tabText(i), captions[i]);
      // Object names count from 1: tab 0 is TabSheet1, tab 3 is TabSheet4.
      QCOMPARE(upper->widget(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
    }
    QCOMPARE(form1.PageControl2()->tabText(0), QString::fromUtf8("マルチロム"));

    auto* grid = form1.findChild<QTableView*>(QStringLiteral("SortGrid1"));
    QVERIFY(grid != nullptr);
    const int rows = session.state.catalogue.Count();
    // Without this, an empty catalogue would match an empty grid, and Entry(0) needs a row.
    QVERIFY(rows > 0);
    QCOMPARE(grid->model()->rowCount(), rows);
    QCOMPARE(grid->model()->index(0, 0).data().toString(),
             QString::fromStdString(std::string(
                 session.state.catalogue.Entry(0).Cell(veltor::catalogue::Column::kTitle))));

    auto* folders = form1.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    QCOMPARE(folders->count(), 1);
    QCOMPARE(folders->item(0)->text(), QString::fromStdString((home / "roms").string()));

    auto* memo = form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo3"));
    QVERIFY(memo->isReadOnly());
    // On failure the whole log text is printed.
    QVERIFY2(memo->toPlainText().contains(QStringLiteral("ROMs found.")),
             qPrintable(memo->toPlainText()));
  }
};

// QTEST_MAIN supplies the QApplication that widgets need.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
