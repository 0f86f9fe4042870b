/*
 * Builds a MultiROM image, a patched menu ROM followed by the listed games at 32 KiB boundaries,
 * and sends it to a file on disk or to the flash writer. Both routes go through BuildInto, which
 * allots save RAM, checks the list against the menu's limits, fills the menu table, opens the
 * output and then streams the games. The menu is written twice, because titles are looked up in
 * each game's patched image and the header checksum depends on the finished header. The saving and
 * flashing functions add their own checks and messages around that shared build.
 */
#include "multirom/builder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_handle.h"
#include "base/text_compare.h"
#include "base/text_file.h"
#include "multirom/menu_hand_off.h"
#include "rom/hex.h"
#include "rom/menu_table.h"
#include "rom/stripping.h"

namespace veltor::multirom {

namespace {

using catalogue::Column;
namespace mt = rom::menu_table;

using base::FilePtr;

// Gives 0 to 99, and 0 when either character is missing or not a digit, so malformed colour text
// turns into a zero component instead of an error.
int TwoDigits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) return 0;
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return (a - '0') * 10 + (b - '0');
}

// Stores the low byte first: 0x7FFF becomes FF 7F.
void PutWord(std::span<std::uint8_t> buffer, std::size_t at, std::uint16_t value) {
  buffer[at] = static_cast<std::uint8_t>(value & 0xFF);
  buffer[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The first `size` bytes of a file; shorter files are an error, as for any game that shrank
// since it was added. The size a list claims is checked against the file before anything is
// allocated for it.
void ReadGame(const std::string& path, std::uint64_t size, std::vector<std::uint8_t>& into) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) base::ThrowFileError(errno, false, "Cannot open", path);
  // The end stays -1 when the seek fails, so one test below covers a failed seek to the end, a
  // failed tell and a failed rewind.
  long end = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) end = std::ftell(file.get());
  if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    base::ThrowFileError(errno, false, "Cannot read", path);
  }
  if (size > static_cast<std::uint64_t>(end) || size > base::file_limit::kRomImage) {
    throw base::FileError(base::io_error::kDiskReadError, "Read beyond end of file " + path);
  }
  into.resize(size);
  // Still checked after the size test, because a read can fail or the file can shrink in between.
  if (std::fread(into.data(), 1, size, file.get()) != size) {
    throw base::FileError(base::io_error::kDiskReadError, "Read beyond end of file " + path);
  }
}

// The error_code overload keeps this from throwing: a path that can't be examined counts as
// missing, and so does a directory.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The title field is 18 bytes. A shorter title gets a zero after its last character, while one of
// 18 or more is cut and has no terminator.
void WriteTitle(std::span<std::uint8_t> buffer, std::size_t entry, std::string_view title) {
  const std::size_t n = std::min<std::size_t>(title.size(), 18);
  std::copy_n(title.begin(), n, buffer.begin() + static_cast<std::ptrdiff_t>(entry));
  if (n < 18) buffer[entry + n] = 0;
}

}  // namespace

// Packs three decimal pairs into 15-bit colour with red lowest: "310000" gives 31, and "313131"
// gives 31 + 992 + 31744 = 0x7FFF. Each pair has to be 00 to 31 to stay within its five bits.
std::uint16_t ColourTextToGbc(std::string_view sixChars) {
  const int red = TwoDigits(sixChars, 0);
  const int green = TwoDigits(sixChars, 2);
  const int blue = TwoDigits(sixChars, 4);
  return static_cast<std::uint16_t>(red + 32 * green + 1024 * blue);
}

// The result holds four background colours at 0 to 3, object colours at 4 to 7 and window colours
// at 8 to 11. The object text supplies just three colours, so slot 4 is fixed at zero. A colour
// beyond the end of its text is zero too.
std::array<std::uint16_t, 12> PaletteTextToColours(std::string_view bg, std::string_view obj,
                                                   std::string_view win) {
  auto colourAt = [](std::string_view text, std::size_t k) {
    const std::size_t at = 1 + 8 * k;  // character positions 2, 10, 18, 26
    return at < text.size() ? ColourTextToGbc(text.substr(at, 6)) : std::uint16_t{0};
  };
  std::array<std::uint16_t, 12> c{};
  for (std::size_t k = 0; k < 4; ++k) c[k] = colourAt(bg, k);
  c[4] = 0x0000;
  for (std::size_t k = 0; k < 3; ++k) c[5 + k] = colourAt(obj, k);
  for (std::size_t k = 0; k < 4; ++k) c[8 + k] = colourAt(win, k);
  return c;
}

// The mask is the number of 32 KiB units, rounded up to a power of two, minus one. A 384 KiB game
// falls under the 512 limit and gets 15, for units 0 to 15.
std::uint8_t RomSizeMask(std::uint64_t size) {
  const std::uint64_t kb = size / 1024;
  if (kb <= 32) return 0;
  if (kb <= 64) return 1;
  if (kb <= 128) return 3;
  if (kb <= 256) return 7;
  if (kb <= 512) return 15;
  if (kb <= 1024) return 31;
  if (kb <= 2048) return 63;
  if (kb <= 4096) return 127;
  return 255;
}

// Finds the smallest code whose 2 << code banks hold the image, stopping at 8. For 40 banks the
// limit doubles from 2 to 64 and the code is 5.
std::uint8_t RomSizeCodeForBanks(std::uint64_t banks) {
  std::uint8_t code = 0;
  for (std::uint64_t limit = 2; code < 8 && banks > limit; limit *= 2) ++code;
  return code;
}

// The Game Boy header checksum over 0x134 to 0x14C, wrapping at 8 bits: 25 zero bytes give 0xE7.
// An image that ends earlier is summed as far as it goes.
std::uint8_t HeaderChecksum(std::span<const std::uint8_t> image) {
  std::uint8_t x = 0;
  for (std::size_t i = 0x134; i <= 0x14C && i < image.size(); ++i) {
    x = static_cast<std::uint8_t>(x - image[i] - 1);
  }
  return x;
}

namespace {

// The image goes either into a file replaced as a whole or into an open scratch file.
class StreamSink {
 public:
  // Borrows the open file without closing it, so the file must outlive the sink. The name is used
  // for error messages alone.
  StreamSink(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  void Write(const void* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
      base::ThrowFileError(errno, true, "Cannot write", name_);
    }
  }
  // Overwrites earlier bytes and then returns to the end of the file, so a later Write appends
  // again.
  void WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (std::fflush(file_) != 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
      base::ThrowFileError(errno, true, "Cannot write", name_);
    }
    Write(data, size);
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_END) != 0) {
      base::ThrowFileError(errno, true, "Cannot write", name_);
    }
  }

 private:
  std::FILE* file_;
  std::string name_;
};

// `open()` is called only once the list was accepted, so a refused build creates no file.
template <typename OpenSink>
BuildResult BuildInto(const BuildSources& s, OpenSink&& open) {
  BuildResult result;
  const std::vector<MultiRomEntry>& entries = s.list.Entries();
  const SramLayout layout = AllocateSram(entries, s.cartSramBanks);
  result.sramBanks = layout.banks;
  // This exit leaves the error text empty, unlike the refusals below. The callers that need a
  // message make the SRAM and empty-list checks themselves first.
  if (layout.banks > s.cartSramBanks || entries.empty()) return result;

  // The menu describes at most as many games as its table holds and start units up to 255;
  // a list beyond that is refused before anything is written.
  // Which files are there is decided once, so the table and the games written always agree.
  std::vector<std::size_t> included;
  std::vector<bool> present(entries.size(), false);
  // Counting starts at 1 because the menu occupies unit 0.
  std::uint64_t units = 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!FileExists(entries[i].Cell(Column::kFile))) continue;
    present[i] = true;
    // The start unit is stored in one byte, so 255 is the last usable start. Only the first game
    // past it is reported; the loop goes on counting the rest.
    if (units > 255 && result.status != BuildResult::Status::kRefused) {
      result.status = BuildResult::Status::kRefused;
      result.error = "ERROR: MultiROM too big. Game " + std::to_string(included.size() + 1) +
                     " would start beyond ROM unit 255.";
    }
    // Keeps list positions, not table positions, since the SRAM layout was made from the whole
    // list and is indexed the same way.
    included.push_back(i);
    units += rom::UnitsOf(entries[i].Size());
  }
  if (result.status != BuildResult::Status::kRefused &&
      kTableStart + included.size() * kMenuEntrySize > kMenuSize) {
    result.status = BuildResult::Status::kRefused;
    result.error = "ERROR: Too many games for the menu (" + std::to_string(included.size()) + ").";
  }
  if (result.status == BuildResult::Status::kRefused) {
    // Refusals are logged here, so callers only need to show the error box.
    s.log.LogActivity(result.error);
    return result;
  }

  std::vector<std::uint8_t> menu;
  // Read before the sink is opened: a missing or short menu ROM throws without any output having
  // been created.
  ReadGame((s.programDir / kMenuRomFile).string(), kMenuSize, menu);
  menu.resize(kMenuSize);
  result.previewOnlyMenu = IsPreviewOnlyMenu(menu);
  menu[mt::kMenuSettings] = s.menu.advancedMenu ? 1 : 0;
  // Skips the first character of the colour text. The min keeps substr from throwing on an empty
  // string, which then gives colour 0.
  PutWord(menu, mt::kForeColour,
          ColourTextToGbc(std::string_view(s.menu.foreColor)
                              .substr(std::min<std::size_t>(1, s.menu.foreColor.size()))));
  PutWord(menu, mt::kBackColour,
          ColourTextToGbc(std::string_view(s.menu.backColor)
                              .substr(std::min<std::size_t>(1, s.menu.backColor.size()))));

  std::size_t entry = kTableStart;
  std::uint64_t unit = 1;
  for (std::size_t i : included) {
    const MultiRomEntry& e = entries[i];
    const SramAllocation& a = layout.entries[i];
    if (base::AsciiUpperCopy(e.Cell(Column::kCgb)) == "YES") menu[entry + mt::kCgb] = mt::kYes;
    const std::uint64_t size = e.Size();
    menu[entry + mt::kRomSizeMask] = RomSizeMask(size);
    // Must advance exactly as the counting loop above did, because the games are later streamed in
    // this order with no record of their offsets.
    menu[entry + mt::kStartUnit] = static_cast<std::uint8_t>(unit);
    unit += rom::UnitsOf(size);
    switch (a.type) {
      case rom::SaveKind::kSlots2Kbit:
      case rom::SaveKind::kSlots16Kbit:
        menu[entry + mt::kHasSave] = mt::kYes;
        menu[entry + mt::kSramBank] = static_cast<std::uint8_t>(a.bank);
        menu[entry + mt::kSlot] = a.slotCode;
        break;
      case rom::SaveKind::kBank64Kbit:
        menu[entry + mt::kHasSave] = mt::kYes;
        menu[entry + mt::kSramBank] = static_cast<std::uint8_t>(a.bank);
        break;
      case rom::SaveKind::kBanks256Kbit:
        menu[entry + mt::kHasSave] = mt::kYes;
        // A 256 Kbit save takes four 8 KiB banks; the added constant distinguishes it from a
        // single-bank save in the same byte.
        menu[entry + mt::kSramBank] = static_cast<std::uint8_t>(a.bank + mt::kFourBankSave);
        break;
      default:
        menu[entry + mt::kHasSave] = 0x00;
        break;
    }
    const auto colours = PaletteTextToColours(e.bgPalette, e.objPalette, e.winPalette);
    for (std::size_t k = 0; k < colours.size(); ++k) {
      PutWord(menu, entry + mt::kPalettes + 2 * k, colours[k]);
    }
    entry += kMenuEntrySize;
  }
  menu[mt::kCount] = static_cast<std::uint8_t>(included.size());
  // Each 32 KiB unit is two 16 KiB banks, and the count includes the menu's unit. This byte lies
  // in the checksummed range, so it has to be set before the checksum is taken.
  menu[0x148] = RomSizeCodeForBanks(units * 2);

  // From here on output exists. This first copy of the menu reserves its place and is overwritten
  // once the titles are known.
  auto& writer = open();
  writer.Write(menu.data(), menu.size());
  std::vector<std::uint8_t> image;
  std::vector<std::string> titles;
  std::uint64_t written = kMenuSize;
  const auto games = static_cast<std::int64_t>(included.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MultiRomEntry& e = entries[i];
    const std::string& file = e.Cell(Column::kFile);
    // The number of titles gathered so far doubles as the count of finished games, as missing
    // files add none.
    if (present[i] && s.progress != nullptr) {
      s.progress->OnProgress(static_cast<std::int64_t>(titles.size()), games,
                             e.Cell(Column::kTitle));
    }
    if (!present[i]) {
      s.log.LogActivity("WARNING: File " + file + " not found. File not added to MultiROM.");
      continue;
    }
    const std::uint64_t size = e.Size();
    // A BPS or UPS patch names the CRC32 of the whole unpatched file: it comes first, over the
    // whole file, and the row's size is its result's; the game's other patches follow.
    const patches::PatchDefinition* whole = s.patches.ActiveWholeFilePatch(e.RomKey());
    std::optional<std::vector<std::uint8_t>> patched;
    if (whole != nullptr) {
      std::string refusal;
      patched = patches::ApplyWholeFilePatch(file, whole->code, refusal);
      // A refused patch doesn't stop the build: the game is read from its unpatched file below.
      if (!patched) s.log.LogActivity("WARNING: " + refusal + " Patch not applied.");
    }
    if (patched) {
      image = std::move(*patched);
      // The table's start units were worked out from the row's size, so the patched result is cut
      // or padded with 0xFF to that size. Otherwise every later game would be displaced.
      image.resize(size, 0xFF);
    } else {
      ReadGame(file, size, image);
    }
    patches::ApplyActivePatches(image, e.RomKey(), image.size(), s.patches, &s.log);
    std::string title = e.Cell(Column::kTitle);
    // The lookup reads header bytes up to 0x14F. It uses the checksums as they stand after
    // patching, and the row's own title remains when nothing matches.
    if (image.size() >= 0x150) {
      const int hit = s.titles.FindTitleEntry(
          rom::WordToHex(static_cast<std::uint16_t>(image[0x14E] << 8 | image[0x14F])),
          rom::ByteToHex(image[0x14D]));
      if (hit >= 0) title = s.titles.Entry(hit).title;
    }
    titles.push_back(std::move(title));
    writer.Write(image.data(), image.size());
    written += image.size();
    // Every game starts at a unit boundary; the gap is left erased.
    const std::uint64_t end = (written + 0x7FFF) / 0x8000 * 0x8000;
    // With 0x14000 bytes written, the end rounds up to 0x18000 and 0x4000 bytes of 0xFF follow. At
    // an exact boundary nothing is added.
    if (end > written) {
      const std::vector<std::uint8_t> gap(end - written, 0xFF);
      writer.Write(gap.data(), gap.size());
      written = end;
    }
  }
  // Titles were gathered in list order for present files only, so the k-th title belongs to the
  // k-th table entry.
  for (std::size_t k = 0; k < titles.size(); ++k) {
    WriteTitle(menu, kTableStart + k * kMenuEntrySize, titles[k]);
  }
  menu[0x14D] = HeaderChecksum(menu);
  writer.WriteAt(0, menu.data(), menu.size());
  if (s.progress != nullptr) s.progress->OnProgress(games, games, "");

  result.status = BuildResult::Status::kWritten;
  result.games = static_cast<int>(included.size());
  result.units = static_cast<int>(units);
  return result;
}

}  // namespace

BuildResult BuildMultiRom(const BuildSources& s, const std::filesystem::path& out) {
  std::optional<base::AtomicFileWriter> writer;
  BuildResult r = BuildInto(s, [&]() -> base::AtomicFileWriter& { return writer.emplace(out); });
  // Reached only when BuildInto returns normally. An exception skips the commit, and a refused
  // build never created a writer.
  if (writer) writer->Commit();
  return r;
}

// Checks SRAM before emptiness. Too much SRAM is both logged and shown in a box, while an empty
// list is only logged.
bool CanSaveMultiRom(const BuildSources& s, base::ErrorBox& errorBox) {
  const SramLayout layout = AllocateSram(s.list.Entries(), s.cartSramBanks);
  // More banks than the inserted cartridge has would make the build write nothing; saying so is
  // better than claiming a save.
  if (layout.banks > 16 || layout.banks > s.cartSramBanks) {
    s.log.LogActivity("FLASH ERROR: Too much SRAM used.");
    errorBox.ShowError("ERROR: Too much SRAM used.");
    return false;
  }
  if (s.list.Empty()) {
    s.log.LogActivity("ERROR: Can't build MultiROM. No ROMs in list.");
    return false;
  }
  return true;
}

// Both output pointers may be null. The build result is handed over even when the build was
// refused, but the directory is set only after a successful save.
bool SaveMultiRomToDisk(const BuildSources& s, const std::filesystem::path& out,
                        base::ErrorBox& errorBox, std::string* multiRomDir, BuildResult* built) {
  if (!CanSaveMultiRom(s, errorBox)) return false;
  const BuildResult r = BuildMultiRom(s, out);
  if (built != nullptr) *built = r;
  if (r.status == BuildResult::Status::kRefused) {
    errorBox.ShowError(r.error);
    return false;
  }
  if (r.status != BuildResult::Status::kWritten) return false;
  if (multiRomDir != nullptr) *multiRomDir = out.parent_path().string();
  s.log.LogActivity("MultiROM saved to " + out.string());
  if (r.previewOnlyMenu) s.log.LogActivityOnce(kPreviewOnlyNote);
  return true;
}

// Returns true once the image has been handed to the writer, which says nothing about how the
// flashing itself went. Exceptions from the build pass through to the caller.
bool FlashMultiRom(const BuildSources& s, const FlashConditions& c,
                   const std::filesystem::path& tempDir, FlashWriter& writer,
                   base::ErrorBox& errorBox, const base::FileAccess& files) {
  auto refuse = [&](const char* logText, const char* boxText) {
    s.log.LogActivity(logText);
    errorBox.ShowError(boxText);
    return false;
  };
  // As the writer's own checks: busy first, and "not enabled" still said after it.
  if (c.linkerInUse) refuse("FLASH ERROR: Paravox busy.", "ERROR: Paravox busy.");
  if (!c.linkerUsable) {
    return refuse("FLASH ERROR: Paravox not enabled.", "ERROR: Paravot not enabled.");
  }
  // The busy case leaves here, after its message above, so that a linker both busy and unusable
  // gets both messages.
  if (c.linkerInUse) return false;
  if (c.cartSizeMbit == 0) {
    return refuse("FLASH ERROR: No Flashcart inserted.", "ERROR: No Flashcart inserted.");
  }
  if (s.list.Empty()) return refuse("FLASH ERROR: No ROMS selected.", "ERROR: No ROMs selected.");
  if (!c.fits) {
    return refuse("FLASH ERROR: MultiROM doesn't fit on cart", "ERROR: MultiROM is too big.");
  }
  if (AllocateSram(s.list.Entries(), s.cartSramBanks).banks > s.cartSramBanks) {
    return refuse("FLASH ERROR: Too much SRAM used.", "ERROR: Too much SRAM used.");
  }
  // The image lives only as this open file: another user's file of the usual name cannot block
  // the flash, two programs flashing at once each flash their own, and a killed run leaves
  // nothing in TempDir.
  base::FilePtr image;
  // Declared after the file it borrows, so it is destroyed first.
  std::optional<StreamSink> sink;
  const BuildResult r = BuildInto(s, [&]() -> StreamSink& {
    image = files.CreateScratchFile(tempDir, "veltor", ".gbc");
    return sink.emplace(image.get(), (tempDir / kFlashTempFile).string());
  });
  if (r.status == BuildResult::Status::kRefused) {
    errorBox.ShowError(r.error);
    return false;
  }
  // No file means the build stopped before opening its output. The flush moves buffered bytes out
  // before the writer is given the file.
  if (!image || std::fflush(image.get()) != 0) return false;
  // The writer itself notes, after its outcome, a menu that starts no games on a cartridge.
  writer.FlashOpenImage(image.get(), std::string(kFlashTempFile));
  return true;
}

}  // namespace veltor::multirom
