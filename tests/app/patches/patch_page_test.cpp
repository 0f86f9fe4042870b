// The patch page (TabSheet6) over the core's panel, and the catalogue's IPS and emulator items:
// new Game Genie and IPS patches, a bad code refused, dropped IPS files, switching a patch on
// growing the list row and reaching the built image, reordering, an IPS file applied to a
// catalogue file with its backup, the emulator started with the ROM as its one argument.
#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "app/catalogue/catalogue_grid.h"
#include "app/common/drag_data.h"
#include "app/common/texts.h"
#include "app/patches/patch_page.h"
#include "desktop_test_support.h"
#include "emulator/emulator_launch.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::DemoDesktop;
using veltor::testing::DropFiles;
using veltor::testing::LogText;
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;
using veltor::testing::Slurp;
using veltor::testing::TempDir;

// An IPS file of data records (offset, bytes).
void WriteIps(const std::filesystem::path& file,
              const std::vector<std::pair<std::uint32_t, std::string>>& records) {
  std::string ips = "PATCH";
  for (const auto& [offset, bytes] : records) {
    ips += static_cast<char>(offset >> 16);
    ips += static_cast<char>(offset >> 8);
    ips += static_cast<char>(offset);
    ips += static_cast<char>(bytes.size() >> 8);
    ips += static_cast<char>(bytes.size());
    ips += bytes;
  }
  ips += "EOF";
  std::ofstream(file, std::ios::binary) << ips;
}

class RecordingLauncher final : public veltor::emulator::ProgramLauncher {
 public:
  void Start(const std::vector<std::string>& arguments) override { started.push_back(arguments); }
  std::vector<std::vector<std::string>> started;
};

}  // namespace

class PatchPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void gameGeniePatchesAreMadeCheckedAndRefused() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    veltor::app::PatchPage& page = *demo.window.Patches();
    demo.window.LowerTabs()->setCurrentIndex(1);
    // No game in the list: nothing to patch.
    page.findChild<QToolButton*>(QStringLiteral("SpeedButton8"))->click();
    QCOMPARE(page.PatchList()->count(), 0);

    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "cave_runner.gb"), true);
    QVERIFY(page.Heading()->text().startsWith(QStringLiteral("Patches for ROM \"")));
    page.findChild<QToolButton*>(QStringLiteral("SpeedButton8"))->click();
    QCOMPARE(page.PatchList()->count(), 1);
    QCOMPARE(page.PatchList()->item(0)->text(), QStringLiteral("New Patch"));
    QCOMPARE(page.KindBox()->currentText(), QStringLiteral("Game Genie"));
    QCOMPARE(page.CodeLabel()->text(), QStringLiteral("Code"));
    QVERIFY(page.BrowseButton()->isHidden());

    // Typed as the user types: letters become capitals, a bad code turns red and is refused.
    page.DescriptionEdit()->setFocus();
    QTest::keyClicks(page.DescriptionEdit(), QStringLiteral(" 1"));
    QCOMPARE(page.PatchList()->item(0)->text(), QStringLiteral("New Patch 1"));
    page.CodeEdit()->setFocus();
    QTest::keyClicks(page.CodeEdit(), QStringLiteral("00a-17"));
    QCOMPARE(page.CodeEdit()->text(), QStringLiteral("00A-17"));
    QCOMPARE(page.CodeEdit()->palette().color(QPalette::Text), QColor(0xFF, 0x00, 0x00));
    page.PatchList()->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("This is not a valid GameGenie-code.")});
    QCOMPARE(page.PatchList()->item(0)->checkState(), Qt::Unchecked);
    QVERIFY(demo.session().patches.activeSet.empty());

    QTest::keyClicks(page.CodeEdit(), QStringLiteral("b-c49"));
    QVERIFY(page.CodeEdit()->palette().color(QPalette::Text) != QColor(0xFF, 0x00, 0x00));
    page.PatchList()->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(dialogs.errors.size(), 1);
    QCOMPARE(demo.session().patches.activeSet.size(), std::size_t{1});

    // A second patch, dragged above the first; then deleted with the Delete key.
    page.NewPatch();
    QCOMPARE(page.PatchList()->count(), 2);
    QMimeData* mime = veltor::app::MakeDragData(veltor::app::DragKind::kPatchItem, {1});
    const QPoint onFirst = page.PatchList()->visualItemRect(page.PatchList()->item(0)).center();
    QDragEnterEvent enter(onFirst, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.PatchList()->viewport(), &enter);
    QDropEvent drop(QPointF(onFirst), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.PatchList()->viewport(), &drop);
    delete mime;
    QCOMPARE(page.PatchList()->item(0)->text(), QStringLiteral("New Patch"));
    QCOMPARE(page.PatchList()->item(1)->checkState(), Qt::Checked);  // the check moved along
    page.PatchList()->setFocus();
    page.PatchList()->setCurrentRow(0);
    QTest::keyClick(page.PatchList(), Qt::Key_Delete);
    QCOMPARE(page.PatchList()->count(), 1);
    QCOMPARE(page.PatchList()->item(0)->text(), QStringLiteral("New Patch 1"));
  }

  void anIpsPatchDroppedAndSwitchedOnGrowsTheRowAndReachesTheImage() {
    TempDir patches, out;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    veltor::app::PatchPage& page = *demo.window.Patches();
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "star_courier.gb"), true);
    const std::uint64_t stripped = demo.session().list.Entry(0).Size();
    QCOMPARE(stripped, std::uint64_t{0x38000});  // 200 KiB of content in 32 KiB units

    // Of three dropped files the one that is no IPS file is passed over.
    const auto behind = patches.Path() / "Behind.ips";
    WriteIps(behind, {{0x3A000, "VELTOR"}});
    WriteIps(patches.Path() / "title.ips", {{0x134, "PATCHED"}});
    std::ofstream(patches.Path() / "notes.txt") << "not a patch";
    QVERIFY(DropFiles(page.PatchList()->viewport(),
                      {behind, patches.Path() / "notes.txt", patches.Path() / "title.ips"}));
    QCOMPARE(page.PatchList()->count(), 2);
    QCOMPARE(page.PatchList()->item(0)->text(), QStringLiteral("Behind.ips"));
    page.PatchList()->setCurrentRow(0);
    QCOMPARE(page.KindBox()->currentText(), QStringLiteral("IPS"));
    QCOMPARE(page.CodeLabel()->text(), QStringLiteral("File"));
    QVERIFY(!page.BrowseButton()->isHidden());
    QCOMPARE(page.CodeEdit()->text(), QString::fromStdString(behind.string()));  // case kept

    // On: the row keeps what the patch writes behind its stripped end.
    page.PatchList()->item(0)->setCheckState(Qt::Checked);
    QVERIFY(dialogs.errors.isEmpty());
    QCOMPARE(demo.session().list.Entry(0).sizeBytes, "262144");
    QCOMPARE(demo.session().list.Entry(0).Cell(Column::kMBit), "2");
    dialogs.saveFile = QString::fromStdString((out.Path() / "m.gbc").string());
    demo.window.MultiRom().SaveMultiRomImage();
    const std::string image = Slurp(out.Path() / "m.gbc");
    QCOMPARE(image.substr(0x8000 + 0x3A000, 6), std::string("VELTOR"));
    // Off again: back to the catalogue's size.
    page.PatchList()->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(demo.session().list.Entry(0).Size(), stripped);

    // A missing IPS file is refused when switched on.
    page.PatchList()->setCurrentRow(1);
    page.CodeEdit()->setText(QString::fromStdString((patches.Path() / "gone.ips").string()));
    page.PatchList()->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("IPS-file does not exist.")});

    // The file button takes a path from OpenDialog3, which starts in the last IPS folder.
    dialogs.openFile = QString::fromStdString(behind.string());
    page.BrowseButton()->click();
    QCOMPARE(page.CodeEdit()->text(), dialogs.openFile);
    QCOMPARE(demo.session().settings.ipsDir, patches.Path().string());
  }

  void anIpsFileAppliedToACatalogueFileKeepsABackup() {
    TempDir patches;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    const auto rom = fixture_.Home() / "roms" / "tetro_drop.gb";
    const std::string before = Slurp(rom);
    const auto ips = patches.Path() / "fix.ips";
    WriteIps(ips, {{0x200, "FIXED"}});
    auto* catalogue = demo.window.CatalogueView();
    catalogue->selectRow(CatalogueRowOf(demo, "tetro_drop.gb"));
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "tetro_drop.gb"), true);
    dialogs.openFile = QString::fromStdString(ips.string());
    // Asked first, naming the file that changes and the patch; No leaves it, and says nothing.
    MenuItem(catalogue->PopupMenu(), "ApplyIPSPatch1")->trigger();
    QCOMPARE(dialogs.filters.back(),
             QStringLiteral("IPS-files (*.ips)|*.ips|BPS- and UPS-files (*.bps *.ups)|*.bps;*.ups|"
                            "All files (*.*)|*.*"));
    QCOMPARE(dialogs.questions.size(), 1);
    QCOMPARE(dialogs.questions[0],
             veltor::app::T("IPSパッチを使用") +
                 QStringLiteral(": Patch \"%1\" with \"fix.ips\"? The file itself is changed; a "
                                "copy of it as it is now goes to the backup folder first.")
                     .arg(QString::fromStdString(rom.string())));
    QCOMPARE(Slurp(rom), before);
    QVERIFY(!std::filesystem::exists(fixture_.Home() / "backup" / "tetro_drop.gb"));
    QVERIFY(!LogText(demo).contains(QStringLiteral("Patching ")));
    dialogs.answerYes = true;
    MenuItem(catalogue->PopupMenu(), "ApplyIPSPatch1")->trigger();
    QVERIFY2(LogText(demo).contains(
                 QStringLiteral("Patching \"%1\" in place with \"fix.ips\"; the unpatched file is "
                                "kept as \"%2\".")
                     .arg(QString::fromStdString(rom.string()),
                          QString::fromStdString(
                              (fixture_.Home() / "backup" / "tetro_drop.gb").string()))),
             qPrintable(LogText(demo)));
    const std::string after = Slurp(rom);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.substr(0x200, 5), std::string("FIXED"));
    QCOMPARE(Slurp(fixture_.Home() / "backup" / "tetro_drop.gb"), before);
    // The listed entry follows the file's new checksums.
    const auto& entry = demo.session().list.Entry(0);
    const auto& row = demo.session().state.catalogue.Entry(CatalogueRowOf(demo, "tetro_drop.gb"));
    QCOMPARE(entry.Cell(Column::kCrc), std::string(row.Cell(Column::kCrc)));
  }

  void theEmulatorItemStartsTheEmulatorWithTheRom() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    RecordingLauncher launcher;
    demo.window.MultiRom().SetProgramLauncher(&launcher);
    ScriptedDialogs dialogs;
    auto* catalogue = demo.window.CatalogueView();
    const int row = CatalogueRowOf(demo, "snap_cam.gb");
    catalogue->setCurrentIndex(catalogue->model()->index(row, 0));
    // No emulator set: nothing starts, and a box says why.
    MenuItem(catalogue->PopupMenu(), "RuninEmulator1")->trigger();
    QVERIFY(launcher.started.empty());
    QCOMPARE(dialogs.errors.size(), 1);
    const auto emulator = fixture_.Home() / "my emulator";
    std::ofstream(emulator) << "#!/bin/sh\n";
    demo.session().settings.record.emulator = emulator.string();
    MenuItem(catalogue->PopupMenu(), "RuninEmulator1")->trigger();
    QCOMPARE(launcher.started.size(), std::size_t{1});
    const std::vector<std::string> expected{
        emulator.string(),
        std::string(demo.session().state.catalogue.Entry(row).Cell(Column::kFile))};
    QCOMPARE(launcher.started.front(), expected);
    QCOMPARE(dialogs.errors.size(), 1);
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(PatchPageTest)
#include "patch_page_test.moc"
