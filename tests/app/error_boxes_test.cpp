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
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowReadyToFlash;
using veltor::testing::TempDir;

}  // namespace

// Drives the desktop program into failures and checks what the user is told. The first slot runs a
// table of cases, each over a program folder and demo window of its own, where a callback provokes
// the failure and returns the words the box must contain. The loop then applies the same checks to
// every case. The other two slots build their surroundings by hand, one for a window given no
// linker and one for a folder check that needs no window. Boxes are collected by a ScriptedDialogs
// object, which therefore has to exist before the failing action runs.
class ErrorBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each slot, so the variable is in place before a slot builds a
  // window. Assigning the new folder also removes the previous slot's.
  void init() {
    xdg_ = std::make_unique<TempDir>();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(xdg_->Path().string()));
  }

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
           // A directory under the file's name makes opening it for writing fail with "Is a
           // directory", whatever rights the user has.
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
           // The folder "gone" is never created, so the dump file has no parent to go in. The path
           // is set before the clicks because the save dialog is answered while the dump button's
           // click runs.
           dialogs.saveFile = QString::fromStdString((home / "gone" / "dump.gb").string());
           Child<QToolButton>(&d.window, "SpeedButton19")->click();
           d.window.DumperBox()->DumpButton()->click();
           d.window.DumperBox()->hide();
           return QStringList{QStringLiteral("dump.gb"), QStringLiteral("No such file")};
         }},
        {"the ROM cannot be read for the colour editor", "flash16",
         [](DemoDesktop& d, ScriptedDialogs&, const std::filesystem::path& home) {
           // Removed only after the scan: the catalogue still lists the row, which CatalogueRowOf
           // needs, but the file behind it is gone.
           std::filesystem::remove(home / "roms" / "cave_runner.gb");
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "cave_runner.gb"));
           d.window.ColourEditor().OpenForCatalogueRow(
               d.window.CatalogueView()->currentIndex().row());
           return QStringList{QStringLiteral("cave_runner.gb"), QStringLiteral("No such file")};
         }},
        {"no emulator is set", "flash16",
         [](DemoDesktop& d, ScriptedDialogs&, const std::filesystem::path&) {
           // With no path set there is no file to name, so only the word "emulator" is expected.
           d.session().settings.record.emulator.clear();
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "cave_runner.gb"));
           d.window.MultiRom().RunCatalogueRowInEmulator();
           return QStringList{QStringLiteral("emulator")};
         }},
        {"the emulator does not start", "flash16",
         [](DemoDesktop& d, ScriptedDialogs&, const std::filesystem::path& home) {
           const auto emulator = home / "not-a-program";
           // The file exists but is written as plain text without execute permission, so the start
           // fails with "Permission denied" and not as a missing file.
           veltor::base::WriteTextLines(emulator, {"plain text"});
           d.session().settings.record.emulator = emulator.string();
           d.window.CatalogueView()->selectRow(CatalogueRowOf(d, "cave_runner.gb"));
           d.window.MultiRom().RunCatalogueRowInEmulator();
           return QStringList{QStringLiteral("not-a-program"), QStringLiteral("Permission denied")};
         }},
    };
    for (const Case& c : cases) {
      // Declared before the demo so that it outlives it: the window and session end first, then
      // their folder is removed.
      TempDir home;
      veltor::testing::WriteDemoRomSet(home.Path() / "roms");
      // "cave" stands for a cartridge holding cave_runner.gb. Its path lies in this case's
      // temporary folder, so it can't be written in the table and is put together here.
      const std::string cart = std::string(c.cart) == "cave"
                                   ? "rom:" + (home.Path() / "roms" / "cave_runner.gb").string()
                                   : std::string(c.cart);
      DemoDesktop demo(home.Path(), cart);
      ShowReadyToFlash(demo);
      ScriptedDialogs dialogs;
      const QStringList named = c.run(demo, dialogs, home.Path());
      // Exactly one box: none means the failure was silent, two that it was reported twice. A
      // failed check leaves the slot, so front() below never meets an empty list, and the
      // remaining cases don't run.
      QVERIFY2(dialogs.errors.size() == 1,
               qPrintable(QStringLiteral("%1: %2").arg(
                   QLatin1String(c.failure), dialogs.errors.join(QStringLiteral(" | ")))));
      const QString box = dialogs.errors.front();
      QVERIFY2(box.startsWith(QStringLiteral("ERROR: ")), qPrintable(box));
      for (const QString& part : named) {
        QVERIFY2(box.contains(part), qPrintable(QStringLiteral("%1: %2").arg(c.failure, box)));
      }
      // The log must hold the box's whole text, "ERROR: " included, not just the same reason.
      QVERIFY2(veltor::testing::LogText(demo).contains(box), c.failure);  // the log line beside it
    }
  }

  // A file dropped on the cartridge panel of a window without a linker says so, as the flash
  // button does.
  void aFlashWithoutALinkerSaysSo() {
    TempDir home;
    // Prepare writes the demo ROMs and settings before the session is constructed over the folder,
    // so the file flashed below exists.
    veltor::app::DesktopSession desktop(DemoDesktop::Prepare(home.Path(), "flash16", {}),
                                        home.Path(), std::string(), 1024, 768);
    // The null linker is what this slot is about; the session is declared first because the window
    // uses its log and error objects until it ends.
    veltor::app::MainWindow window(desktop.Session(), desktop.Log(), nullptr, &desktop.Errors());
    QVERIFY(window.FormCreate(false));
    window.show();
    QTRY_VERIFY(desktop.Session().state.flags.loadComplete);
    ScriptedDialogs dialogs;
    window.MultiRom().FlashFile(home.Path() / "roms" / "cave_runner.gb");
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("ERROR: Paravot not enabled.")});
    QVERIFY(window.findChild<QPlainTextEdit*>(QStringLiteral("Memo3"))
                ->toPlainText()
                .contains(QStringLiteral("FLASH ERROR: Paravox not enabled.")));
    window.close();
  }

  // A program folder this user cannot write to: the box and the line say which folder, why, and
  // what the program needs there, before anything is started in it.
  void aReadOnlyProgramFolderSaysWhichAndWhatTheProgramNeeds() {
    TempDir home;
    const auto folder = home.Path() / "veltor";
    std::filesystem::create_directory(folder);
    ScriptedDialogs dialogs;
    std::FILE* log = std::tmpfile();
    QVERIFY(log != nullptr);
    // This call must leave the log empty too: the line read back at the end is the first one in
    // it, so anything written here would fail that comparison.
    QVERIFY(veltor::app::CheckProgramFolderWritable(folder, log));  // writable: nothing said
    QVERIFY(dialogs.errors.isEmpty());
    // Read and enter, but no write, for the owner and for others, so the folder can still be
    // reached once the test runs as another user.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Starts as true so that only a refusal from the call below can satisfy the later check.
    bool writable = true;
    {
      // Root may write regardless of permission bits, so the check has to run without root's
      // rights. The block limits this to the one call.
      veltor::testing::DropRoot asUser;
      QVERIFY(asUser.Effective());
      writable = veltor::app::CheckProgramFolderWritable(folder, log);
    }
    // Restored before the result is checked, since a failing QVERIFY returns at once and the
    // folder must be removable by then.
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
    // A stream that was written to has to be repositioned before it is read.
    std::rewind(log);
    char line[1024] = {};
    QVERIFY(std::fgets(line, sizeof line, log) != nullptr);
    std::fclose(log);
    // Box and log share one text; the log adds the "veltor: " prefix and a newline. As fgets stops
    // at a newline, the message must also be a single line that fits the buffer.
    QCOMPARE(QString::fromUtf8(line), QStringLiteral("veltor: ") + box + QLatin1Char('\n'));
  }

 private:
  // Held as a member so the folder lasts through the whole slot, until the next init replaces it
  // or the test object ends.
  std::unique_ptr<TempDir> xdg_;
};

QTEST_MAIN(ErrorBoxesTest)
#include "error_boxes_test.moc"
