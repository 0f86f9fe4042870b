#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"

namespace veltor::dumper {

// The preservation groups' lists of known good dumps: the XML format of the Logiqx tools and
// the older clrmamepro text format. Files above this size are refused before they are read.
inline constexpr std::uint64_t kDatFileLimit = 256u << 20;

// One entry. Its SHA-1 (40 hex digits) and its game's name (XML entities still in) are kept in
// two texts beside the entries, by place, and read only for an entry whose CRC32 matches.
struct DatRom {
  std::uint32_t crc = 0;
  std::uint32_t sha1At = 0;
  std::uint64_t size = 0;
  std::uint32_t gameAt = 0;
  std::uint32_t gameLength = 0;
  bool hasSize = false;
  bool hasSha1 = false;
};

// What a reader makes of a DAT's text, before it is indexed.
struct DatParts {
  std::vector<DatRom> roms;
  std::string names;  // the games' names one after the other, as the file spells them
  std::string sha1s;  // the entries' SHA-1s, 40 hex digits each
  std::string name;
  std::string why;
};

struct DatCheck {
  enum class Kind : std::uint8_t { kMatch, kCrcOnly, kNotListed };
  Kind kind = Kind::kNotListed;
  std::string game;  // the entry's game, entities decoded (kMatch, kCrcOnly)
  std::string datName;
  std::string mismatch;  // kCrcOnly: "size" or "SHA-1"
};

class DatFile {
 public:
  // Reads and indexes a DAT file. Unset, with `why` saying so, for a file above 256 MiB, one
  // that is not a regular file or cannot be read, and one that is not a DAT (bad XML, a
  // clrmamepro file whose brackets do not close, no ROM entries).
  static std::optional<DatFile> Load(const std::filesystem::path& file, std::string& why);
  // The same over text in memory; `fallbackName` names it when its header names nothing.
  static std::optional<DatFile> Parse(std::string_view text, std::string fallbackName,
                                      std::string& why);

  // The header's name ("Nintendo - Game Boy"), else the file's name without its extension.
  const std::string& Name() const { return name_; }
  std::size_t RomCount() const { return roms_.size(); }

  // The first entry (in file order) whose CRC32 and size match, and whose SHA-1 too when both
  // have one; else the first whose CRC32 alone matches (kCrcOnly); else kNotListed.
  // `sha1Hex` is lower- or upper-case hex, or empty when it is not known.
  DatCheck Check(std::uint32_t crc, std::uint64_t size, std::string_view sha1Hex) const;

 private:
  DatFile() = default;
  // `text` holds `size` bytes and a zero byte after them.
  static std::optional<DatFile> FromParts(DatParts& parts, bool xml, std::string fallbackName,
                                          std::string& why);
  std::string GameName(const DatRom& rom) const;

  std::string names_;
  std::string sha1s_;
  std::string name_;
  bool xml_ = false;
  std::vector<DatRom> roms_;  // in file order
  // The first few look-ups walk the entries; after them an index by CRC32 is built, so one
  // image costs no sort and a whole catalogue no walk per row.
  mutable std::size_t checks_ = 0;
  mutable std::vector<std::uint64_t> byCrc_;  // CRC32 << 32 | entry
};

// The DAT files a check uses, each loaded once; a refused one is logged ("WARNING: DAT file
// FILE refused: REASON.") and the others are used.
std::vector<DatFile> LoadDatFiles(const std::vector<std::string>& files, base::ActivityLog* log);

// One line per DAT: "DAT: "GAME" in NAME", "DAT: not in NAME", or for a CRC32 alone
// "WARNING: DAT: the CRC32 matches "GAME" in NAME, but not its size".
std::string DatCheckLine(const DatCheck& check);
std::vector<DatCheck> CheckAgainstDats(const std::vector<DatFile>& dats, std::uint32_t crc,
                                       std::uint64_t size, std::string_view sha1Hex);

// The DatFiles setting: one file a line.
std::vector<std::string> SplitDatFilesSetting(std::string_view value);
std::string JoinDatFilesSetting(const std::vector<std::string>& files);

}  // namespace veltor::dumper
