/*
 * Judges a Game Boy ROM image and puts the result into words. MakeDumpReport reads the header,
 * recomputes both checksums, looks the header up in the title database and collects the reasons
 * for doubt in `problems`. DumpReportLines later formats that filled report and never sees the
 * image bytes again. CheckReportAgainstDats is a step of its own between the two: until it has
 * run, `datChecks` is empty and the text has no DAT lines.
 */
#include "dumper/dump_report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "catalogue/title_database.h"
#include "multirom/builder.h"
#include "rom/code_tables.h"
#include "rom/header_texts.h"
#include "rom/hex.h"
#include "rom/menu_table.h"
#include "rom/rom_header.h"

namespace veltor::dumper {

namespace {

// The table counts 16 KiB banks, so a row with 4 banks gives 65536 bytes. A code without a row
// gives nullopt, which MakeDumpReport reports as a problem of its own instead of comparing sizes.
std::optional<std::uint64_t> DeclaredSize(std::uint8_t code) {
  for (const auto& row : rom::kRomSizes) {
    if (row.code == code) return std::uint64_t{row.banks} * 16384;
  }
  return std::nullopt;
}

// The end of the first 32 KiB unit of the game that starts last.
std::uint64_t MultiRomMinimumSize(std::span<const std::uint8_t> image, std::size_t stride) {
  namespace mt = rom::menu_table;
  std::uint64_t end = 0x8000;  // the menu and its table
  // Without the count byte in the file there is no table to walk, and only the menu's own unit is
  // asked for.
  if (image.size() <= mt::kCount) return end;
  for (std::size_t e = 0; e < image[mt::kCount]; ++e) {
    const std::size_t at = mt::kFirstEntry + e * stride + mt::kStartUnit;
    // The count is a byte of the image itself, so the table may run past the end of a short file.
    // The walk stops there and keeps the end found so far.
    if (at >= image.size()) break;
    // A game starting in unit 3 needs (3 + 1) * 0x8000 = 0x20000 bytes. Taking the maximum means
    // the entries may stand in any order.
    end = std::max<std::uint64_t>(end, (std::uint64_t{image[at]} + 1) * 0x8000);
  }
  return end;
}

std::string Verdict(bool ok) { return ok ? "OK" : "MISMATCH"; }

}  // namespace

std::uint16_t GlobalChecksum(std::span<const std::uint8_t> image) {
  // Should the 32-bit sum wrap on a very large file, its low 16 bits stay right, because 65536
  // divides 2^32.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i != 0x14E && i != 0x14F) sum += image[i];
  }
  // The cast is the modulo: a sum of 0x12345 becomes 0x2345.
  return static_cast<std::uint16_t>(sum);
}

DumpReport MakeDumpReport(std::span<const std::uint8_t> image, const FileDigests& digests,
                          const catalogue::TitleDatabase& titles) {
  DumpReport r;
  const rom::RomHeaderSummary h = rom::ParseRomHeader(image);
  r.fileSize = image.size();
  // On a Color image the sixteenth byte is the CGB flag, no letter.
  r.title = h.title.substr(0, h.cgbFlag & 0x80 ? rom::kTitleLength - 1 : rom::kTitleLength);
  // For a title of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole title
  // is erased.
  r.title.erase(r.title.find_last_not_of(' ') + 1);
  r.logoValid = rom::IsLogoValid(h);
  r.headerChecksumStored = h.headerChecksum;
  r.headerChecksumComputed = multirom::HeaderChecksum(image);
  r.globalChecksumStored = h.globalChecksum;
  r.globalChecksumComputed = GlobalChecksum(image);
  r.ourMultiRom = rom::menu_table::IsOurMenu(h.menuSignature);
  r.globalChecksumJudged = !r.ourMultiRom;
  r.romSizeCode = h.romSizeCode;
  r.declaredSize = DeclaredSize(h.romSizeCode);
  r.digests = digests;
  r.romKey = rom::RomKey(h);
  // A negative index means that the database has no such entry; titleDbEntry then stays unset and
  // the report names the key instead.
  if (const int e = titles.FindTitleEntry(rom::CrcText(h), rom::CcText(h)); e >= 0) {
    r.titleDbEntry = std::string(titles.Entry(e).title);
  }

  // A file shorter than the header holds no header at all: every verdict below would be about
  // zeros, so that is the one reason given.
  if (image.size() < rom::kHeaderBytes) {
    r.problems.push_back("the file is too short to hold a cartridge header");
    return r;
  }
  if (!r.logoValid) r.problems.push_back("the logo does not match");
  if (r.headerChecksumStored != r.headerChecksumComputed) {
    r.problems.push_back("the header checksum does not match");
  }
  if (r.globalChecksumJudged && r.globalChecksumStored != r.globalChecksumComputed) {
    r.problems.push_back("the global checksum does not match");
  }
  // The size branches exclude one another, so at most one size problem is recorded. The MultiROM
  // case must stand before the plain "shorter" test, which would otherwise call every partly
  // filled image suspect.
  if (!r.declaredSize) {
    r.problems.push_back("the header's ROM size code is unknown");
  } else if (r.ourMultiRom && *r.declaredSize > r.fileSize) {
    // The builder writes only the units its games fill, so such an image is shorter than its
    // declared block; what it must hold is the first unit of every game in the menu's table.
    if (r.fileSize < MultiRomMinimumSize(image, rom::menu_table::EntrySizeFor(h.menuSignature))) {
      r.problems.push_back("the file ends before the last game of its menu");
    }
  } else if (*r.declaredSize > r.fileSize) {
    r.problems.push_back("the file is shorter than the ROM size the header declares");
  } else if (*r.declaredSize < r.fileSize) {
    // A MultiROM image longer than its declared size ends up here too, since its special case
    // covers short files only.
    r.problems.push_back("the file is longer than the ROM size the header declares");
  }
  return r;
}

std::string Crc32Text(std::uint32_t crc) {
  char text[16];
  // Zero padding keeps the width fixed: 0x1A2B becomes "00001a2b". Eight digits and the terminator
  // fit the buffer.
  std::snprintf(text, sizeof text, "%08" PRIx32, crc);
  return text;
}

void CheckReportAgainstDats(DumpReport& report, const std::vector<DatFile>& dats) {
  // Assigned, not appended, so a repeated call replaces the earlier results.
  report.datChecks =
      CheckAgainstDats(dats, report.digests.crc32, report.fileSize, report.digests.sha1);
}

std::vector<std::string> DumpReportLines(const DumpReport& r) {
  std::vector<std::string> lines;
  lines.push_back("Title: " + r.title);
  lines.push_back(std::string("Logo: ") + (r.logoValid ? "OK" : "MISMATCH"));
  lines.push_back("Header checksum: 0x" + rom::ByteToHex(r.headerChecksumStored) + " stored, 0x" +
                  rom::ByteToHex(r.headerChecksumComputed) +
                  " computed: " + Verdict(r.headerChecksumStored == r.headerChecksumComputed));
  lines.push_back("Global checksum: 0x" + rom::WordToHex(r.globalChecksumStored) + " stored, 0x" +
                  rom::WordToHex(r.globalChecksumComputed) + " computed: " +
                  (r.globalChecksumJudged
                       ? Verdict(r.globalChecksumStored == r.globalChecksumComputed)
                       : std::string("not judged (a MultiROM image keeps its menu's)")));
  // Same order of cases as in MakeDumpReport: an unknown code has no size to compare, and a short
  // MultiROM image gets an explanation in place of a MISMATCH.
  std::string size = "ROM size: ";
  if (r.declaredSize) {
    size += std::to_string(*r.declaredSize) + " bytes declared (" +
            std::string(rom::RomSizeText(r.romSizeCode)) + "), file " + std::to_string(r.fileSize) +
            " bytes: " +
            (r.ourMultiRom && *r.declaredSize > r.fileSize
                 ? std::string("a MultiROM image holds only the units its games fill")
                 : Verdict(*r.declaredSize == r.fileSize));
  } else {
    size += "code 0x" + rom::ByteToHex(r.romSizeCode) + " unknown, file " +
            std::to_string(r.fileSize) + " bytes";
  }
  lines.push_back(size);
  lines.push_back("CRC32: " + Crc32Text(r.digests.crc32));
  lines.push_back("MD5: " + r.digests.md5);
  lines.push_back("SHA-1: " + r.digests.sha1);
  lines.push_back("Title database: " + (r.titleDbEntry ? *r.titleDbEntry + " (" + r.romKey + ")"
                                                       : "no entry for " + r.romKey));
  for (const DatCheck& c : r.datChecks) lines.push_back(DatCheckLine(c));
  // Suspect() looks at `problems` alone. The DAT lines and the database entry inform the reader
  // but do not change the verdict.
  lines.push_back(std::string("Verdict: ") + (r.Suspect() ? "suspect" : "good"));
  return lines;
}

}  // namespace veltor::dumper
