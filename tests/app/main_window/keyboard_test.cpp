// The keyboard: Ctrl+O and Ctrl+S load and save a list, F5 rescans, Enter adds the catalogue's
// current row, Delete removes in the folder list, the menu key and Shift+F10 open the grids' and
// the lists' pop-up menus; every key stays off while the window's controls are locked.
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/folders_page.h"
#include "app/common/texts.h"
#include "app/multirom/multirom_grid.h"
#include "app/patches/patch_page.h"
#include "app/sram/sram_page.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
using veltor::testing::MenuItem;
using veltor::testing::ScriptedDialogs;

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theWindowsKeysDoWhatTheirButtonsDo() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    demo.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&demo.window));
    ScriptedDialogs dialogs;
    auto* catalogue = demo.window.CatalogueView();

    // Enter adds the current row.
    catalogue->setFocus();
    catalogue->setCurrentIndex(catalogue->model()->index(CatalogueRowOf(demo, "tetro_drop.gb"), 0));
    QTest::keyClick(catalogue, Qt::Key_Return);
    QCOMPARE(demo.session().list.Count(), 1);

    QTest::keyClick(catalogue, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialogs.pickerCaptions.value(0), veltor::app::T("リスト保存"));
    QTest::keyClick(catalogue, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs.pickerCaptions.value(1), veltor::app::T("リスト読込"));
    const int shows = demo.window.ProgressWindowShows();
    QTest::keyClick(catalogue, Qt::Key_F5);
    QCOMPARE(demo.window.ProgressWindowShows(), shows + 1);

    // Locked controls hold the keys off.
    demo.window.LockMainControls();
    QTest::keyClick(catalogue, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(catalogue, Qt::Key_Return);
    QCOMPARE(dialogs.pickerCaptions.size(), 2);
    QCOMPARE(demo.session().list.Count(), 1);
    // The splitter's handle offers no resizing meanwhile: the cursor is the window's.
    QSplitterHandle* handle =
        demo.window.findChild<QSplitter*>(QStringLiteral("Splitter1"))->handle(1);
    QVERIFY(!handle->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(handle->cursor().shape(), Qt::ArrowCursor);
    demo.window.UnlockMainControls();
    QCOMPARE(handle->cursor().shape(), Qt::SplitVCursor);

    // The menu key and Shift+F10 open the grids' menus.
    QTest::keyClick(catalogue, Qt::Key_Menu);
    QTRY_VERIFY(catalogue->PopupMenu()->isVisible());
    catalogue->PopupMenu()->close();
    auto* list = demo.window.ListGrid();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(list->PopupMenu()->isVisible());
    list->PopupMenu()->close();
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

    // Delete in the folder list removes the selected folder.
    demo.window.UpperTabs()->setCurrentIndex(3);
    auto* folders = Child<QListWidget>(&demo.window, "ListBox1");
    QCOMPARE(folders->count(), 1);
    demo.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&demo.window));
    folders->setFocus();
    QTRY_VERIFY(folders->hasFocus());
    folders->setCurrentRow(0);
    folders->item(0)->setSelected(true);
    QTest::keyClick(folders, Qt::Key_Delete);
    QTRY_COMPARE(folders->count(), 0);
  }

  // The SRAM grid, the patch list and the folder list open their pop-up menus from the
  // keyboard as the two big grids do, over their current row; the patch list's menu holds its
  // buttons' commands, and a right-click there takes the patch under the mouse first.
  void theMenuKeyOpensTheSramPatchAndFolderMenus() {
    DemoDesktop& demo = fixture_.ReadyToFlash("flash16");
    demo.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&demo.window));
    ScriptedDialogs dialogs;
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, "cave_runner.gb"), true);
    veltor::app::PatchPage& patches = *demo.window.Patches();
    patches.NewPatch();
    patches.NewPatch();
    QCOMPARE(patches.PatchList()->count(), 2);
    struct Case {
      const char* what;
      QTabWidget* tabs;
      int page;
      QWidget* widget;
      QMenu* menu;
    };
    const Case cases[] = {
        {"SRAM grid", demo.window.UpperTabs(), 1, demo.window.SramTab()->Grid(),
         demo.window.SramTab()->Menu()},
        {"folder list", demo.window.UpperTabs(), 3,
         demo.window.Folders()->findChild<QWidget*>(QStringLiteral("ListBox1")),
         demo.window.Folders()->Menu()},
        {"patch list", demo.window.LowerTabs(), 1, patches.PatchList(), patches.Menu()},
    };
    for (const Case& c : cases) {
      QVERIFY2(c.widget != nullptr && c.menu != nullptr, c.what);
      c.tabs->setCurrentIndex(c.page);
      for (const auto& [key, modifiers] :
           {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        c.widget->setFocus();
        QTRY_VERIFY2(c.widget->hasFocus(), c.what);
        QTest::keyClick(c.widget, key, modifiers);
        QTRY_VERIFY2(c.menu->isVisible(), c.what);
        // Over the widget, where a right-click on it would open it.
        QVERIFY2(
            QRect(c.widget->mapToGlobal(QPoint(0, 0)), c.widget->size()).contains(c.menu->pos()),
            c.what);
        c.menu->close();
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
      }
      // F10 alone opens nothing.
      QTest::keyClick(c.widget, Qt::Key_F10);
      QVERIFY2(!c.menu->isVisible(), c.what);
    }

    // The patch list's menu: a right-click on the second patch selects it; delete removes that.
    QListWidget* list = patches.PatchList();
    list->setCurrentRow(0);
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    QTRY_VERIFY(patches.Menu()->isVisible());
    QCOMPARE(list->currentRow(), 1);
    patches.Menu()->close();
    patches.DescriptionEdit()->setText(QStringLiteral("second"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("second"));
    MenuItem(patches.Menu(), "DeletePatch1")->trigger();
    QCOMPARE(list->count(), 1);
    QVERIFY(list->item(0)->text() != QStringLiteral("second"));
    MenuItem(patches.Menu(), "NewPatch1")->trigger();
    QCOMPARE(list->count(), 2);
    // Locked controls hold the menu off as they hold the buttons.
    demo.window.LockMainControls();
    MenuItem(patches.Menu(), "DeletePatch1")->trigger();
    MenuItem(patches.Menu(), "NewPatch1")->trigger();
    QCOMPARE(list->count(), 2);
    demo.window.UnlockMainControls();
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
