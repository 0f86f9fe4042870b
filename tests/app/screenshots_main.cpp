// veltor-screenshots OUTDIR: renders every window and page of the desktop program, in a known
// state with the demo ROM set, to PNG files in OUTDIR (offscreen is enough: nothing is shown).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>

#include "app/options/options_dialog.h"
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
