// GroupBox1 following the virtual linker through Timer1's polls: the linker found, each flash
// cartridge's picture with its one log line, a cartridge pulled, the linker gone.
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/main_window/cart_panel.h"
#include "desktop_test_support.h"
#include "linker/virtual/cartridges.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::DemoDesktop;
using veltor::testing::LogText;

// Which of the six pictures are shown, as a word: "2" no linker, "3" linker, "4" 64 Mbit,
// "5" 16, "6" 4, "7" a plain cartridge.
QString Shown(QWidget* panel) {
  QString shown;
  for (int i = 2; i <= 7; ++i) {
    auto* picture = panel->findChild<QLabel*>(QStringLiteral("Image%1").arg(i));
    if (picture != nullptr && !picture->isHidden()) shown += QString::number(i);
  }
  return shown;
}

}  // namespace

class CartPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void thePanelFollowsTheLinkerAndItsCartridges() {
    DemoDesktop& demo = fixture_.Make("flash4");
    demo.window.show();
    QTRY_VERIFY(demo.session().state.flags.loadComplete);
    auto* panel = demo.window.CartridgePanel();
    QCOMPARE(panel->title(), QStringLiteral("Brisconix"));
    QCOMPARE(Shown(panel), QStringLiteral("2"));  // nothing polled yet

    demo.window.PollLinker();
    QCOMPARE(Shown(panel), QStringLiteral("36"));
    QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Virtual Paravox $0378/EPP"));
    QVERIFY2(LogText(demo).contains(QStringLiteral("Paravox detected at $0378. Using EPP-mode.")),
             qPrintable(LogText(demo)));
    QCOMPARE(LogText(demo).count(QStringLiteral("4 MBit catridge detected.")), 1);
    demo.window.PollLinker();
    QCOMPARE(LogText(demo).count(QStringLiteral("4 MBit catridge detected.")), 1);  // said once

    auto* device = demo.desktop.Stack().Virtual();
    QVERIFY(device != nullptr);
    device->Insert(nullptr);  // pulled out
    demo.window.PollLinker();
    QCOMPARE(Shown(panel), QStringLiteral("3"));
    device->Insert(std::make_unique<veltor::linker::virt::FlashCartridge>(64));
    demo.window.PollLinker();
    QCOMPARE(Shown(panel), QStringLiteral("34"));
    device->Insert(std::make_unique<veltor::linker::virt::FlashCartridge>(16));
    demo.window.PollLinker();
    QCOMPARE(Shown(panel), QStringLiteral("35"));
    QCOMPARE(int{demo.window.Session().settings.lastEepromType}, 16);

    // The linker itself goes away.
    device->faults.vanishAfter = device->counters.Total() + 1;
    demo.window.PollLinker();
    QCOMPARE(Shown(panel), QStringLiteral("2"));
    QVERIFY(LogText(demo).contains(QStringLiteral("Paravox disabled.")));

    // A double-click on a cartridge picture asks for the dumper.
    device->faults.vanishAfter = 0;
    demo.window.PollLinker();
    QSignalSpy dumper(&demo.window, &veltor::app::MainWindow::RomDumperRequested);
    QTest::mouseDClick(panel->findChild<QLabel*>(QStringLiteral("Image5")), Qt::LeftButton);
    QCOMPARE(dumper.count(), 1);
    demo.window.close();
  }

  void timer1PollsOnItsOwnOnceTheWindowIsShown() {
    {
      veltor::base::IniSettingsStore store(fixture_.Home() / "settings.ini", {});
      store.Write("", "ScanInterval", 100);
      store.Save();
    }
    DemoDesktop& demo = fixture_.Make("flash64");
    demo.window.show();
    QTRY_COMPARE(Shown(demo.window.CartridgePanel()), QStringLiteral("34"));
    demo.window.close();
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(CartPanelTest)
#include "cart_panel_test.moc"
