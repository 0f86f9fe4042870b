// veltor-screenshots OUTDIR: renders every window and page of the desktop program, in a known
// state with the demo ROM set, to PNG files in OUTDIR (offscreen is enough: nothing is shown).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>

#include "app/main_window/main_window.h"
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

  veltor::testing::DemoSession demo(home);
  veltor::app::MainWindow form1(demo.session);
  demo.log.SetSink(&form1);
  form1.ShowSearchFolders();
  form1.resize(800, 600);
  form1.show();
  demo.session.RunDeferredLoad();
  QApplication::processEvents();

  // Each page of each tab set in turn, the other set on its first page.
  bool ok = true;
  for (QTabWidget* pages : {form1.PageControl1(), form1.PageControl2()}) {
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QApplication::processEvents();
      const std::string name = pages->widget(page)->objectName().toStdString();
      ok = Save(form1, out / ("Form1-" + name + ".png")) && ok;
    }
    pages->setCurrentIndex(0);
  }
  demo.log.SetSink(nullptr);
  std::filesystem::remove_all(home);
  return ok ? 0 : 1;
}
