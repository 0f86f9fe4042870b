// The ROM dumper: labels, the bank count, a dump, a stop, a verify error, a cartridge without
// a valid header.
#include "cartridge_test_support.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::DemoDesktop;
using veltor::testing::LogText;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;
using veltor::testing::Slurp;
using veltor::testing::TempDir;

}  // namespace

class DumperWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theDumperShowsTheHeaderAndDumpsStopsAndFailsVerify() {
    TempDir out;
    veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
    const auto game = fixture_.Home() / "roms" / "cave_runner.gb";  // 128 KiB: 8 banks
    DemoDesktop& demo = fixture_.Make("rom:" + game.string());
    ShowReadyToFlash(demo);
    ScriptedDialogs dialogs;
    demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton19"))->click();
    veltor::app::DumperWindow& form5 = *demo.window.DumperBox();
    QVERIFY(form5.isVisible());
    QVERIFY(!demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled());
    QCOMPARE(form5.LabelNamed(3)->text(), QStringLiteral("Nintendo Logo valid"));
    QCOMPARE(form5.LabelNamed(1)->text().trimmed(), QStringLiteral("Title: CAVE RUNNER"));
    QCOMPARE(form5.BankCountBox()->value(), 8);  // the whole cartridge is proposed
    form5.BankCountBox()->setValue(4);
    QCOMPARE(form5.LabelNamed(10)->text(), QStringLiteral("(= 0.5 Mbit)"));

    const auto dumped = out.Path() / "dump.gb";
    dialogs.saveFile = QString::fromStdString(dumped.string());
    form5.DumpButton()->click();
    QCOMPARE(Slurp(dumped), Slurp(game).substr(0, 4 * 16384));
    QVERIFY(LogText(demo).contains(QStringLiteral("Dump OK (virtual cartridge).")));
    // Our line after the dumper's own: how much, how long, how fast.
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("Dump OK \\(virtual cartridge\\)\\.\n.*64 KiB in \\S+ s, \\d+ KiB/s"))
            .match(LogText(demo))
            .hasMatch(),
        qPrintable(LogText(demo)));
    QVERIFY(form5.Report()->isVisible());
    QVERIFY(form5.Report()->toPlainText().contains(QStringLiteral("CRC32")));

    // The stop button during a dump: it ends after the bank, and the window goes.
    QMetaObject::invokeMethod(
        &form5, [&] { form5.StopButton()->click(); }, Qt::QueuedConnection);
    QTest::qSleep(20);  // the dump's first look at the window's events is not skipped
    form5.DumpButton()->click();
    QVERIFY2(LogText(demo).contains(
                 QStringLiteral("Dumping-process aborted by user (virtual cartridge).")),
             qPrintable(LogText(demo)));
    QVERIFY(!form5.isVisible());
    QVERIFY(demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled());
    // Whole banks as read, up to the one being read when the button came, beside the good
    // dump, which a dump cut short does not replace.
    const std::string good = Slurp(dumped);
    QCOMPARE(good, Slurp(game).substr(0, 4 * 16384));
    const auto failed = out.Path() / "dump (failed).gb";
    // (The stop may come before the first bank: then nothing was read and nothing is written.)
    const std::string stopped = std::filesystem::exists(failed) ? Slurp(failed) : std::string();
    QVERIFY(stopped.size() % 16384 == 0 && stopped.size() <= 4 * 16384);
    QCOMPARE(stopped, Slurp(game).substr(0, stopped.size()));

    // A line that flips bits: no bank reads the same twice. The good dump stays byte for byte,
    // and the log says where what was read went.
    form5.show();
    demo.desktop.Stack().Virtual()->faults.readFlipProbability = 0.01;
    form5.DumpButton()->click();
    QVERIFY(LogText(demo).contains(
        QStringLiteral("Dumping failed, verify error (virtual cartridge).")));
    QCOMPARE(form5.Gauge()->Caption(), QStringLiteral("Verify error"));
    QCOMPARE(Slurp(dumped), good);
    QCOMPARE(Slurp(failed).size(), good.size());
    QVERIFY2(LogText(demo).contains(QStringLiteral("What was read went to \"%1\"; \"%2\" was left "
                                                   "as it was.")
                                        .arg(QString::fromStdString(failed.string()),
                                             QString::fromStdString(dumped.string()))),
             qPrintable(LogText(demo)));
    demo.desktop.Stack().Virtual()->faults.readFlipProbability = 0;
    form5.hide();
  }

  void theDumperOnACartridgeWithoutAValidHeader() {
    veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
    DemoDesktop& demo =
        fixture_.Make("rom:" + (fixture_.Home() / "roms" / "broken_logo.gb").string());
    ShowReadyToFlash(demo);
    demo.window.Dumper()->ShowDumper();
    veltor::app::DumperWindow& form5 = *demo.window.DumperBox();
    QCOMPARE(form5.LabelNamed(3)->text(), QStringLiteral("Nintendo Logo invalid"));
    QCOMPARE(form5.LabelNamed(11)->text(), QStringLiteral("INI Title: -"));
    QCOMPARE(form5.LabelNamed(5)->text(), QString());
    form5.hide();
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(DumperWindowTest)
#include "dumper_window_test.moc"
