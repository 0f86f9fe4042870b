// veltor-screenshots OUTDIR: renders every window and page of the desktop program, in a known
// state with the demo ROM set, to PNG files in OUTDIR (offscreen is enough: nothing is shown).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>

#include <QLineEdit>

#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/options/options_dialog.h"
#include "app/patches/patch_page.h"
#include "app/progress/progress_window.h"
#include "demo_session.h"

namespace {

bool Save(QWidget& w, const std::filesystem::path& file) {
  const bool ok = w.grab().save(QString::fromStdString(file.string()), "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", file.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltor-screenshots OUTDIR\n");
    return 2;
  }
  QApplication application(argc, argv);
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
  {
    veltor::testing::DemoDesktop demo(home);
    veltor::app::MainWindow& form1 = demo.window;
    form1.resize(800, 550);
    form1.show();
    form1.RunDeferredLoad();
    form1.PollLinker();
    // The MultiROM list holds most of the demo games, the first with a patch switched on.
    for (int row = 0; row < demo.session().state.catalogue.Count() - 1; ++row) {
      form1.AddCatalogueRow(row, true);
    }
    form1.SelectListEntry(0);
    veltor::app::PatchPage& patches = *form1.Patches();
    patches.NewPatch();
    patches.Edit1()->setText(QStringLiteral("Infinite lives"));
    patches.Edit2()->setText(QStringLiteral("00A-17B-C49"));
    patches.NewPatch();
    patches.Edit1()->setText(QStringLiteral("Start on level 4"));
    patches.Edit2()->setText(QStringLiteral("3E8-ACF-E6E"));
    patches.ClickCheck(0);
    QApplication::processEvents();

    // Each page of each tab set in turn, the other set on its first page.
    for (QTabWidget* pages : {form1.PageControl1(), form1.PageControl2()}) {
      for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QApplication::processEvents();
        const std::string name = pages->widget(page)->objectName().toStdString();
        ok = Save(form1, out / ("Form1-" + name + ".png")) && ok;
      }
      pages->setCurrentIndex(0);
    }
    // The compact MultiROM bar in place of the lower tab set.
    form1.SetUpperTabsHeight(form1.Splitter1()->height() - 45);
    form1.ApplySplitterRule();
    QApplication::processEvents();
    ok = Save(form1, out / "Form1-DropTarget1.png") && ok;
    form1.SetUpperTabsHeight(260);
    form1.ApplySplitterRule();

    // The Share warning over the window.
    form1.Form2()->ShowOver(&form1);
    QApplication::processEvents();
    ok = Save(*form1.Form2(), out / "Form2.png") && ok;
    form1.Form2()->hide();

    // The menu preview after a second of running.
    form1.ShowPreview();
    if (veltor::app::PreviewWindow* preview = form1.Preview()) {
      preview->FrameTimer().stop();
      preview->RunFrames(60);
      QApplication::processEvents();
      ok = Save(*preview, out / "PreviewWindow.png") && ok;
      preview->close();
    }

    // The progress window halfway, and the options dialog.
    veltor::app::ProgressWindow& form3 = *form1.Form3();
    form3.show();
    form3.OnProgress(50, 100, {});
    ok = Save(form3, out / "Form3.png") && ok;
    form3.hide();
    form1.Form4()->show();
    QApplication::processEvents();
    ok = Save(*form1.Form4(), out / "Form4.png") && ok;
    form1.Form4()->Ok();
    form1.close();
  }
  std::filesystem::remove_all(home);
  return ok ? 0 : 1;
}
