// BPS and UPS patches in the window: dropped on the patch page, switched on and kept first, the
// row's size and the built image following the result, one for another ROM greyed with its hint
// and refused, and the catalogue's patch item taking a BPS file with its backup.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include "app/catalogue/catalogue_grid.h"
#include "app/patches/patch_page.h"
#include "base/atomic_file.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/checked_patch_builder.h"
#include "support/temp_dir.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::DemoDesktop;
using veltor::testing::DropFiles;
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;
using veltor::testing::Slurp;
using veltor::testing::TempDir;

// A translation of the whole file: its title renamed and 64 KiB added after its end.
std::string Translated(const std::string& source) {
  std::string added(0x10000, '\0');
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = static_cast<char>(i * 11 + 7);
  return source.substr(0, 0x134) + "HACKED" + source.substr(0x13A) + added;
}

std::string TranslationPatch(const std::string& source) {
  using namespace veltor::testing;
  const std::string target = Translated(source);
  return BpsPatch(source, target,
                  SourceRead(0x134) + TargetRead("HACKED") +
                      SourceCopy(source.size() - 0x13A, 0x13A) +
                      TargetRead(target.substr(source.size())));
}

}  // namespace

class WholeFilePatchPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void aBpsPatchIsDroppedSwitchedOnKeptFirstAndBuilt() {
    TempDir patches, out;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    veltor::app::PatchPage& page = *demo.window.Patches();
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "tetro_drop.gb"), true);
    const std::string source = Slurp(fixture_.Home() / "roms" / "tetro_drop.gb");
    veltor::base::WriteFileAtomically(patches.Path() / "hack.bps", TranslationPatch(source));
    veltor::base::WriteFileAtomically(
        patches.Path() / "other.ups",
        veltor::testing::UpsPatch("another", "anothex", veltor::testing::Hunk(6, "\x1F")));

    // A Game Genie patch first, then the two dropped files.
    page.NewPatch();
    QVERIFY(DropFiles(page.PatchList()->viewport(),
                      {patches.Path() / "hack.bps", patches.Path() / "other.ups"}));
    QCOMPARE(page.PatchList()->count(), 3);
    page.PatchList()->setCurrentRow(1);
    QCOMPARE(page.KindBox()->currentText(), QStringLiteral("BPS/UPS"));
    QCOMPARE(page.CodeLabel()->text(), QStringLiteral("File"));
    QCOMPARE(page.PatchList()->item(1)->toolTip(), QString());
    QVERIFY(page.PatchList()->item(2)->toolTip().startsWith(
        QStringLiteral("Not applicable: other.ups is for another ROM (its source CRC32 is ")));

    // The one for another ROM is refused with its hint and stays off.
    page.PatchList()->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(dialogs.errors, QStringList{page.PatchList()->item(2)->toolTip()});
    QCOMPARE(page.PatchList()->item(2)->checkState(), Qt::Unchecked);

    // The translation goes on: moved first, said in the log, and the row takes its size.
    page.PatchList()->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(dialogs.errors.size(), 1);
    QCOMPARE(page.PatchList()->item(0)->text(), QStringLiteral("hack.bps"));
    QCOMPARE(page.PatchList()->item(0)->checkState(), Qt::Checked);
    QVERIFY(veltor::testing::LogText(demo).contains(QStringLiteral(
        "\"hack.bps\" applies to the whole ROM file before the game's other patches: it is "
        "listed first.")));
    QCOMPARE(demo.session().list.Entry(0).sizeBytes,
             std::to_string((Translated(source).size() + 0x7FFF) / 0x8000 * 0x8000));

    dialogs.saveFile = QString::fromStdString((out.Path() / "m.gbc").string());
    demo.window.MultiRom().SaveMultiRomImage();
    const std::string image = Slurp(out.Path() / "m.gbc");
    QCOMPARE(image.substr(0x8000 + 0x134, 6), std::string("HACKED"));
    QCOMPARE(image.substr(0x8000 + source.size(), 16),
             Translated(source).substr(source.size(), 16));
    QCOMPARE(Slurp(fixture_.Home() / "roms" / "tetro_drop.gb"), source);
  }

  void theCataloguesPatchItemTakesABpsFileWithItsBackup() {
    TempDir patches;
    DemoDesktop& demo = fixture_.ReadyToFlash();
    ScriptedDialogs dialogs;
    const auto rom = fixture_.Home() / "roms" / "tetro_drop.gb";
    const std::string before = Slurp(rom);
    veltor::base::WriteFileAtomically(patches.Path() / "hack.bps", TranslationPatch(before));
    veltor::base::WriteFileAtomically(
        patches.Path() / "other.bps",
        veltor::testing::BpsPatch("x", "y", veltor::testing::TargetRead("y")));
    auto* catalogue = demo.window.CatalogueView();
    catalogue->selectRow(CatalogueRowOf(demo, "tetro_drop.gb"));
    dialogs.answerYes = true;  // the question before the file is changed
    // One for another ROM: refused with a box, the file and the backup folder untouched.
    dialogs.openFile = QString::fromStdString((patches.Path() / "other.bps").string());
    MenuItem(catalogue->PopupMenu(), "ApplyIPSPatch1")->trigger();
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY(
        dialogs.errors.front().startsWith(QStringLiteral("ERROR: other.bps is for another ROM")));
    QCOMPARE(Slurp(rom), before);
    QVERIFY(!std::filesystem::exists(fixture_.Home() / "backup" / "tetro_drop.gb"));
    // The translation: applied to the file, the unpatched one kept in backup/.
    dialogs.openFile = QString::fromStdString((patches.Path() / "hack.bps").string());
    MenuItem(catalogue->PopupMenu(), "ApplyIPSPatch1")->trigger();
    QCOMPARE(Slurp(rom), Translated(before));
    QCOMPARE(Slurp(fixture_.Home() / "backup" / "tetro_drop.gb"), before);
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(WholeFilePatchPageTest)
#include "whole_file_patch_page_test.moc"
