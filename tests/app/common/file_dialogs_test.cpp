// Every file picker of the windows, as the user meets it: the real Qt file dialog opens, and
// its name filters are the patterns of the picker's filter, one Qt filter per pair of the
// Windows-style text (the pattern part, not the display name, gives the patterns).
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/catalogue/catalogue_grid.h"
#include "app/common/dialogs.h"
#include "app/dumper/dumper_window.h"
#include "app/main_window/log_page.h"
#include "app/options/options_dialog.h"
#include "app/sram/sram_page.h"
#include "desktop_test_support.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::MenuItem;

// What the first file dialog that opens shows; it is cancelled at once.
struct SeenDialog {
  bool opened = false;
  QStringList nameFilters;
  QString selectedFilter;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QStringList others;
};

// Runs `action` with a watcher that reads and cancels the file dialog it opens.
SeenDialog Watch(const std::function<void()>& action) {
  SeenDialog seen;
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
      // Anything else that waits for an answer (an error box) is noted and closed.
      if (auto* other = qobject_cast<QDialog*>(modal)) {
        seen.others << other->windowTitle();
        other->reject();
      }
      return;
    }
    seen.opened = true;
    seen.nameFilters = dialog->nameFilters();
    seen.selectedFilter = dialog->selectedNameFilter();
    seen.mode = dialog->acceptMode();
    dialog->reject();
  });
  watcher.start();
  action();
  watcher.stop();
  return seen;
}

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void everyPickerShowsThePatternsOfItsFilter() {
    struct Case {
      const char* picker;
      const char* cart;  // the virtual cartridge the picker needs
      std::function<void(DemoDesktop&)> open;
      QStringList filters;
      int selected;  // the filter the dialog starts on
      QFileDialog::AcceptMode mode;
    };
    const QString all = QStringLiteral("All files (*)");
    const std::string cave = "rom:";  // completed with the demo's cave_runner.gb below
    const std::vector<Case> cases = {
        {"list load (OpenDialog2)",
         "flash16",
         [](DemoDesktop& d) { Child<QToolButton>(&d.window, "SpeedButton4")->click(); },
         {QStringLiteral("VELTOR MultiROM-List (*.vxl)"),
          QStringLiteral("Quillon MultiROM-List (*.qnf)"), all},
         0,
         QFileDialog::AcceptOpen},
        {"list save (SaveDialog2)",
         "flash16",
         [](DemoDesktop& d) {
           d.window.MultiRom().AddCatalogueRow(CatalogueRowOf(d, "cave_runner.gb"), true);
           Child<QToolButton>(&d.window, "SpeedButton9")->click();
         },
         {QStringLiteral("VELTOR MultiROM (*.vxl)"), all},
         0,
         QFileDialog::AcceptSave},
        {"MultiROM image (SaveDialog4)",
         "flash16",
         [](DemoDesktop& d) {
           d.window.MultiRom().AddCatalogueRow(CatalogueRowOf(d, "cave_runner.gb"), true);
           Child<QToolButton>(&d.window, "SpeedButton12")->click();
         },
         {QStringLiteral("Gameboy ROMs (*.gbc *.gb)"), QStringLiteral("Color Gameboy ROMs (*.gbc)"),
          QStringLiteral("Non-Color Gameboy ROMs (*.gb)"), all},
         0,
         QFileDialog::AcceptSave},
        {"IPS file (OpenDialog3)",
         "flash16",
         [](DemoDesktop& d) {
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "tetro_drop.gb"));
           MenuItem(d.window.CatalogueView()->PopupMenu(), "ApplyIPSPatch1")->trigger();
         },
         {QStringLiteral("IPS-files (*.ips)"), QStringLiteral("BPS- and UPS-files (*.bps *.ups)"),
          all},
         0,
         QFileDialog::AcceptOpen},
        {"SRAM save (SaveDialog1)",
         "cave",
         [](DemoDesktop& d) {
           d.window.UpperTabs()->setCurrentIndex(1);
           d.window.PollLinker();
           d.window.SramTab()->SelectRow(1);
           Child<QToolButton>(&d.window, "SpeedButton11")->click();
         },
         {QStringLiteral("Gameboy SRAM-files (*.sav)"),
          QStringLiteral("Musicbox Songs (*.1x *.2x *.4x)"), all},
         0,
         QFileDialog::AcceptSave},
        {"SRAM load (OpenDialog1)",
         "cave",
         [](DemoDesktop& d) {
           d.window.UpperTabs()->setCurrentIndex(1);
           d.window.PollLinker();
           d.window.SramTab()->SelectRow(1);
           Child<QToolButton>(&d.window, "SpeedButton10")->click();
         },
         {QStringLiteral("Gameboy SRAM-files (*.sav)"),
          QStringLiteral("Musicbox Songs (*.1x *.2x *.4x)"), all},
         0,
         QFileDialog::AcceptOpen},
        {"dump file (Form5)",
         "cave",
         [](DemoDesktop& d) {
           Child<QToolButton>(&d.window, "SpeedButton19")->click();
           d.window.DumperBox()->DumpButton()->click();
         },
         {QStringLiteral("All Gameboy ROMs (*.gb* *.gbc)"), QStringLiteral("Gameboy ROMs (*.gb)"),
          QStringLiteral("Gameboy Color ROMs (*.gbc)"), all},
         0,
         QFileDialog::AcceptSave},
        // No emulator here ends in ".exe": the picker starts on every file.
        {"emulator (Form4)",
         "flash16",
         [](DemoDesktop& d) {
           d.window.OpenOptions();
           Child<QToolButton>(d.window.Options(), "SpeedButton1")->click();
         },
         {QStringLiteral("Executables (*.exe)"), all},
         1,
         QFileDialog::AcceptOpen},
        {"log save (SaveDialog3)",
         "flash16",
         [](DemoDesktop& d) { MenuItem(d.window.LogView()->Menu(), "SaveLog1")->trigger(); },
         {QStringLiteral("LOG-Files (*.log)"), QStringLiteral("Text-files (*.txt)"), all},
         0,
         QFileDialog::AcceptSave},
    };
    for (const Case& c : cases) {
      fixture_.Fresh();
      veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
      const std::string cart = std::string(c.cart) == "cave"
                                   ? cave + (fixture_.Home() / "roms" / "cave_runner.gb").string()
                                   : std::string(c.cart);
      DemoDesktop& demo = fixture_.ReadyToFlash(cart);
      const SeenDialog seen = Watch([&] { c.open(demo); });
      QVERIFY2(seen.opened, qPrintable(QLatin1String(c.picker) + QStringLiteral(" showed ") +
                                       seen.others.join(QStringLiteral(", "))));
      QVERIFY2(seen.nameFilters == c.filters,
               qPrintable(QStringLiteral("%1: %2").arg(
                   QLatin1String(c.picker), seen.nameFilters.join(QStringLiteral(";;")))));
      QVERIFY2(seen.selectedFilter == c.filters[c.selected], c.picker);
      QVERIFY2(seen.mode == c.mode, c.picker);
      if (demo.window.Options()->isVisible()) demo.window.Options()->Ok();
      if (demo.window.DumperBox()->isVisible()) demo.window.DumperBox()->hide();
    }
  }

  // The filters as Qt takes them: the display name keeps its words, the patterns come from the
  // pattern part ("; " between them, "*.*" every file).
  void theQtFiltersComeFromThePatternParts() {
    QCOMPARE(veltor::app::QtNameFilters(QStringLiteral("Gameboy ROMs|*.gbc; *.gb|All files|*.*")),
             QStringList(
                 {QStringLiteral("Gameboy ROMs (*.gbc *.gb)"), QStringLiteral("All files (*)")}));
    QCOMPARE(veltor::app::QtNameFilters(
                 QStringLiteral("Musicbox Songs (*.1x; *.2x; *.4x)|*.1x;*.2x;*.4x")),
             QStringList({QStringLiteral("Musicbox Songs (*.1x *.2x *.4x)")}));
    QCOMPARE(veltor::app::QtNameFilters(QStringLiteral("Executables (*.EXE)|*.exe")),
             QStringList({QStringLiteral("Executables (*.exe)")}));
    // A name without its pattern part is left out rather than matching its own words.
    QCOMPARE(veltor::app::QtNameFilters(QStringLiteral("IPS-files (*.ips)|*.ips|Odd")),
             QStringList({QStringLiteral("IPS-files (*.ips)")}));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
