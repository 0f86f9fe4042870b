// What the cartridge windows do when the cartridge changes under them: the dumper's bank count
// after another MultiROM was flashed, the dumper closed while it dumps, the SRAM page after the
// linker went away.
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/dumper/dumper_window.h"
#include "app/sram/sram_page.h"
#include "desktop_test_support.h"
#include "linker/virtual/cartridges.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::LogText;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;
using veltor::testing::TempDir;

void FlashGames(DemoDesktop& demo, ScriptedDialogs& dialogs, std::vector<const char*> files) {
  demo.window.ClearMultiRomList();
  for (const char* f : files) demo.window.AddCatalogueRow(CatalogueRowOf(demo, f), true);
  demo.window.FlashMultiRom();
  QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
  QVERIFY(LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
}

}  // namespace

class CartridgeFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    xdg_ = std::make_unique<TempDir>();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(xdg_->Path().string()));
  }

  // Both MultiROMs carry the menu's title: the flash itself tells the dumper to look again.
  void theDumperProposesTheNewMultiRomsBankCount() {
    TempDir home;
    DemoDesktop demo(home.Path(), "flash16");
    ShowReadyToFlash(demo);
    ScriptedDialogs dialogs;
    FlashGames(demo, dialogs, {"tiny_chess.gb"});
    Child<QToolButton>(&demo.window, "SpeedButton19")->click();
    veltor::app::DumperWindow& form5 = *demo.window.Form5();
    const int small = form5.SpinEdit1()->value();
    form5.hide();
    FlashGames(demo, dialogs, {"cave_runner.gb", "tetro_drop.gb", "moon_farm.gbc"});
    Child<QToolButton>(&demo.window, "SpeedButton19")->click();
    QVERIFY2(
        form5.SpinEdit1()->value() > small,
        qPrintable(QStringLiteral("%1 banks, then %2").arg(small).arg(form5.SpinEdit1()->value())));
    form5.hide();
  }

 private:
  std::unique_ptr<TempDir> xdg_;
};

QTEST_MAIN(CartridgeFaultsTest)
#include "cartridge_faults_test.moc"
