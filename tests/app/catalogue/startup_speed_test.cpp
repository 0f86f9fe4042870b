// The window's start as a user waits for it: the catalogue is loaded as soon as the window is
// shown, the progress window over the scan draws its bar with the pump, not per file, and the
// windows a user opens later are built when first opened, not at start.
#include <QHeaderView>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/catalogue/catalogue_grid.h"
#include "app/coled/colour_editor_window.h"
#include "app/dumper/dumper_controller.h"
#include "app/dumper/dumper_window.h"
#include "app/multirom/multirom_controller.h"
#include "app/multirom/multirom_grid.h"
#include "app/multirom/share_warning.h"
#include "app/options/options_dialog.h"
#include "app/progress/progress_window.h"
#include "app/sram/backups_dialog.h"
#include "app/sram/sram_controller.h"
#include "desktop_test_support.h"
#include "shell/window_rules.h"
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

  // The rows arrive with the load's end: the scroll bar they need, and the columns narrowed
  // beside it, are there before the event loop turns, so the repaint that shows the rows is the
  // grid as it stays (not drawn again a turn later with the bar and the new widths).
  void theGridIsLaidOutForItsRowsWhenTheLoadEnds() {
    veltor::testing::DemoDesktop& demo = fixture_.Make();
    QVERIFY(demo.created);
    demo.window.resize(veltor::shell::kMinimumWindowWidth, veltor::shell::kMinimumWindowHeight);
    demo.window.show();
    // The upper pane made low enough that the twelve demo games need the scroll bar.
    auto* splitter = demo.window.findChild<QSplitter*>(QStringLiteral("Splitter1"));
    QVERIFY(splitter != nullptr);
    splitter->setSizes({150, 1000});
    auto* grid = demo.window.CatalogueView();
    QVERIFY(grid->viewport()->height() < 12 * 18);
    const int viewportBefore = grid->viewport()->width();
    // Columns that fill the grid exactly, as they follow the window's width.
    std::array<int, 9> widths = demo.window.CatalogueWidths();
    int others = 0;
    for (std::size_t g = 0; g < widths.size(); ++g) others += g == 1 ? 0 : widths[g];
    widths[1] = viewportBefore - others;
    grid->SetColumnWidths(widths);
    QCOMPARE(grid->horizontalHeader()->length(), viewportBefore);
    QVERIFY(!grid->verticalScrollBar()->isVisible());
    demo.window.RunDeferredLoad();  // no turn of the event loop after it
    QCOMPARE(demo.session().state.catalogue.Count(), 12);
    QVERIFY(grid->verticalScrollBar()->isVisible());
    QVERIFY(grid->verticalScrollBar()->maximum() > 0);
    QVERIFY(grid->viewport()->width() < viewportBefore);
    QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2")
                            .arg(grid->horizontalHeader()->length())
                            .arg(grid->viewport()->width())));
    demo.window.close();
  }

  // The options dialog, the dumper, the colour editor, the backups dialog and the share
  // warning: none is there after the start and its load; the action that shows each one makes
  // it, under its object name, among the window's own, and the next time shows the same one.
  void theSecondaryWindowsAreBuiltWhenFirstShown() {
    veltor::testing::TempDir home;
    veltor::testing::DemoDesktop demo(home.Path());
    veltor::testing::ShowReadyToFlash(demo);
    veltor::app::MainWindow& w = demo.window;
    const char* const names[] = {"Form2", "Form4", "Form5", "Form6", "BackupsDialog"};
    for (const char* name : names) {
      QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)) == nullptr, name);
    }
    QWidget* seen = nullptr;
    const auto shownOnce = [&](const char* name) {
      const QList<QWidget*> found = w.findChildren<QWidget*>(QString::fromLatin1(name));
      seen = found.size() == 1 && found.front()->isVisible() ? found.front() : nullptr;
      return seen != nullptr;
    };

    w.OpenOptions();
    QVERIFY(shownOnce("Form4"));
    QCOMPARE(seen, w.Options());
    w.Options()->Ok();
    w.OpenOptions();
    QVERIFY(shownOnce("Form4"));
    w.Options()->Ok();

    emit w.RomDumperRequested();
    QVERIFY(shownOnce("Form5"));
    QCOMPARE(seen, w.DumperBox());
    w.DumperBox()->hide();
    w.PollLinker();  // the poll asks about the dumper now that it is there

    w.CatalogueView()->setCurrentIndex(w.CatalogueView()->model()->index(0, 0));
    emit w.CatalogueView()->EditRequested();
    QVERIFY(shownOnce("Form6"));
    QCOMPARE(seen, w.ColourEditorBox());
    w.ColourEditorBox()->hide();

    w.Sram().ShowBackups();
    QVERIFY(shownOnce("BackupsDialog"));
    QCOMPARE(seen, w.Backups());
    w.Backups()->hide();

    // A game with a save shared: the warning.
    const int cave = veltor::testing::CatalogueRowOf(demo, "cave_runner.gb");
    w.MultiRom().AddCatalogueRow(cave, true);
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("Form2")) == nullptr);
    w.MultiRom().CatalogueRowDoubleClicked(
        cave, static_cast<int>(veltor::catalogue::Column::kShare), true);
    QVERIFY(shownOnce("Form2"));
    QCOMPARE(seen, w.ShareWarningBox());
    w.ShareWarningBox()->hide();
    w.close();
  }

  // The tab sets keep their tabs at least 84 pixels wide without a style sheet over their pages
  // (every widget under one is polished and painted through Qt's style sheet style); the pages
  // keep the application's font, the tabs the window's.
  void theTabsAreWideWithoutAStyleSheetOverThePages() {
    veltor::testing::TempDir home;
    veltor::testing::DemoDesktop demo(home.Path());
    veltor::testing::ShowAndLoad(demo);
    veltor::app::MainWindow& w = demo.window;
    for (QTabWidget* tabs : {w.UpperTabs(), w.LowerTabs()}) {
      QVERIFY(tabs->styleSheet().isEmpty());
      QCOMPARE(tabs->tabBar()->font().pixelSize(), 16);
      for (int i = 0; i < tabs->count(); ++i) {
        QVERIFY2(tabs->tabBar()->tabRect(i).width() >= 84, qPrintable(tabs->tabText(i)));
      }
    }
    for (QWidget* grid : std::initializer_list<QWidget*>{w.CatalogueView(), w.ListGrid()}) {
      QVERIFY(!grid->testAttribute(Qt::WA_StyleSheet));
      QCOMPARE(grid->font(), QApplication::font());
    }
    // No style sheet anywhere in the window or on the progress bar: one costs its parse and its
    // own drawing of every widget under it.
    for (QWidget* top : std::initializer_list<QWidget*>{&w, w.ProgressBox()}) {
      for (const QWidget* child : top->findChildren<QWidget*>()) {
        if (child->window() != top) continue;
        QVERIFY2(!child->testAttribute(Qt::WA_StyleSheet), qPrintable(child->objectName()));
      }
    }
    w.close();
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

  void theBarRepaintsOnlyWhatMovedAndAStalledStepIsStillDrawn() {
    struct Paints : QObject {
      QList<QRect> rects;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(e)->rect();
        return false;
      }
    } paints;
    veltor::app::ProgressWindow progress;
    progress.installEventFilter(&paints);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QTRY_VERIFY(!paints.rects.isEmpty());  // the whole window, once
    for (const int done : {100, 200}) {
      paints.rects.clear();
      const int before = progress.RevealColumn();
      // Soon after a paint: this step is drawn a little later, with no more steps coming.
      progress.OnProgress(done, 1000, "");
      const int after = progress.RevealColumn();
      QVERIFY(after > before);
      QTRY_VERIFY(!paints.rects.isEmpty());
      // Only the columns newly revealed, not the whole bar.
      const QRect r = paints.rects.first();
      QVERIFY2(r.left() == before && r.right() >= after - 1 && r.right() < progress.width() - 1,
               qPrintable(QStringLiteral("%1..%2 for %3..%4")
                              .arg(r.left())
                              .arg(r.right())
                              .arg(before)
                              .arg(after)));
    }
    // The end is drawn at the next turn of the event loop, however soon after.
    paints.rects.clear();
    progress.OnProgress(1000, 1000, "");
    QCOMPARE(progress.RevealColumn(), 590);
    QCoreApplication::processEvents();
    QVERIFY(!paints.rects.isEmpty());
    QVERIFY(paints.rects.last().right() >= 589);
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(StartupSpeedTest)
#include "startup_speed_test.moc"
