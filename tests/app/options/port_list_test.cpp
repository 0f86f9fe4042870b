// The options' ports box driven through its controls: the ports the system has, one picked into
// the user choice with a click, the user's address marked when it is not there, and the virtual
// Paravox's own switch, which the next start follows.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/options/options_dialog.h"
#include "app/options/port_list.h"
#include "desktop_test_support.h"
#include "support/temp_dir.h"

namespace {

using veltor::linker::backends::ParallelPort;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::TempDir;

std::vector<ParallelPort> BoardAndCard() {
  ParallelPort board;
  board.device = "/dev/parport0";
  board.base = 0x378;
  board.modes = {"PCSPP", "TRISTATE"};
  ParallelPort card;
  card.number = 2;
  card.device = "/dev/parport2";
  card.base = 0xD010;
  card.modes = {"PCSPP", "TRISTATE", "EPP"};
  return {board, card};
}

}  // namespace

class PortListTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void aCardIsPickedIntoTheUserChoiceWithOneClick() {
    DemoDesktop& demo = fixture_.Shown();
    demo.window.OpenOptions();
    QWidget* form4 = demo.window.Options();
    QVERIFY(form4->isVisible());
    auto* box = form4->findChild<veltor::app::PortListBox*>();
    QVERIFY(box != nullptr);
    QVERIFY(!box->title().isEmpty());
    auto* list = Child<QListWidget>(form4, "ListBoxPorts");
    QVERIFY(!list->accessibleName().isEmpty());
    QVERIFY(!list->toolTip().isEmpty());
    box->ShowPorts(BoardAndCard(), 0x3BC);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("/dev/parport0  $0378  PCSPP,TRISTATE"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("/dev/parport2  $D010  PCSPP,TRISTATE,EPP"));
    // The stored user address ($3bc) is no port of this machine: it stays, and says so.
    auto* missing = Child<QLabel>(form4, "LabelUserPortMissing");
    QVERIFY(!missing->isHidden());
    QVERIFY2(missing->text().endsWith(QStringLiteral("$03BC")), qPrintable(missing->text()));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(Child<QLineEdit>(form4, "Edit1")->text(), QStringLiteral("$d010"));
    QVERIFY(Child<QRadioButton>(form4, "RadioButton4")->isChecked());
    // The choice acts at once: the poll looks at the card's port from now on.
    QCOMPARE(demo.desktop.Linker()->scanMethod, veltor::linker::ScanMethod::kUserPort);
    QCOMPARE(demo.desktop.Linker()->basePort, std::uint16_t{0xD010});
    box->ShowPorts(BoardAndCard(), 0xD010);
    QVERIFY(missing->isHidden());
    QTest::mouseClick(Child<QPushButton>(form4, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(demo.session().settings.record.scanMethod, std::uint8_t{4});
    QCOMPARE(demo.session().settings.record.userPort, std::string("$d010"));

    // A system without ports says so, and nothing in the list can be picked.
    demo.window.OpenOptions();
    box->ShowPorts({}, 0);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
    QVERIFY(missing->isHidden());
    QTest::mouseClick(Child<QPushButton>(form4, "BitBtn1"), Qt::LeftButton);
  }

  void theVirtualParavoxIsASettingOfItsOwnThatTheNextStartFollows() {
    {
      DemoDesktop& demo = fixture_.Shown();
      demo.window.OpenOptions();
      QWidget* form4 = demo.window.Options();
      auto* box = Child<QCheckBox>(form4, "CheckBoxVirtualParavox");
      QVERIFY(!box->text().isEmpty());
      QVERIFY(!box->isChecked());  // off by default
      box->setChecked(true);
      QTest::mouseClick(Child<QPushButton>(form4, "BitBtn1"), Qt::LeftButton);
      QVERIFY(demo.session().settings.virtualParavox);
      // ScanMethod keeps its own values: the box is no sixth choice.
      QCOMPARE(demo.session().settings.record.scanMethod, std::uint8_t{1});
      QVERIFY(veltor::base::WriteAllSettings(demo.desktop.Store(), demo.session().settings));
    }
    // Without --linker: the setting asks for the virtual linker.
    {
      veltor::app::DesktopSession next({}, fixture_.Home(), std::string(), 1024, 768);
      QVERIFY(next.Stack().Virtual() != nullptr);
      QVERIFY(next.Linker()->isVirtual);
    }
    // A folder without the setting: the real ports, and nothing virtual is made.
    TempDir fresh;
    veltor::app::DesktopSession real({}, fresh.Path(), std::string(), 1024, 768);
    QVERIFY(real.Stack().Virtual() == nullptr);
    QVERIFY(!std::filesystem::exists(fresh / "virtual"));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(PortListTest)
#include "port_list_test.moc"
