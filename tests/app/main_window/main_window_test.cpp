// Form1 from start to exit over a temporary program folder: the settings applied to the widgets,
// the deferred load with its progress window, the splitter rule and the proportional resizing,
// Ctrl+C, the idle stripping, and what the exit writes (or, for a second instance, does not).
#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <fstream>
#include <sstream>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/folders_page.h"
#include "app/common/led_label.h"
#include "app/main_window/log_page.h"
#include "app/multirom/multirom_grid.h"
#include "app/progress/progress_window.h"
#include "base/text_file.h"
#include "desktop_test_support.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::DemoDesktop;
using veltor::testing::ShowAndLoad;
using veltor::testing::Slurp;

std::optional<std::int32_t> StoredNumber(const std::filesystem::path& home, const char* name,
                                         std::string_view subkey = "") {
  veltor::base::IniSettingsStore store(home / "settings.ini", {});
  auto v = store.Read(subkey, name);
  if (!v || !std::holds_alternative<std::int32_t>(*v)) return std::nullopt;
  return std::get<std::int32_t>(*v);
}

void StoreNumbers(const std::filesystem::path& home,
                  std::initializer_list<std::pair<const char*, std::int32_t>> values) {
  veltor::base::IniSettingsStore store(home / "settings.ini", {});
  for (const auto& [name, value] : values) store.Write("", name, value);
  store.Save();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  // The list's counter: three digits with leading zeros, and a digit more for each the count
  // needs beyond them (1005 games read as 1005, never as 005).
  void theCounterShowsEveryDigitOfTheCount() {
    veltor::app::LedLabel led;
    const int threeWide = led.sizeHint().width();
    const struct {
      int value;
      const char* shown;
    } cases[] = {{0, "000"}, {7, "007"}, {999, "999"}, {1005, "1005"}, {12345, "12345"}};
    for (const auto& c : cases) {
      led.SetValue(c.value);
      QCOMPARE(led.Shown(), QString::fromLatin1(c.shown));
      QCOMPARE(led.sizeHint().width() > threeWide, c.value > 999);
    }
    led.SetValue(7);
    QCOMPARE(led.sizeHint().width(), threeWide);
  }

  void startUpAppliesTheSettingsAndLoadsAfterTheWindowIsShown() {
    StoreNumbers(fixture_.Home(), {{"width", 700},
                                   {"height", 500},
                                   {"top", 20},
                                   {"left", 30},
                                   {"SplitHeight", 200},
                                   {"ScanInterval", 2000},
                                   {"HorzBars", 0}});
    DemoDesktop& demo = fixture_.Make();
    QVERIFY(demo.created);
    auto& form1 = demo.window;
    QCOMPARE(form1.size(), QSize(700, 500));
    QCOMPARE(form1.PollTimer().interval(), 2000);
    QVERIFY(form1.PollTimer().isActive());
    QCOMPARE(form1.CatalogueView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form1.Folders()->findChild<QListWidget*>(QStringLiteral("ListBox1"))->count(), 1);
    // Nothing is loaded before the window is on screen.
    QCOMPARE(demo.session().state.catalogue.Count(), 0);
    QVERIFY(!form1.DeferredLoadTimer().isActive());

    ShowAndLoad(demo);
    QCOMPARE(form1.UpperTabs()->height(), 200);
    QCOMPARE(demo.session().state.catalogue.Count(), 12);  // the broken logo is no ROM
    QCOMPARE(form1.CatalogueView()->model()->rowCount(), 12);
    // The progress window stood over the scan and drew its bar to the end.
    QCOMPARE(form1.ProgressWindowShows(), 1);
    QVERIFY(!form1.ProgressBox()->isVisible());
    QCOMPARE(form1.ProgressBox()->RevealColumn(), 590);
    QVERIFY(!demo.session().state.flags.progressWindowShown);
    const QString log = form1.findChild<veltor::app::LogPage*>(QStringLiteral("Memo3"))->Text();
    QVERIFY2(log.contains(QStringLiteral("Scanning complete ... 12 ROMs found.")), qPrintable(log));
    QVERIFY2(log.contains(QString::fromUtf8("\u2022 ")), qPrintable(log));  // the bullet
    // After the scan's own lines, ours: the files it went through, how long, how fast.
    QVERIFY2(QRegularExpression(QStringLiteral("\\d+ files in \\S+ s")).match(log).hasMatch(),
             qPrintable(log));
    QVERIFY(form1.findChild<QWidget*>(QStringLiteral("SpeedButton1"))->isEnabled());
    form1.close();
  }

  void noProgressWindowWithoutSearchFolders() {
    {
      veltor::base::IniSettingsStore store(fixture_.Home() / "settings.ini", {});
      store.Write(veltor::base::kSearchDirsKey, "NrSearchDirs", 0);
      store.Save();
    }
    DemoDesktop& demo = fixture_.Shown();
    QCOMPARE(demo.window.ProgressWindowShows(), 0);
    demo.window.close();
  }

  void exitWritesSettingsCacheAndPatchesButASecondInstanceNothing() {
    {
      DemoDesktop& demo = fixture_.Shown();
      demo.window.resize(720, 480);
      demo.window.move(40, 50);
      demo.session().patches.NewPatch("0x1234ab", "GG");
      QTest::qWait(20);
      demo.window.close();
    }
    QCOMPARE(StoredNumber(fixture_.Home(), "width"), 720);
    QCOMPARE(StoredNumber(fixture_.Home(), "height"), 480);
    QCOMPARE(StoredNumber(fixture_.Home(), "maximized"), 0);
    QCOMPARE(StoredNumber(fixture_.Home(), "NrSearchDirs", veltor::base::kSearchDirsKey), 1);
    QVERIFY(
        StoredNumber(fixture_.Home(), "SortGrid1_0", veltor::base::kColumnWidthsKey).value_or(0) >
        0);
    QVERIFY(std::filesystem::exists(fixture_.Home() / "cache.dat"));
    QVERIFY(std::filesystem::exists(fixture_.Home() / "patch.dat"));

    // A second instance: minimised, nothing of it saved.
    const std::string settings = Slurp(fixture_.Home() / "settings.ini");
    const std::string cache = Slurp(fixture_.Home() / "cache.dat");
    std::filesystem::remove(fixture_.Home() / "patch.dat");
    {
      DemoDesktop& second = fixture_.Make("flash16", {}, true);
      QVERIFY(!second.created);
      QVERIFY(second.window.isMinimized());
      second.window.close();
    }
    QCOMPARE(Slurp(fixture_.Home() / "settings.ini"), settings);
    QCOMPARE(Slurp(fixture_.Home() / "cache.dat"), cache);
    QVERIFY(!std::filesystem::exists(fixture_.Home() / "patch.dat"));
  }

  void theSplitterRuleAndTheProportionalResize() {
    StoreNumbers(fixture_.Home(), {{"width", 800}, {"height", 550}, {"SplitHeight", 250}});
    DemoDesktop& demo = fixture_.Make();
    auto& form1 = demo.window;
    ShowAndLoad(demo);
    auto* lowerTabs = form1.findChild<QWidget*>(QStringLiteral("PageControl2"));
    auto* bar = form1.findChild<QWidget*>(QStringLiteral("DropTarget1"));
    QVERIFY(lowerTabs->isVisible());
    QVERIFY(!bar->isVisible());

    // Less than 47 pixels left below the upper tab set: the compact bar stands in.
    form1.SetUpperTabsHeight(form1.Splitter()->height() - 46);
    form1.ApplySplitterRule();
    QVERIFY(!lowerTabs->isVisible());
    QVERIFY(bar->isVisible());
    form1.SetUpperTabsHeight(200);
    form1.ApplySplitterRule();
    QVERIFY(lowerTabs->isVisible());
    QVERIFY(!bar->isVisible());

    // A taller window keeps the upper tab set's share of the height; wider grids widen their
    // columns by the same factor.
    // A scroll bar is shown or hidden by a queued call after the rows' layout: the grid has
    // settled only after the events have run, before and after the resize alike.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Columns that leave a tenth of the grid free: the refit that keeps columns filling the
    // grid when its scroll bar comes or goes (tested with the catalogue grid) stays out of this.
    {
      auto* grid = form1.CatalogueView();
      std::array<int, 9> widths = form1.CatalogueWidths();
      int sum = 0;
      for (int w : widths) sum += w;
      widths[1] -= sum - grid->viewport()->width() * 9 / 10;
      grid->SetColumnWidths(widths);
      form1.ListGrid()->SetColumnWidths(widths);
    }
    const int upperBefore = form1.UpperTabs()->height();
    const int clientBefore = form1.height();
    const auto widthsBefore = form1.CatalogueWidths();
    const int gridBefore = form1.CatalogueView()->width();
    const bool barBefore = form1.CatalogueView()->verticalScrollBar()->isVisible();
    form1.resize(1000, 750);
    QTRY_COMPARE(form1.size(), QSize(1000, 750));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double share = double(upperBefore) / (clientBefore + 9);
    QVERIFY2(std::abs(form1.UpperTabs()->height() - share * (750 + 9)) <= 2,
             qPrintable(QString::number(form1.UpperTabs()->height())));
    double factor = double(form1.CatalogueView()->width()) / gridBefore;
    // The taller grid may need its scroll bar no more: the columns that filled the viewport
    // then fill the room the bar leaves too.
    QScrollBar* rowsBar = form1.CatalogueView()->verticalScrollBar();
    if (barBefore && !rowsBar->isVisible()) {
      const int viewport = form1.CatalogueView()->viewport()->width();
      factor *= double(viewport) / (viewport - rowsBar->sizeHint().width());
    }
    const auto widthsAfter = form1.CatalogueWidths();
    for (std::size_t g = 0; g < widthsAfter.size(); ++g) {
      QVERIFY2(std::abs(widthsAfter[g] - widthsBefore[g] * factor) <= 1.0,
               qPrintable(
                   QString("column %1: %2 -> %3").arg(g).arg(widthsBefore[g]).arg(widthsAfter[g])));
    }

    // Shrunk to its minimum with the splitter low, the window keeps 54 usable pixels below the
    // upper tab set.
    form1.SetUpperTabsHeight(form1.Splitter()->height());
    form1.resize(640, 430);
    QTRY_COMPARE(form1.size(), QSize(640, 430));
    QVERIFY2(form1.height() + 9 - form1.UpperTabs()->height() >= 54,
             qPrintable(QString::number(form1.UpperTabs()->height())));
    QCOMPARE(form1.minimumSize(), QSize(640, 430));
    form1.close();
  }

  void ctrlCReachesTheRunningOperationOnly() {
    DemoDesktop& demo = fixture_.Shown();
    veltor::base::AbortToken token;
    {
      veltor::base::AbortSwitch::Arm armed(demo.session().state.flags.ctrlC, token);
      QTest::keyClick(demo.window.CatalogueView(), Qt::Key_C,
                      Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY(!token.Requested());
      QTest::keyClick(demo.window.CatalogueView(), Qt::Key_C, Qt::ControlModifier);
      QVERIFY(token.Requested());
    }
    demo.window.close();
  }

  void idleStrippingFillsTheMBitCells() {
    DemoDesktop& demo = fixture_.Make();
    auto& catalogue = demo.session().state.catalogue;
    ShowAndLoad(demo);
    // HOLLOW TOWER is a 32 Mbit image with 150 KiB of program: stripped it takes 1.25 Mbit.
    const int tower = catalogue.FindFile((fixture_.Home() / "roms" / "hollow_tower.gb").string());
    QVERIFY(tower >= 0);
    auto* model = demo.window.CatalogueView()->model();
    const auto mbit = static_cast<int>(veltor::catalogue::Column::kMBit);
    QTRY_VERIFY(demo.window.IdleWorkRunning() == false);
    for (int row = 1; row <= catalogue.Count(); ++row) QVERIFY(catalogue.IsStripped(row));
    QCOMPARE(model->index(tower, mbit).data().toString(), QStringLiteral("1.25"));
    demo.window.close();
  }

  void theIniButtonReadsTheTitleDatabaseAgain() {
    DemoDesktop& demo = fixture_.Shown();
    auto& catalogue = demo.session().state.catalogue;
    const int garden = catalogue.FindFile((fixture_.Home() / "roms" / "pixel_garden.gb").string());
    const std::string crc(catalogue.Entry(garden).Cell(veltor::catalogue::Column::kCrc));
    const std::string cc(catalogue.Entry(garden).Cell(veltor::catalogue::Column::kCc));
    veltor::base::WriteTextLines(fixture_.Home() / "USER.INI",
                                 {"My Garden", "CRC: 0x" + crc + "/0x" + cc, "-"});
    auto* ini = demo.window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"));
    QCOMPARE(ini->toolTip(), QString::fromUtf8("INIファイルを再読込"));
    QTest::mouseClick(ini, Qt::LeftButton);
    QCOMPARE(demo.window.CatalogueView()->model()->index(garden, 0).data().toString(),
             QStringLiteral("My Garden"));
    demo.window.close();
  }

  void everyControlAUserPressesHasANameForScreenReaders() {
    DemoDesktop& demo = fixture_.Shown();
    QStringList nameless;
    for (QAbstractButton* b : demo.window.findChildren<QAbstractButton*>()) {
      if (b->text().isEmpty() && b->toolTip().isEmpty() && b->accessibleName().isEmpty()) {
        nameless << QString::fromLatin1(b->metaObject()->className()) + QLatin1Char('/') +
                        QString::fromLatin1(b->parent()->metaObject()->className());
      }
    }
    for (QAction* a : demo.window.findChildren<QAction*>()) {
      auto* menu = qobject_cast<QMenu*>(a->parent());
      if (menu != nullptr && menu->menuAction() == a) continue;  // the menu's own handle
      if (a->text().isEmpty() && !a->isSeparator())
        nameless << QStringLiteral("action/") +
                        QString::fromLatin1(a->parent()->metaObject()->className()) +
                        QLatin1Char('/') + a->parent()->objectName();
    }
    for (const char* picture : {"Image2", "Image3", "Image4", "Image5", "Image6", "Image7"}) {
      if (demo.window.findChild<QWidget*>(QString::fromLatin1(picture))
              ->accessibleName()
              .isEmpty()) {
        nameless << QString::fromLatin1(picture);
      }
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
    demo.window.close();
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
