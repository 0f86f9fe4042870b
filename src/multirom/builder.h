#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/activity_log.h"
#include "base/file_access.h"
#include "base/progress.h"
#include "base/runtime_error_report.h"
#include "catalogue/title_database.h"
#include "linker/flash_image.h"
#include "multirom/capacity.h"
#include "multirom/multirom_list.h"
#include "patches/patch_store.h"
#include "rom/menu_table.h"

namespace veltor::multirom {

inline constexpr std::size_t kMenuSize = 0x8000;
inline constexpr std::size_t kMenuEntrySize = rom::menu_table::kEntrySize;
inline constexpr std::size_t kTableStart = rom::menu_table::kFirstEntry;
inline constexpr std::string_view kMenuRomFile = "brismenu.gbc";
inline constexpr std::string_view kFlashTempFile = "veltor.gbc";

// "RRGGBB" (two decimal digits each) as a 15-bit Game Boy Color colour. Components are not
// range-checked; a component that is not two decimal digits counts as 0.
std::uint16_t ColourTextToGbc(std::string_view sixChars);
// Four BG colours, then 0x0000 and the three OBJ colours, then four WIN colours.
std::array<std::uint16_t, 12> PaletteTextToColours(std::string_view bg, std::string_view obj,
                                                   std::string_view win);
// One less than the ROM units of the smallest power-of-two block holding `size` bytes.
std::uint8_t RomSizeMask(std::uint64_t size);
// The header ROM size code (0x00..0x08) for a number of 16 KiB banks.
std::uint8_t RomSizeCodeForBanks(std::uint64_t banks);
// x := x - byte - 1 over 0x134..0x14C.
std::uint8_t HeaderChecksum(std::span<const std::uint8_t> image);

struct MenuSettings {
  bool advancedMenu = true;
  std::string foreColor = "#000000";
  std::string backColor = "#313131";
};

// Everything a build reads.
struct BuildSources {
  const MultiRomList& list;
  const patches::PatchStore& patches;
  const catalogue::TitleDatabase& titles;
  std::filesystem::path programDir;  // holds brismenu.gbc
  MenuSettings menu;
  int cartSramBanks = 16;
  base::ActivityLog& log;
  base::ProgressObserver* progress = nullptr;  // games written of those included, with the title
};

struct BuildResult {
  enum class Status : std::uint8_t {
    kWritten,
    kNothing,  // empty list, or more SRAM banks than the cartridge has: silently nothing
    kRefused,  // a list the menu cannot describe; `error` says why (and was logged)
  };
  Status status = Status::kNothing;
  std::string error;
  int games = 0;  // included (files that exist)
  int units = 0;  // 32 KiB units of the image, the menu included
  int sramBanks = 0;
  bool previewOnlyMenu = false;  // the menu shows and previews the games, starts none on a cart
};

// Writes the MultiROM image: the menu (its settings bytes, ROM size code, table and header
// checksum) and every game whose file exists, each from the start of its 32 KiB unit, with its
// switched-on patches applied. The file is replaced as a whole or not at all. Throws
// base::FileError for a missing or short menu ROM, a game file shorter than its size, or an
// unwritable output.
BuildResult BuildMultiRom(const BuildSources& sources, const std::filesystem::path& out);

// The save path's checks, before its file is asked for: too much SRAM (the box and the log line)
// or an empty list (the log line). Answers whether the save may go on.
bool CanSaveMultiRom(const BuildSources& sources, base::ErrorBox& errorBox);
// The save-to-disk path with the file already chosen (the checks run again). Answers whether the
// image was written.
bool SaveMultiRomToDisk(const BuildSources& sources, const std::filesystem::path& out,
                        base::ErrorBox& errorBox, std::string* multiRomDir = nullptr,
                        BuildResult* built = nullptr);

using linker::FlashWriter;

// What the flash path checks about the linker and the cartridge.
struct FlashConditions {
  bool linkerUsable = false;
  int cartSizeMbit = 0;
  bool fits = false;  // the capacity display's result
  // Another cartridge operation holds the linker (or a flash runs): refused before the build.
  bool linkerInUse = false;
};

// The flash path: the five checks in order (log line + error box for the first that fails), the
// build into a private scratch file in TempDir (see FileAccess::CreateScratchFile; nothing of it
// outlives the call), and the hand-off of that open file to the writer. Answers whether the
// image went to the writer.
bool FlashMultiRom(const BuildSources& sources, const FlashConditions& conditions,
                   const std::filesystem::path& tempDir, FlashWriter& writer,
                   base::ErrorBox& errorBox,
                   const base::FileAccess& files = base::DefaultFileAccess());

}  // namespace veltor::multirom
