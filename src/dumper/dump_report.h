#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dumper/dat_file.h"

namespace veltor::catalogue {
class TitleDatabase;
}

namespace veltor::dumper {

// What a well-kept digest library computed over a whole file. The core never computes these
// itself; the platform layer fills them in (lower-case hex for MD5 and SHA-1).
struct FileDigests {
  std::uint32_t crc32 = 0;
  std::string md5;
  std::string sha1;
};

// Everything that says whether an image file (a dump, or any file handed to verify) is good.
struct DumpReport {
  std::uint64_t fileSize = 0;
  std::string
      title;  // the header's title (15 characters on a Color image), trailing spaces dropped
  bool logoValid = false;
  std::uint8_t headerChecksumStored = 0;
  std::uint8_t headerChecksumComputed = 0;
  std::uint16_t globalChecksumStored = 0;
  std::uint16_t globalChecksumComputed = 0;
  // An image of our own MultiROM builder carries the menu's global checksum, not one over the
  // whole image: it is shown, not judged.
  bool ourMultiRom = false;
  bool globalChecksumJudged = true;
  std::uint8_t romSizeCode = 0;
  std::optional<std::uint64_t> declaredSize;  // unset for a ROM size code no cartridge uses
  FileDigests digests;
  std::string romKey;                       // CRC and CC as the title database keys them
  std::optional<std::string> titleDbEntry;  // the database's title for that key

  // The reasons the file is suspect, in the order the report shows its lines; none: good.
  std::vector<std::string> problems;
  // One per DAT file checked against (none when no DAT is set); a line each in the report.
  std::vector<DatCheck> datChecks;
  bool Suspect() const { return !problems.empty(); }
};

// Judges the image bytes. `digests` are those of the same bytes.
DumpReport MakeDumpReport(std::span<const std::uint8_t> image, const FileDigests& digests,
                          const catalogue::TitleDatabase& titles);

// Looks the report's CRC32, size and SHA-1 up in each DAT.
void CheckReportAgainstDats(DumpReport& report, const std::vector<DatFile>& dats);

// Sum of every byte but the two that hold it (0x14E, 0x14F), modulo 65536.
std::uint16_t GlobalChecksum(std::span<const std::uint8_t> image);

// A CRC32 as the eight lower-case hex digits the digest tools print.
std::string Crc32Text(std::uint32_t crc);

// The report as indented text lines, one per field, for the console and the dump log.
std::vector<std::string> DumpReportLines(const DumpReport& report);

}  // namespace veltor::dumper
