// veltor-desktop-files OUTDIR: the files that put the installed program on the desktop, made
// from the program's own artwork and the same texts the options dialog registers per user:
//   icons/hicolor/scalable/apps/veltor.svg and icons/hicolor/NxN/apps/veltor.png
//   applications/veltor.desktop
//   mime/packages/veltor-list.xml
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/common/artwork.h"
#include "platform/list_file_association.h"

namespace {

bool WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltor-desktop-files OUTDIR\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");  // painting needs no display
  QGuiApplication application(argc, argv);
  const std::filesystem::path out = argv[1];
  using namespace veltor;
  bool ok = true;
  const QByteArray svg = app::art::ProgramIconSvg();
  ok = WriteText(out / "icons/hicolor/scalable/apps/veltor.svg", svg.toStdString()) && ok;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path png = out / "icons/hicolor" / dir / "apps/veltor.png";
    std::filesystem::create_directories(png.parent_path());
    ok = app::art::ProgramIconImage(size).save(QString::fromStdString(png.string()), "PNG") && ok;
  }
  // The installed program is on the PATH: the entry names it, not a folder.
  ok = WriteText(out / "applications" / platform::kDesktopEntryId,
                 platform::DesktopEntryText("veltor %f", "veltor", false)) &&
       ok;
  ok = WriteText(out / "mime/packages/veltor-list.xml", platform::MimePackageText(false)) && ok;
  if (!ok) std::fprintf(stderr, "veltor-desktop-files: cannot write into %s\n", out.c_str());
  return ok ? 0 : 1;
}
