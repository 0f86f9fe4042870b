// Errors a user sees: an action that fails on a file, on the emulator or on a missing linker
// says so in a box that begins "ERROR: " and names the file and the reason, beside its log line.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/catalogue/catalogue_grid.h"
#include "app/coled/colour_editor_window.h"
#include "app/dumper/dumper_window.h"
#include "app/program_folder.h"
#include "base/text_file.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/drop_root.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::ScriptedDialogs;

}  // namespace

// Qt Test calls init() and cleanup() around each test slot, so every test starts with its own
// fixture state. The first test walks a table of failures, and the other two each build a single
// situation by hand.
class ErrorBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  // Each case gets a prepared desktop, provokes its failure through the window, and returns the
  // fragments the box must contain. One shared set of checks then judges the box and the log, so a
  // new failure needs only a new table entry.
  void everyFailureShowsABoxNamingTheFileAndTheReason() {
    struct Case {
      const char* failure;
      const char* cart;
      // Makes the action fail and runs it; answers what the box must name.
      std::function<QStringList(DemoDesktop&, ScriptedDialogs&, const std::filesystem::path&)> run;
    };
    const std::vector<Case> cases = {
        {"USER.INI cannot be written", "flash16",
         [](DemoDesktop& d, ScriptedDialogs&, const std::filesystem::path& home) {
           // Putting a file where a directory stands fails with EISDIR for root as well, so the
           // result does not depend on who runs the test.
           std::filesystem::create_directory(home / "USER.INI");  // no file can go there
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "cave_runner.gb"));
           d.window.ColourEditor().OpenForCatalogueRow(
               d.window.CatalogueView()->currentIndex().row());
           Child<QPushButton>(d.window.ColourEditorBox(), "BitBtn1")->click();
           d.window.ColourEditorBox()->hide();
           return QStringList{QStringLiteral("USER.INI"), QStringLiteral("Is a directory")};
         }},
        {"the dump file cannot be created", "cave",
         [](DemoDesktop& d, ScriptedDialogs& dialogs, const std::filesystem::path& home) {
           // The folder "gone" is never created, so creating dump.gb inside it fails with ENOENT.
           // The answer must be set before the dump button is clicked, because that click asks for
           // the file.
           dialogs.saveFile = QString::fromStdString((home / "gone" / "dump.gb").string());
           Child<QToolButton>(&d.window, "SpeedButton19")->click();
           d.window.DumperBox()->DumpButton()->click();
           d.window.DumperBox()->hide();
           return QStringList{QStringLiteral("dump.gb"), QStringLiteral("No such file")};
         }},
        {"the ROM cannot be read for the colour editor", "flash16",
         [](DemoDesktop& d, ScriptedDialogs&, const std::filesystem::path& home) {
           // The ROM goes only after the desktop is ready: the row is still looked up by file name
           // on the next line, so the catalogue must have listed it already.
           std::filesystem::remove(home / "roms" / "cave_runner.gb");
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "cave_runner.gb"));
           d.window.ColourEditor().OpenForCatalogueRow(
               d.window.CatalogueView()->currentIndex().row());
           return QStringList{QStringLiteral("cave_runner.gb"), QStringLiteral("No such file")};
         }},
        {"no emulator is set", "flash16",
         [](DemoDesktop& d, ScriptedDialogs&, const std::filesystem::path&) {
           // With an empty setting there is no path to name, so the box is only asked to mention
           // the emulator.
           d.session().settings.record.emulator.clear();
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "cave_runner.gb"));
           d.window.MultiRom().RunCatalogueRowInEmulator();
           return QStringList{QStringLiteral("emulator")};
         }},
        {"the emulator does not start", "flash16",
         [](DemoDesktop& d, ScriptedDialogs&, const std::filesystem::path& home) {
           const auto emulator = home / "not-a-program";
           // The file exists but is plain text without an execute bit, so starting it fails with
           // EACCES, "Permission denied", rather than with a missing file.
           veltor::base::WriteTextLines(emulator, {"plain text"});
           d.session().settings.record.emulator = emulator.string();
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "cave_runner.gb"));
           d.window.MultiRom().RunCatalogueRowInEmulator();
           return QStringList{QStringLiteral("not-a-program"), QStringLiteral("Permission denied")};
         }},
    };
    for (const Case& c : cases) {
      // Cases spoil their home folder: one leaves a directory called USER.INI, another deletes a
      // ROM. Starting afresh and writing the ROM set again keeps them independent of their order.
      fixture_.Fresh();
      veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
      // "cave" stands for a path known only once this case's home exists, and becomes
      // "rom:<home>/roms/cave_runner.gb"; "flash16" is passed on unchanged. The std::string makes
      // == compare characters, not pointers.
      const std::string cart = std::string(c.cart) == "cave"
                                   ? "rom:" + (fixture_.Home() / "roms" / "cave_runner.gb").string()
                                   : std::string(c.cart);
      DemoDesktop& demo = fixture_.ReadyToFlash(cart);
      ScriptedDialogs dialogs;
      const QStringList named = c.run(demo, dialogs, fixture_.Home());
      // Exactly one box: none would be a silent failure, two the same failure told twice. The
      // check also guards front() below, since QVERIFY2 leaves the function when it fails.
      QVERIFY2(dialogs.errors.size() == 1,
               qPrintable(QStringLiteral("%1: %2").arg(
                   QLatin1String(c.failure), dialogs.errors.join(QStringLiteral(" | ")))));
      const QString box = dialogs.errors.front();
      QVERIFY2(box.startsWith(QStringLiteral("ERROR: ")), qPrintable(box));
      for (const QString& part : named) {
        QVERIFY2(box.contains(part), qPrintable(QStringLiteral("%1: %2").arg(c.failure, box)));
      }
      // The whole box text, "ERROR: " included, must appear in the log, not just the fragments.
      QVERIFY2(veltor::testing::LogText(demo).contains(box), c.failure);  // the log line beside it
    }
  }

  // A file dropped on the cartridge panel of a window without a linker says so, as the flash
  // button does.
  void aFlashWithoutALinkerSaysSo() {
    DemoDesktop& demo = fixture_.ShownWithoutLinker();
    QVERIFY(demo.created);
    ScriptedDialogs dialogs;
    demo.window.MultiRom().FlashFile(fixture_.Home() / "roms" / "cave_runner.gb");
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("ERROR: Paravot not enabled.")});
    QVERIFY(veltor::testing::LogText(demo).contains(
        QStringLiteral("FLASH ERROR: Paravox not enabled.")));
    demo.window.close();
  }

  // A program folder this user cannot write to: the box and the line say which folder, why, and
  // what the program needs there, before anything is started in it.
  void aReadOnlyProgramFolderSaysWhichAndWhatTheProgramNeeds() {
    const auto folder = fixture_.Home() / "veltor";
    std::filesystem::create_directory(folder);
    ScriptedDialogs dialogs;
    // Both calls below write to this one stream. Since the first line read back must be the box's
    // text, a line from the writable call would fail the test too.
    std::FILE* log = std::tmpfile();
    QVERIFY(log != nullptr);
    QVERIFY(veltor::app::CheckProgramFolderWritable(folder, log));  // writable: nothing said
    QVERIFY(dialogs.errors.isEmpty());
    // This replaces the whole mode with 0505: owner and others may list and enter the folder, but
    // nobody may write.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    bool writable = true;
    {
      // Root ignores permission bits, so the check has to run as an ordinary user. The block ends
      // that state before the permissions are restored.
      veltor::testing::DropRoot asUser;
      QVERIFY(asUser.Effective());
      writable = veltor::app::CheckProgramFolderWritable(folder, log);
    }
    // Restored before the checks, because a failing one returns at once and would leave a folder
    // that cannot be emptied.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    QVERIFY(!writable);
    QCOMPARE(dialogs.errors.size(), 1);
    const QString box = dialogs.errors[0];
    QVERIFY2(
        box.startsWith(QStringLiteral("ERROR: VELTOR cannot write to its program folder \"%1/\" "
                                      "(Permission denied).")
                           .arg(QString::fromStdString(folder.string()))),
        qPrintable(box));
    for (const char* need : {"settings", "create and replace files", "--home DIR"}) {
      QVERIFY2(box.contains(QLatin1String(need)), need);
    }
    // A stream that was just written must be repositioned before it is read.
    std::rewind(log);
    char line[1024] = {};
    QVERIFY(std::fgets(line, sizeof line, log) != nullptr);
    std::fclose(log);
    // fgets stops at the first newline, so this also proves that the message is a single line.
    QCOMPARE(QString::fromUtf8(line), QStringLiteral("veltor: ") + box + QLatin1Char('\n'));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(ErrorBoxesTest)
#include "error_boxes_test.moc"
