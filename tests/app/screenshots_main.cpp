// veltor-screenshots OUTDIR: renders every window and page of the desktop program, in a known
// state with the demo ROM set, to PNG files in OUTDIR (offscreen is enough: nothing is shown).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QLineEdit>

#include <QFocusEvent>
#include <QSpinBox>
#include "app/catalogue/catalogue_grid.h"
#include "app/catalogue/catalogue_search.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/rate_status.h"
#include "app/common/texts.h"
#include "app/dumper/dumper_window.h"
#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/options/options_dialog.h"
#include "app/patches/patch_page.h"
#include "app/progress/progress_window.h"
#include "app/sram/backups_dialog.h"
#include "demo_session.h"
#include "scripted_dialogs.h"

namespace {

bool Save(QWidget& w, const std::filesystem::path& file) {
  const bool ok = w.grab().save(QString::fromStdString(file.string()), "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", file.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool english =
      argc == 4 && std::string(argv[2]) == "--lang" && std::string(argv[3]) == "en";
  if (argc != 2 && !english) {
    std::fprintf(stderr, "usage: veltor-screenshots OUTDIR [--lang en]\n");
    return 2;
  }
  QApplication application(argc, argv);
  if (english && !veltor::app::InstallLanguage("en", {VELTOR_DATA_DIR})) {
    std::fprintf(stderr, "no English translation in %s\n", VELTOR_DATA_DIR);
    return 1;
  }
  const std::filesystem::path out = argv[1];
  const std::filesystem::path home = out / "home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  for (const char* name : {"VELTOR.INI", "brismenu.gbc"}) {
    std::filesystem::copy_file(std::filesystem::path(VELTOR_DATA_DIR) / name, home / name);
  }
  // Nothing of the user's desktop is touched by the association.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((home / "xdg").string()));

  bool ok = true;
  // No dialog ever waits for an answer here: every question is answered from the script.
  veltor::testing::ScriptedDialogs dialogs;
  {
    veltor::testing::DemoDesktop demo(home);
    veltor::app::MainWindow& form1 = demo.window;
    form1.resize(800, 550);
    form1.show();
    form1.RunDeferredLoad();
    form1.PollLinker();
    // A MultiROM with saves on the cartridge, for the SRAM page.
    const auto& cat = demo.session().state.catalogue;
    for (int row = 0; row < cat.Count(); ++row) {
      const std::string sram(cat.Entry(row).Cell(veltor::catalogue::Column::kSram));
      const double mbit =
          std::atof(std::string(cat.Entry(row).Cell(veltor::catalogue::Column::kMBit)).c_str());
      if (sram != "-" && sram.find("1024") == std::string::npos && mbit <= 4) {
        form1.MultiRom().AddCatalogueRow(row, true);
      }
    }
    form1.MultiRom().FlashMultiRom();
    form1.UpperTabs()->setCurrentIndex(1);
    form1.PollLinker();
    form1.UpperTabs()->setCurrentIndex(0);
    form1.Sram().BackUpSramBeforeWrite();  // a backup of the MultiROM's saves, for the backups list
    form1.MultiRom().ClearMultiRomList();
    // The MultiROM list holds most of the demo games, the first with a patch switched on.
    for (int row = 0; row < cat.Count() - 1; ++row) form1.MultiRom().AddCatalogueRow(row, true);
    form1.MultiRom().SelectListEntry(0);
    veltor::app::PatchPage& patches = *form1.Patches();
    patches.NewPatch();
    patches.DescriptionEdit()->setText(QStringLiteral("Infinite lives"));
    patches.CodeEdit()->setText(QStringLiteral("00A-17B-C49"));
    patches.NewPatch();
    patches.DescriptionEdit()->setText(QStringLiteral("Start on level 4"));
    patches.CodeEdit()->setText(QStringLiteral("3E8-ACF-E6E"));
    patches.ClickCheck(0);
    QApplication::processEvents();

    // Each page of each tab set in turn, the other set on its first page.
    for (QTabWidget* pages : {form1.UpperTabs(), form1.LowerTabs()}) {
      for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QApplication::processEvents();
        const std::string name = pages->widget(page)->objectName().toStdString();
        ok = Save(form1, out / ("Form1-" + name + ".png")) && ok;
      }
      pages->setCurrentIndex(0);
    }
    // The catalogue as its search field filters it.
    auto* search = form1.findChild<veltor::app::CatalogueSearch*>();
    search->Field()->setText(QStringLiteral("er"));
    // The field's clear button fades in and out.
    const auto fade = [] {
      QElapsedTimer fading;
      fading.start();
      while (fading.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    fade();
    ok = Save(form1, out / "Form1-TabSheet1-search.png") && ok;
    search->Field()->clear();
    fade();
    // The compact MultiROM bar in place of the lower tab set.
    form1.SetUpperTabsHeight(form1.Splitter()->height() - 45);
    form1.ApplySplitterRule();
    QApplication::processEvents();
    ok = Save(form1, out / "Form1-DropTarget1.png") && ok;
    form1.SetUpperTabsHeight(260);
    form1.ApplySplitterRule();

    // The smallest the window may be: the MultiROM and SRAM pages at 640 x 430.
    const QSize full = form1.size();
    form1.resize(640, 430);
    form1.SetUpperTabsHeight(200);
    form1.ApplySplitterRule();
    for (int page : {0, 1}) {
      form1.UpperTabs()->setCurrentIndex(page);
      QApplication::processEvents();
      const char* name = page == 0 ? "Form1-640x430.png" : "Form1-640x430-SRAM.png";
      ok = Save(form1, out / name) && ok;
    }
    form1.UpperTabs()->setCurrentIndex(0);
    // A large screen's window: every catalogue column, SRAM and Share the last, inside the grid.
    form1.resize(1920, 1050);
    QApplication::processEvents();
    ok = Save(form1, out / "Form1-1920x1050.png") && ok;
    form1.resize(full);
    form1.SetUpperTabsHeight(260);
    form1.ApplySplitterRule();

    // The Share warning over the window.
    form1.ShareWarningBox()->ShowOver(&form1);
    QApplication::processEvents();
    ok = Save(*form1.ShareWarningBox(), out / "Form2.png") && ok;
    form1.ShareWarningBox()->hide();

    // The ROM dumper after a dump of the MultiROM's first banks, with its report.
    if (veltor::app::DumperWindow* form5 = form1.DumperBox()) {
      form1.Dumper()->ShowDumper();
      form5->BankCountBox()->setValue(4);
      dialogs.saveFile = QString::fromStdString((home / "dump.gbc").string());
      form5->DumpCartridge();
      QApplication::processEvents();
      ok = Save(*form5, out / "Form5.png") && ok;
      form5->hide();
    }
    // The colour editor on a monochrome game, its second background colour chosen.
    for (int row = 0; row < cat.Count(); ++row) {
      if (cat.Entry(row).Cell(veltor::catalogue::Column::kCgb) != "No") continue;
      form1.CatalogueView()->setCurrentIndex(form1.CatalogueView()->model()->index(row, 0));
      emit form1.CatalogueView()->EditRequested();
      QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
      QApplication::sendEvent(form1.ColourEditorBox()->Field(5), &in);
      QApplication::processEvents();
      ok = Save(*form1.ColourEditorBox(), out / "Form6.png") && ok;
      form1.ColourEditorBox()->hide();
      break;
    }
    // The backups of the program folder.
    form1.Sram().ShowBackups();
    QApplication::processEvents();
    ok = Save(*form1.Backups(), out / "BackupsDialog.png") && ok;
    form1.Backups()->hide();

    // The menu preview after a second of running.
    form1.MultiRom().ShowPreview();
    if (veltor::app::PreviewWindow* preview = form1.Preview()) {
      preview->FrameTimer().stop();
      preview->RunFrames(60);
      QApplication::processEvents();
      ok = Save(*preview, out / "PreviewWindow.png") && ok;
      preview->close();
    }

    // The progress window halfway through a scan, with its speed line, and the options dialog.
    veltor::app::ProgressWindow& form3 = *form1.ProgressBox();
    form3.show();
    {
      struct SteppedClock final : veltor::base::Clock {
        std::uint64_t micros = 0;
        std::uint64_t NowMicros() const override { return micros; }
        void WaitMicros(std::uint64_t m) override { micros += m; }
      } clock;
      veltor::app::RateStatus rate(clock, 0, "file", form3.RateLabel(), &form3);
      rate.OnProgress(1, 20000, {});
      clock.micros = 4000000;
      rate.OnProgress(10000, 20000, {});
      ok = Save(form3, out / "Form3.png") && ok;
    }
    form3.hide();
    form1.Options()->show();
    QApplication::processEvents();
    ok = Save(*form1.Options(), out / "Form4.png") && ok;
    // As a 640 x 480 screen has it: the groups scroll above OK.
    form1.Options()->FitInto(QRect(0, 0, 640, 480));
    QApplication::processEvents();
    ok = Save(*form1.Options(), out / "Form4-640x480.png") && ok;
    form1.Options()->Ok();
    form1.close();
  }
  std::filesystem::remove_all(home);
  for (const QString& e : dialogs.errors) std::fprintf(stderr, "error box: %s\n", qPrintable(e));
  return ok && dialogs.errors.isEmpty() ? 0 : 1;
}
