// The windows on a 640 x 480 screen: every window's stored or default place is kept on the
// screen, the options dialog fits with its groups scrolling above OK, and the dialog's close
// button and the Return key in its interval field do what OK does, one box per refusal.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/catalogue/catalogue_grid.h"
#include "app/coled/colour_editor_window.h"
#include "app/dumper/dumper_window.h"
#include "app/options/options_dialog.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowAndLoad;

const QRect kScreen(0, 0, 640, 480);

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Settings of an earlier run that left every window far off this screen.
void StoreFarPlaces(const std::filesystem::path& home) {
  veltor::testing::WriteDemoRomSet(home / "roms");
  veltor::base::IniSettingsStore store(home / "settings.ini", {});
  store.Write(veltor::base::kSearchDirsKey, "NrSearchDirs", 1);
  store.Write(veltor::base::kSearchDirsKey, "SearchDir1", (home / "roms").string());
  for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{{"left", 3000},
                                                                            {"top", 2000},
                                                                            {"width", 640},
                                                                            {"height", 430},
                                                                            {"DumpLeft", 5000},
                                                                            {"DumpTop", 5000},
                                                                            {"ColedLeft", 9000},
                                                                            {"ColedTop", -400},
                                                                            {"OptionsLeft", 700},
                                                                            {"OptionsTop", 900}}) {
    store.Write("", name, value);
  }
  store.Save();
}

}  // namespace

class SmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theScreenIsVga() {
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), kScreen);
  }

  // The default place (meant for a dialog of 352 x 276) and the dialog's size: all of it on
  // the screen, OK within reach, every group reachable by scrolling.
  void theOptionsDialogFitsWithItsOkInReach() {
    DemoDesktop& demo = fixture_.Make();  // the defaults of a 1024 x 768 screen
    ShowAndLoad(demo);
    ScriptedDialogs dialogs;
    demo.window.OpenOptions();
    veltor::app::OptionsDialog& form4 = *demo.window.Options();
    QVERIFY(form4.isVisible());
    QVERIFY2(kScreen.contains(form4.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(form4.x())
                                                                     .arg(form4.y())
                                                                     .arg(form4.width())
                                                                     .arg(form4.height())));
    auto* ok = Child<QPushButton>(&form4, "BitBtn1");
    QVERIFY(ok->isVisible());
    QVERIFY(kScreen.contains(GlobalRect(ok)));
    auto* scroll = Child<QScrollArea>(&form4, "ScrollBox1");
    for (QGroupBox* group : form4.findChildren<QGroupBox*>()) {
      scroll->ensureWidgetVisible(group, 0, 0);
      const QRect shown = GlobalRect(scroll->viewport());
      QVERIFY2(shown.contains(group->mapToGlobal(QPoint(4, 4))), qPrintable(group->objectName()));
    }
    // Narrowed to fit, each field still shows the whole of what it holds (the menu colours'
    // "#RRGGBB" among them), so nobody reads a colour that is not there.
    for (QLineEdit* field : form4.findChildren<QLineEdit*>()) {
      if (!field->isVisible() || field->text().isEmpty()) continue;
      const int textWidth = field->fontMetrics().horizontalAdvance(field->text());
      QVERIFY2(textWidth <= field->contentsRect().width() - 8,
               qPrintable(QStringLiteral("%1: \"%2\" needs %3 of %4")
                              .arg(field->objectName(), field->text())
                              .arg(textWidth)
                              .arg(field->contentsRect().width())));
    }
    form4.Ok();
    QVERIFY(!form4.isVisible());
    QVERIFY(dialogs.errors.isEmpty());
  }

  void everyStoredPlaceIsKeptOnTheScreen() {
    StoreFarPlaces(fixture_.Home());
    DemoDesktop& demo =
        fixture_.Make("rom:" + (fixture_.Home() / "roms" / "cave_runner.gb").string());
    ShowAndLoad(demo);
    ScriptedDialogs dialogs;
    // The smallest main window and its frame are wider than this screen: it starts at the left
    // edge, the rest of it within the screen.
    const QRect frame = demo.window.frameGeometry();
    QVERIFY2(frame.left() == 0 && frame.top() >= 0 && frame.bottom() <= kScreen.bottom(),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));

    Child<QToolButton>(&demo.window, "SpeedButton19")->click();
    veltor::app::DumperWindow& form5 = *demo.window.DumperBox();
    QVERIFY(form5.isVisible());
    QVERIFY(kScreen.contains(form5.frameGeometry()));
    form5.hide();

    demo.window.CatalogueView()->selectRow(CatalogueRowOf(demo, "cave_runner.gb"));
    demo.window.ColourEditor().OpenForCatalogueRow(
        demo.window.CatalogueView()->currentIndex().row());
    veltor::app::ColourEditorWindow& form6 = *demo.window.ColourEditorBox();
    QVERIFY(form6.isVisible());
    QVERIFY(kScreen.contains(form6.frameGeometry()));
    form6.hide();

    demo.window.OpenOptions();
    QVERIFY(kScreen.contains(demo.window.Options()->frameGeometry()));
    demo.window.Options()->Ok();
  }

  // A close button the window system shows anyway runs OK: a bad interval keeps the dialog
  // open with one box, a good one is taken over.
  void theCloseButtonChecksTheIntervalAsOkDoes() {
    DemoDesktop& demo = fixture_.Shown();
    ScriptedDialogs dialogs;
    demo.window.OpenOptions();
    veltor::app::OptionsDialog& form4 = *demo.window.Options();
    auto* interval = Child<QLineEdit>(&form4, "Edit2");
    interval->setText(QStringLiteral("0"));
    QCloseEvent refused;
    QApplication::sendEvent(&form4, &refused);
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("Please enter a value above 100")});
    QVERIFY(form4.isVisible());
    interval->setText(QStringLiteral("700"));
    QCloseEvent taken;
    QApplication::sendEvent(&form4, &taken);
    QVERIFY(!form4.isVisible());
    QCOMPARE(demo.session().settings.record.scanInterval, 700);
    QCOMPARE(demo.window.PollTimer().interval(), 700);
    QCOMPARE(dialogs.errors.size(), 1);
  }

  void returnWithABadIntervalShowsOneBox() {
    DemoDesktop& demo = fixture_.Shown();
    ScriptedDialogs dialogs;
    demo.window.OpenOptions();
    veltor::app::OptionsDialog& form4 = *demo.window.Options();
    auto* interval = Child<QLineEdit>(&form4, "Edit2");
    interval->setFocus();
    interval->setText(QStringLiteral("99999"));
    QTest::keyClick(interval, Qt::Key_Return);
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("Please enter a value under 60000")});
    QVERIFY(form4.isVisible());
    // Leaving the field by another way still checks it, once.
    interval->setText(QStringLiteral("abc"));
    QVERIFY(!form4.CheckIntervalField());
    QCOMPARE(dialogs.errors.size(), 2);
    interval->setText(QStringLiteral("250"));
    QTest::keyClick(interval, Qt::Key_Return);
    QVERIFY(!form4.isVisible());
    QCOMPARE(demo.session().settings.record.scanInterval, 250);
    QCOMPARE(dialogs.errors.size(), 2);
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

int main(int argc, char** argv) {
  // The offscreen platform with one screen of 640 x 480.
  const QString config =
      QDir(QDir::tempPath())
          .filePath(QStringLiteral("veltor-vga-%1.json").arg(QCoreApplication::applicationPid()));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"screens":[{"name":"vga","x":0,"y":0,"width":640,"height":480,)"
             R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
  QApplication application(argc, argv);
  QFile::remove(config);
  SmallScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "small_screen_test.moc"
