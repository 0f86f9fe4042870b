#include "platform/gb_screen.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace veltor::platform {

namespace {

using StartFn = GbScreen* (*)(const std::uint8_t* image, std::size_t size, char* error,
                              std::size_t errorSize);

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path d = std::filesystem::weakly_canonical(dir, ec);
  if (ec || d.empty()) return false;
  const std::filesystem::path rel = file.lexically_relative(d);
  return !rel.empty() && *rel.begin() != "..";
}

// Beside the program, in the library folder next to its bin/, where the package puts it, and,
// for a program run from the build tree (its tests too), where that build put it. An installed
// program never loads code from a build tree it was once made in.
std::vector<std::filesystem::path> ModuleCandidates() {
  std::vector<std::filesystem::path> dirs;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    dirs.push_back(exe.parent_path());
    dirs.push_back(exe.parent_path().parent_path() / VELTOR_GB_MODULE_DIR);
  }
  dirs.emplace_back(VELTOR_GB_MODULE_INSTALL_DIR);
  if (!ec && IsInside(exe, VELTOR_GB_MODULE_BUILD_DIR))
    dirs.emplace_back(VELTOR_GB_MODULE_BUILD_DIR);
  return dirs;
}

StartFn LoadStart(std::string& error) {
  static StartFn start = nullptr;
  static std::string why;
  static bool tried = false;
  if (!tried) {
    tried = true;
    for (const auto& dir : ModuleCandidates()) {
      const std::filesystem::path file = dir / kGbModuleFile;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) {
        why = std::string(dlerror()) + " (the package veltor-preview brings what it needs)";
        continue;
      }
      start = reinterpret_cast<StartFn>(dlsym(module, "veltor_gb_start"));
      if (start != nullptr) break;
      why = file.string() + " has no emulator in it";
    }
    if (start == nullptr && why.empty()) {
      why = std::string("the emulator module ") + kGbModuleFile +
            " is not installed (the package " + kGbModulePackage + " brings it)";
    }
  }
  if (start == nullptr) error = why;
  return start;
}

}  // namespace

std::unique_ptr<GbScreen> StartGbScreen(std::vector<std::uint8_t> image, std::string& error) {
  const StartFn start = LoadStart(error);
  if (start == nullptr) return nullptr;
  char why[256] = {};
  std::unique_ptr<GbScreen> screen(start(image.data(), image.size(), why, sizeof why));
  if (!screen) error = why;
  return screen;
}

}  // namespace veltor::platform
