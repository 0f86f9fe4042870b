// The keyboard: Ctrl+O and Ctrl+S load and save a list, F5 rescans, Enter adds the catalogue's
// current row, Delete removes in the folder list, the menu key and Shift+F10 open the grids'
// pop-up menus; every key stays off while the window's controls are locked.
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "app/catalogue/catalogue_grid.h"
#include "app/common/texts.h"
#include "app/multirom/multirom_grid.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::CatalogueRowOf;
using veltor::testing::Child;
using veltor::testing::DemoDesktop;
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
    demo.window.UnlockMainControls();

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

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
