// The folders page (ListBox1, its buttons, PopupMenu5, folder drops) with the edits taking
// effect on the catalogue page; the log page's menu (clear, save); the rescan button.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <fstream>
#include <sstream>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_model.h"
#include "app/catalogue/folders_page.h"
#include "app/main_window/log_page.h"
#include "desktop_test_support.h"
#include "multirom/list_files.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::DemoDesktop;
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;
using veltor::testing::ShowAndLoad;
using veltor::testing::Slurp;
using veltor::testing::TempDir;

}  // namespace

// Drives the real main window through its folder, log, catalogue and list-file actions, then
// checks the session state, the widgets and the files on disk. Each slot gets its desktop from the
// shared fixture, so a slot can rely only on what it sets up itself. Where a picker would open,
// the scripted dialogs must hold the answer before the click or menu action that asks for it, and
// they record the captions, filters and start folders afterwards. Slots that reach across a
// restart write files into the fixture's home first and then make a desktop that reads them.
class FoldersAndLogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each slot and cleanup after it, even when a failed check has
  // returned from the slot early, so cleanup must cope with a window still open.
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void folderEditsTakeEffectWhenTheCataloguePageIsChosenAgain() {
    ScriptedDialogs dialogs;
    fixture_.Fresh();
    TempDir more;
    veltor::testing::WriteDemoRomSet(more.Path());
    DemoDesktop& demo = fixture_.Shown();
    auto& form1 = demo.window;
    veltor::app::FoldersPage* page = form1.Folders();
    QListWidget* list = page->FolderList();
    form1.UpperTabs()->setCurrentIndex(3);

    // The add button: the picker, the folder listed once.
    dialogs.folder = QString::fromStdString(more.Path().string());
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("SpeedButton5")),
                      Qt::LeftButton);
    QCOMPARE(dialogs.pickerCaptions.last(), QString::fromUtf8("ロムフォルダを選択"));
    QCOMPARE(list->count(), 2);
    // The scripted picker still answers with the same folder, so the menu action takes the
    // duplicate path: the list stays at 2 rows.
    MenuItem(page->Menu(), "AddSearchdir1")->trigger();  // the same folder again
    QCOMPARE(list->count(), 2);
    QCOMPARE(demo.session().settings.defaultSearchDir, more.Path().string());
    // Editing the list does not scan by itself; the count stays at the 12 games of the first load
    // until the catalogue tab is chosen.
    QCOMPARE(demo.session().state.catalogue.Count(), 12);

    // Back on the catalogue page: the list is scanned again, with the cache.
    form1.UpperTabs()->setCurrentIndex(0);
    // Both folders hold the demo set, so 12 + 12 = 24; equal games in different folders are
    // counted separately.
    QCOMPARE(demo.session().state.catalogue.Count(), 24);
    // One show for the load at start and one for this rescan.
    QCOMPARE(form1.ProgressWindowShows(), 2);

    // Remove the selected folder; a dropped folder (and no dropped file) comes in.
    form1.UpperTabs()->setCurrentIndex(3);
    // Row 0 is the folder listed from the start, so what remains after the removal is the added
    // one.
    list->item(0)->setSelected(true);
    MenuItem(page->Menu(), "RemoveSearchdir1")->trigger();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString::fromStdString(more.Path().string()));
    QMimeData mime;
    // One folder and one file inside it are dropped together; only the folder may add a row,
    // taking the list from 1 to 2. The mime data has to outlive both events, which hold just a
    // pointer to it.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((fixture_.Home() / "roms").string())),
                  QUrl::fromLocalFile(QString::fromStdString(
                      (fixture_.Home() / "roms" / "tetro_drop.gb").string()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    QCOMPARE(list->count(), 2);
    QVERIFY(demo.session().state.flags.searchFoldersChanged);
    const QString log = form1.LogView()->Text();
    QVERIFY2(log.contains(QStringLiteral("SearchDir \"%1\" added.")
                              .arg(QString::fromStdString(more.Path().string()))),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("removed.")));

    // Clearing the list keeps the catalogue.
    MenuItem(page->Menu(), "ClearList2")->trigger();
    // The tab has not changed since the removal and the drop, so the 24 entries of the last scan
    // are still there.
    QCOMPARE(list->count(), 0);
    QCOMPARE(demo.session().state.catalogue.Count(), 24);
    form1.close();
  }

  void theLogPageClearsAndSavesItsLines() {
    ScriptedDialogs dialogs;
    fixture_.Fresh();
    DemoDesktop& demo = fixture_.Shown();
    veltor::app::LogPage* memo = demo.window.LogView();
    QCOMPARE(MenuItem(memo->Menu(), "SaveLog1")->text().isEmpty(), false);
    const std::filesystem::path saved = fixture_.Home() / "logs" / "run.log";
    std::filesystem::create_directories(saved.parent_path());
    dialogs.saveFile = QString::fromStdString(saved.string());
    MenuItem(memo->Menu(), "SaveLog1")->trigger();
    QCOMPARE(
        dialogs.filters.last(),
        QStringLiteral("LOG-Files (*.log)|*.log|Text-files (*.txt)|*.txt|All files (*.*)|*.*"));
    const std::string text = Slurp(saved);
    QVERIFY(text.find("ROMs found.\r\n") != std::string::npos);
    // The bullet is the single byte 0x95, as in Windows-1252, not the three bytes UTF-8 would use.
    // The space also ends the hex escape.
    QVERIFY(text.find("\x95 ") != std::string::npos);  // the bullet, as the log writes it
    QCOMPARE(demo.session().settings.logDir, saved.parent_path().string());

    MenuItem(memo->Menu(), "ClearLog1")->trigger();
    QVERIFY(memo->Text().isEmpty());
    MenuItem(memo->Menu(), "SaveLog1")->trigger();
    // Saving an empty log to the same path must replace the earlier text, not append to it or skip
    // the write.
    QCOMPARE(Slurp(saved), std::string());
    // The folder of the first save, kept in the settings, is where the second picker opens.
    QCOMPARE(dialogs.pickerStarts.last(), QString::fromStdString(saved.parent_path().string()));
    demo.window.close();
  }

  void aHiddenLogPageTakesItsLinesWhenShownAndAVisibleOneAtOnce() {
    fixture_.Fresh();
    DemoDesktop& demo = fixture_.Shown();
    veltor::app::LogPage* memo = demo.window.LogView();
    QVERIFY(!memo->isVisible());
    const int blocks = memo->document()->blockCount();
    const std::size_t lines = memo->Lines().size();
    demo.desktop.Log().LogActivity("first of two");
    demo.desktop.Log().LogActivity("second of two");
    // Kept for saving at once, laid out only when there is a page to show them on.
    QCOMPARE(memo->Lines().size(), lines + 2);
    QCOMPARE(memo->document()->blockCount(), blocks);

    demo.window.UpperTabs()->setCurrentIndex(2);
    QVERIFY(memo->isVisible());
    const QStringList shown = memo->toPlainText().split(QLatin1Char('\n'));
    // Guards the index below: with 20 lines, size - 2 is 18, the last but one.
    QVERIFY(shown.size() >= 2);
    QVERIFY2(shown[shown.size() - 2].endsWith(QStringLiteral("first of two")),
             qPrintable(shown.join('|')));
    QVERIFY(shown.last().endsWith(QStringLiteral("second of two")));
    // The last block holds the last message, so no empty block trails it.
    QCOMPARE(memo->document()->lastBlock().text(), shown.last());

    demo.desktop.Log().LogActivity("third, with the page up");
    // Checked with no event loop turn in between: a visible page must lay the line out within the
    // call.
    QVERIFY(memo->toPlainText().endsWith(QStringLiteral("third, with the page up")));

    // Cleared while hidden, nothing of before comes back when shown.
    demo.window.UpperTabs()->setCurrentIndex(0);
    // This line is still waiting to be laid out when the clear comes, so ClearLog has to drop
    // waiting lines as well as the shown ones.
    demo.desktop.Log().LogActivity("gone with the clear");
    memo->ClearLog();
    demo.window.UpperTabs()->setCurrentIndex(2);
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(memo->Lines().empty());
  }

  void theRescanButtonReadsEveryHeaderAgainBehindTheProgressWindow() {
    DemoDesktop& demo = fixture_.Shown();
    // Lets the first load's idle work finish, so the wait at the end of the test concerns the
    // rescan alone.
    QTRY_VERIFY(!demo.window.IdleWorkRunning());
    veltor::testing::RomSpec extra;
    extra.title = "LATE ARRIVAL";
    extra.size = 32 * 1024;
    veltor::testing::WriteRom(fixture_.Home() / "roms" / "late.gb", extra);
    QTest::mouseClick(demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton1")),
                      Qt::LeftButton);
    // The scan is over when the click returns: 12 demo games plus the new file.
    QCOMPARE(demo.session().state.catalogue.Count(), 13);
    QCOMPARE(demo.window.ProgressWindowShows(), 2);
    QVERIFY(demo.session().state.flags.loadComplete);
    QVERIFY(demo.window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled());
    QTRY_VERIFY(!demo.window.IdleWorkRunning());  // the new row was stripped too
    demo.window.close();
  }

  void aListFileGivenAtStartIsLoadedAndItsGamesMarked() {
    const std::filesystem::path vxl = fixture_.Home() / "demo.vxl";
    std::vector<std::string> listed;
    {
      DemoDesktop& demo = fixture_.Shown();
      auto& s = demo.session();
      QVERIFY(s.list.AddFromCatalogue(s.state.catalogue, 1, false));
      QVERIFY(s.list.AddFromCatalogue(s.state.catalogue, 4, false));
      // A copy, because the list is compared after this desktop has closed.
      listed = s.list.Files();
      QVERIFY(veltor::multirom::SaveListFile(s.list, s.patches, vxl, demo.desktop.Log()));
      demo.window.close();
    }
    DemoDesktop& demo = fixture_.Make("flash16", {vxl.string()});
    ShowAndLoad(demo);
    // Vector equality compares the order of the files too, not just which ones are present.
    QCOMPARE(demo.session().list.Files(), listed);
    auto* model = demo.window.CatalogueView()->model();
    int marked = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
      // Each marked row adds 1, so the total is 2 only if no other row carries the mark.
      marked += model->index(r, 0).data(veltor::app::CatalogueModel::kInMultiRomRole).toBool();
    }
    QCOMPARE(marked, 2);
    demo.window.close();
  }

  // Damaged program files: each is named once among the log page's first lines, with what was
  // dropped and where its copy is; the close replaces the files, the copies stay as they were.
  void damagedProgramFilesAreKeptAndNamedAtStart() {
    veltor::testing::WriteDemoRomSet(fixture_.Home() / "roms");
    // A well-formed section naming the roms folder comes first, then a garbage line. The E is
    // written as \x45 because a plain E after \x7f would be read as another hex digit.
    const std::string settings =
        "[Software\\VELTOR\\SearchDirs]\r\n\"NrSearchDirs\"=dword:00000001\r\n"
        "\"SearchDir1\"=\"" +
        (fixture_.Home() / "roms").string() + "\"\r\n\x7f\x45LF garbage\r\n";
    // The length is given because the text starts with zero bytes, where a plain C string would
    // end: 3 zeros and 12 characters make 15.
    const std::string cache("\0\0\0 not a cache", 15);
    const std::string patches = "VELTOR v1.0 Patch Data\r\n!!! Do not modify !!!\r\n95E333 7\r\n";
    const std::string list = "not a list\r\n";
    const std::pair<const char*, const std::string*> files[] = {{"settings.ini", &settings},
                                                                {"cache.dat", &cache},
                                                                {"patch.dat", &patches},
                                                                {"games.vxl", &list}};
    for (const auto& [name, bytes] : files) {
      // The temporary stream closes at the end of the statement, so the bytes are on disk before
      // the desktop starts; binary mode keeps them exact.
      std::ofstream(fixture_.Home() / name, std::ios::binary) << *bytes;
    }
    {
      DemoDesktop& demo = fixture_.Make("flash16", {(fixture_.Home() / "games.vxl").string()});
      ShowAndLoad(demo);
      const QStringList lines = veltor::testing::LogText(demo).split(QLatin1Char('\n'));
      for (const auto& [name, bytes] : files) {
        const QString file = QString::fromStdString((fixture_.Home() / name).string());
        int seen = 0;
        int at = -1;
        for (int i = 0; i < lines.size(); ++i) {
          if (lines[i].contains(QStringLiteral("WARNING: %1 is damaged; ").arg(file))) {
            ++seen;
            at = i;
          }
        }
        // Must pass before the index is used: without a match it is still -1.
        QVERIFY2(seen == 1, qPrintable(name + QStringLiteral(": ") + lines.join('\n')));
        QVERIFY2(at < 8, qPrintable(lines.join('\n')));  // before the scan's own lines
        const QString line = lines[at];
        // The marker is 8 characters long. If it is missing, indexOf gives -1 and the sum is 7,
        // which the next check rejects.
        const int from = line.indexOf(QStringLiteral("kept as ")) + 8;
        QVERIFY2(from > 8, qPrintable(line));
        // Takes the path up to, but not including, the line's last character: in a 60-character
        // line with the path starting at 40, that is 19 characters.
        const std::string copy = line.mid(from, line.size() - from - 1).toStdString();
        QCOMPARE(Slurp(copy), *bytes);
      }
      demo.window.close();
    }
    // The close wrote the settings and the cache anew; their copies are all that is left.
    QVERIFY(Slurp(fixture_.Home() / "settings.ini") != settings);
    QVERIFY(Slurp(fixture_.Home() / "cache.dat") != cache);
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

// Supplies main with a QApplication and runs the slots; the moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FoldersAndLogTest)
#include "folders_and_log_test.moc"
