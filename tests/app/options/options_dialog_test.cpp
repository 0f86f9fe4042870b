// Form4 driven through its controls: opened from the tool bar with the main buttons locked and
// the poll paused, the interval's three refusals, the port choice that acts at once, the presets
// and switches, OK, and the uninstall.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/catalogue/catalogue_grid.h"
#include "app/options/options_dialog.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::ScriptedDialogs;

}  // namespace

// Each test opens the options from a demo desktop and then looks past the dialog, at the session,
// the linker, the poll timer or the files in the home folder, to see when a choice takes effect:
// at once, or only with OK.
class OptionsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theIntervalIsCheckedOnOkAndTheSettingsTakenOverOnHide() {
    ScriptedDialogs dialogs;
    fixture_.Fresh();
    DemoDesktop& demo = fixture_.Shown();
    auto& form1 = demo.window;
    // The widget exists before it is first opened, and the same pointer serves for every later
    // opening.
    QWidget* form4 = form1.Options();
    QTest::mouseClick(Child<QToolButton>(&form1, "SpeedButton3"), Qt::LeftButton);
    QVERIFY(form4->isVisible());
    QCOMPARE(form4->windowTitle(), QString::fromUtf8("VELTORオプション"));
    // While the dialog is open the button is disabled, its hint is empty and polling is off; all
    // three are checked again after the last OK.
    QVERIFY(!Child<QToolButton>(&form1, "SpeedButton1")->isEnabled());
    QVERIFY(Child<QToolButton>(&form1, "SpeedButton1")->toolTip().isEmpty());
    QVERIFY(!demo.session().state.flags.pollAllowed);
    QCOMPARE(Child<QLineEdit>(form4, "Edit2")->text(), QStringLiteral("1500"));
    QVERIFY(Child<QRadioButton>(form4, "RadioButton1")->isChecked());

    auto* edit2 = Child<QLineEdit>(form4, "Edit2");
    auto* ok = Child<QPushButton>(form4, "BitBtn1");
    // Both bounds are accepted despite the wording of the messages: 99 is refused and 100 passes,
    // 60001 is refused and 60000 passes. A fraction and an empty field both count as no number.
    const struct {
      const char* text;
      const char* message;  // null: accepted
    } cases[] = {
        {"99", "Please enter a value above 100"},
        {"60001", "Please enter a value under 60000"},
        {"1.5", "This is not a valid number"},
        {"", "This is not a valid number"},
        {"100", nullptr},
        {"60000", nullptr},
    };
    for (const auto& c : cases) {
      // A refusal leaves the dialog open for the next case, but "100" closes it, so "60000" needs
      // it opened again.
      if (!form4->isVisible()) form1.OpenOptions();
      // Cleared for each case, so that the comparison sees this case's message alone.
      dialogs.errors.clear();
      edit2->setText(QString::fromLatin1(c.text));
      QTest::mouseClick(ok, Qt::LeftButton);
      if (c.message != nullptr) {
        QCOMPARE(dialogs.errors, QStringList{QString::fromLatin1(c.message)});
        QVERIFY2(form4->isVisible(), c.text);
      } else {
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join(';')));
        QVERIFY2(!form4->isVisible(), c.text);
      }
    }
    // The last accepted case decides this value and the timer's; an accepted case added after
    // "60000" would change both.
    QCOMPARE(demo.session().settings.record.scanInterval, 60000);
    QCOMPARE(form1.PollTimer().interval(), 60000);
    QVERIFY(demo.session().state.flags.pollAllowed);
    QVERIFY(Child<QToolButton>(&form1, "SpeedButton1")->isEnabled());
    QCOMPARE(Child<QToolButton>(&form1, "SpeedButton1")->toolTip(),
             QString::fromUtf8("ロムフォルダを再読込"));

    // The preset fills the fields; OK stores them.
    form1.OpenOptions();
    QTest::mouseClick(Child<QPushButton>(form4, "SpeedButton4"), Qt::LeftButton);
    QCOMPARE(demo.session().settings.record.menuForeColor, "#000000");  // not before OK
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(demo.session().settings.record.menuForeColor, "#222231");
    QCOMPARE(demo.session().settings.record.menuBackColor, "#000031");
    demo.window.close();
  }

  void theDialogDoesNotOpenDuringAScanAndClosesOnlyThroughOk() {
    DemoDesktop& demo = fixture_.Shown();
    ScriptedDialogs dialogs;
    // The flag is set by hand in place of a real scan; OpenOptions() must then leave the dialog
    // hidden.
    demo.session().state.flags.scanInProgress = true;
    demo.window.OpenOptions();
    QVERIFY(!demo.window.Options()->isVisible());
    demo.session().state.flags.scanInProgress = false;
    demo.window.OpenOptions();
    QVERIFY(demo.window.Options()->isVisible());
    // A close request is OK's: refused while the interval is not valid.
    Child<QLineEdit>(demo.window.Options(), "Edit2")->setText(QStringLiteral("0"));
    demo.window.Options()->close();
    QTest::keyClick(demo.window.Options(), Qt::Key_Escape);
    QVERIFY(demo.window.Options()->isVisible());
    // Two attempts but one message: close() goes through the interval check and is refused, while
    // Escape neither closes the dialog nor reports anything.
    QCOMPARE(dialogs.errors.size(), 1);
    Child<QLineEdit>(demo.window.Options(), "Edit2")->setText(QStringLiteral("1500"));
    demo.window.Options()->close();
    QVERIFY(!demo.window.Options()->isVisible());
    demo.window.close();
  }

  void thePortChoiceAndThreeSwitchesActAtOnce() {
    DemoDesktop& demo = fixture_.Shown();
    // The poll makes the linker usable first, so that the loss of linkerUsable further down is a
    // real change.
    demo.window.PollLinker();
    veltor::linker::Linker& linker = *demo.desktop.Linker();
    QVERIFY(linker.flags.linkerUsable);
    demo.window.OpenOptions();
    QWidget* form4 = demo.window.Options();

    auto* edit1 = Child<QLineEdit>(form4, "Edit1");
    edit1->clear();
    // Typed key by key like a user's input, since setText() would not emit textEdited. The typing
    // alone selects RadioButton4 and moves the base port, with "$" marking hexadecimal.
    QTest::keyClicks(edit1, QStringLiteral("$3bc"));
    QVERIFY(Child<QRadioButton>(form4, "RadioButton4")->isChecked());
    QCOMPARE(linker.basePort, 0x3BC);
    QVERIFY(!linker.flags.portSettled);
    QVERIFY(!linker.flags.linkerUsable);  // shown disabled until the poll finds it there
    // The menu colours beside their swatches, as the Game Boy Color shows them.
    auto* text = Child<QLineEdit>(form4, "Edit3");
    auto* swatch = Child<QFrame>(form4, "ShapeMenuText");
    // Kept because the edits and the preset below overwrite the field; it is put back before the
    // later OK.
    const QString colourBefore = text->text();
    // The pairs are decimal levels from 0 to 31, not hex, and are shown times eight: 31 gives 248,
    // 08 gives 64 and 00 gives 0.
    text->setText(QStringLiteral("#310800"));
    QVERIFY(swatch->autoFillBackground());
    QCOMPARE(swatch->palette().color(QPalette::Window), QColor(248, 64, 0));
    // 32 is above the highest level and "zz" is no number, so the swatch stops painting a
    // background instead of keeping the last colour.
    text->setText(QStringLiteral("#3200zz"));
    QVERIFY(!swatch->autoFillBackground());
    Child<QPushButton>(form4, "SpeedButton4")->click();  // C 64
    QCOMPARE(Child<QFrame>(form4, "ShapeMenuBack")->palette().color(QPalette::Window),
             QColor(0, 0, 248));
    text->setText(colourBefore);

    // A port that is no number is refused on OK with a word, the dialog left open.
    {
      ScriptedDialogs dialogs;
      edit1->clear();
      QTest::keyClicks(edit1, QStringLiteral("zzz"));
      demo.window.Options()->Ok();
      QVERIFY(form4->isVisible());
      QCOMPARE(dialogs.errors.size(), 1);
      QVERIFY2(dialogs.errors.front().startsWith(QStringLiteral("\"zzz\" is no port address")),
               qPrintable(dialogs.errors.front()));
      // A valid port has to be back in the field, or the OK at the end of the test would be
      // refused too.
      edit1->clear();
      QTest::keyClicks(edit1, QStringLiteral("$3bc"));
    }
    Child<QRadioButton>(form4, "RadioButton3")->click();
    // The fixed choice replaces the typed port without OK.
    QCOMPARE(linker.basePort, 0x278);

    // The highlight goes at once, before OK; the idle work and the scroll bars likewise.
    QTest::mouseClick(Child<QCheckBox>(form4, "CheckBox2"), Qt::LeftButton);
    QVERIFY(!demo.session().settings.record.highLight);
    QTest::mouseClick(Child<QCheckBox>(form4, "CheckBox5"), Qt::LeftButton);
    QCOMPARE(demo.window.CatalogueView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QTest::mouseClick(Child<QCheckBox>(form4, "CheckBox3"), Qt::LeftButton);
    QVERIFY(!demo.session().settings.record.autostrip);
    QVERIFY(!demo.window.IdleWorkRunning());
    // The others only on OK.
    QTest::mouseClick(Child<QCheckBox>(form4, "CheckBox4"), Qt::LeftButton);
    // Still the old value after the click, unlike the three switches above; it turns false only
    // after Ok().
    QVERIFY(demo.session().settings.record.stripOnAdd);
    demo.window.Options()->Ok();
    QVERIFY(!demo.session().settings.record.stripOnAdd);
    QCOMPARE(demo.session().settings.record.scanMethod, 3);
    demo.window.close();
  }

  void theUninstallAsksFirstThenLeavesNoSettingsBehind() {
    ScriptedDialogs dialogs;
    fixture_.Fresh();
    {
      DemoDesktop& demo = fixture_.Shown();
      demo.window.OpenOptions();
      auto* button1 = Child<QPushButton>(demo.window.Options(), "Button1");
      QCOMPARE(button1->text(), QString::fromUtf8("レジストリを消去し終了"));
      // Answering no comes first: the question appears once, and the window and settings.ini both
      // stay.
      dialogs.answerYes = false;
      QTest::mouseClick(button1, Qt::LeftButton);
      QCOMPARE(dialogs.questions, QStringList{QStringLiteral("VELTOR: Are you sure ?")});
      QVERIFY(demo.window.isVisible());
      QVERIFY(std::filesystem::exists(fixture_.Home() / "settings.ini"));
      dialogs.answerYes = true;
      QTest::mouseClick(button1, Qt::LeftButton);
      QVERIFY(!demo.window.isVisible());
    }
    // Looked at only after the window has closed, so settings written again on closing would be
    // caught as well. The catalogue's cache.dat is not part of the removal.
    QVERIFY(!std::filesystem::exists(fixture_.Home() / "settings.ini"));
    QVERIFY(std::filesystem::exists(fixture_.Home() / "cache.dat"));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
