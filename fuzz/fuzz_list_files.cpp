// Any bytes as a .vxl list and as a .qnf list: loading never crashes, never makes more than
// 4,096 entries, and once saved a list loads back to the same text (the first save may differ
// from the input: line-break bytes inside fields become spaces).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "multirom/list_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltor;
  // One folder for the whole run, removed when the run ends (libFuzzer ends with exit()).
  static const struct Scratch {
    Scratch()
        : path(std::filesystem::temp_directory_path() /
               ("veltor-fuzz-" + std::to_string(getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  } scratch;
  const std::filesystem::path& dir = scratch.path;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  base::WriteFileAtomically(dir / "in.vxl", bytes);
  base::SimulatedClock clock;
  base::EventPump pump;
  base::ActivityLog log(clock, pump);
  multirom::MultiRomList list;
  catalogue::RomCatalogue cat;
  patches::PatchStore store;
  multirom::LoadListFile(dir / "in.vxl", list, cat, store, log);
  if (list.Count() > multirom::kMaxMultiRomEntries) std::abort();
  if (!list.Empty()) {
    auto roundTrip = [&](const std::string& text, std::string& out) {
      base::WriteFileAtomically(dir / "again.vxl", text);
      multirom::MultiRomList again;
      patches::PatchStore againStore;
      multirom::LoadListFile(dir / "again.vxl", again, cat, againStore, log);
      out = multirom::ListFileText(again, againStore);
    };
    std::string once;
    std::string twice;
    roundTrip(multirom::ListFileText(list, store), once);
    roundTrip(once, twice);
    if (once != twice) std::abort();
  }
  catalogue::TitleDatabase titles;
  multirom::ImportQnfFile(dir / "in.vxl", list, cat, titles, store, base::DefaultFileAccess(), log,
                          pump);
  if (list.Count() > multirom::kMaxMultiRomEntries) std::abort();
  return 0;
}
