#pragma once

// What the tests of the windows over the cartridge's contents share: the virtual flash
// cartridge, the SRAM page's rows, a flashed MultiROM of games with saves, the focus moved.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "app/catalogue/catalogue_grid.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/grad_gauge.h"
#include "app/dumper/dumper_window.h"
#include "app/options/options_dialog.h"
#include "app/sram/backups_dialog.h"
#include "app/sram/sram_page.h"
#include "desktop_test_support.h"
#include "linker/virtual/cartridges.h"
#include "scripted_dialogs.h"
#include "sram/sram_manager.h"
#include "support/temp_dir.h"

namespace veltor::testing {

// The keyboard moves from one field to another, as the window sees it (an offscreen test
// window need not be the active one, so the focus events are sent).
inline void Focus(QWidget* from, QWidget* to) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(from, &out);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(to, &in);
}

inline veltor::linker::virt::FlashCartridge& Cart(DemoDesktop& demo) {
  auto* cart = dynamic_cast<veltor::linker::virt::FlashCartridge*>(
      demo.desktop.Stack().Virtual()->Cartridge());
  if (cart == nullptr) qFatal("no flash cartridge");
  return *cart;
}

// The SRAM page's rows as "TITLE|SIZE".
inline QStringList SramRows(DemoDesktop& demo) {
  QStringList rows;
  const QAbstractItemModel* m = demo.window.SramTab()->Grid()->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    rows << m->index(r, 0).data().toString().trimmed() + QLatin1Char('|') +
                m->index(r, 1).data().toString();
  }
  return rows;
}

// A MultiROM with saves flashed onto the 16 Mbit cartridge, then the SRAM page shown and polled.
inline void FlashGamesWithSaves(DemoDesktop& demo, ScriptedDialogs& dialogs) {
  for (const char* f : {"cave_runner.gb", "tetro_drop.gb", "tiny_chess.gb", "moon_farm.gbc"}) {
    demo.window.MultiRom().AddCatalogueRow(CatalogueRowOf(demo, f), true);
  }
  demo.window.MultiRom().FlashMultiRom();
  QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join('\n')));
  QVERIFY(LogText(demo).contains(QStringLiteral("MultiROM flashed OK")));
  demo.window.UpperTabs()->setCurrentIndex(1);
  demo.window.PollLinker();
}

}  // namespace veltor::testing
