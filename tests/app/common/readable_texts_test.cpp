// Texts a user can read: file names in the system's encoding (UTF-8) inside the log's lines,
// a dump's proposed name without the header's control bytes and padding, the patch page's
// heading without the title's padding, and the catalogue's File cells cut in the middle so the
// file name stays in sight.
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/folders_page.h"
#include "app/dumper/dumper_window.h"
#include "app/patches/patch_page.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::LogText;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;

}  // namespace

class ReadableTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void aUnicodeFolderNameReadsAsItselfInTheLog() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    const QString folder =
        QString::fromStdString(fixture_.Home().string()) + QStringLiteral("/ゲーム");
    QVERIFY(QDir().mkpath(folder));
    dialogs.folder = folder;
    Child<QToolButton>(&demo.window, "SpeedButton5")->click();
    QVERIFY2(LogText(demo).contains(QStringLiteral("SearchDir \"") + folder +
                                    QStringLiteral("\" added.")),
             qPrintable(LogText(demo)));
    QVERIFY(demo.window.Folders()->findChild<QWidget*>(QStringLiteral("ListBox1")) != nullptr);
  }

  void theDumperProposesTheTitleWithoutItsCgbFlagOrPadding() {
    veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
    DemoDesktop& demo =
        fixture_.Make("rom:" + (fixture_.Home() / "roms" / "moon_farm.gbc").string());
    ShowReadyToFlash(demo);
    ScriptedDialogs dialogs;
    demo.session().settings.record.romDumperHeaderTitleAsDefault = true;
    demo.session().settings.record.dumpPath = fixture_.Home().string();
    Child<QToolButton>(&demo.window, "SpeedButton19")->click();
    demo.window.DumperBox()->DumpButton()->click();  // the save dialog is cancelled
    QCOMPARE(dialogs.pickerStarts.value(0),
             QString::fromStdString(fixture_.Home().string()) + QStringLiteral("/MOON FARM"));
    demo.window.DumperBox()->hide();
  }

  void thePatchHeadingQuotesTheTitleAlone() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "cave_runner.gb"), true);
    QCOMPARE(demo.window.Patches()->Heading()->text(),
             QStringLiteral("Patches for ROM \"CAVE RUNNER\""));
  }

  // Two files of one folder in a File column too narrow for their paths: cut at the end both
  // read as the folder; cut in the middle each shows its own name.
  void theFileColumnKeepsTheFileNameInSight() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    auto* grid = demo.window.CatalogueView();
    const int file = static_cast<int>(Column::kFile);
    grid->setColumnWidth(file, 140);
    grid->scrollTo(grid->model()->index(0, file));
    const auto cellImage = [&](int row) {
      const QModelIndex index = grid->model()->index(row, file);
      grid->scrollTo(index);
      return grid->viewport()->grab(grid->visualRect(index)).toImage();
    };
    const int a = CatalogueRowOf(demo, "cave_runner.gb");
    const int b = CatalogueRowOf(demo, "tetro_drop.gb");
    QVERIFY(grid->fontMetrics().horizontalAdvance(grid->model()->index(a, file).data().toString()) >
            140);
    QVERIFY(cellImage(a) != cellImage(b));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(ReadableTextsTest)
#include "readable_texts_test.moc"
