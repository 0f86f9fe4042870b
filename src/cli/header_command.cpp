// veltor-cli header FILE...: the cartridge header of each file, as the dumper shows it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/display_text.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "rom/code_tables.h"
#include "rom/header_texts.h"
#include "rom/rom_header.h"

namespace veltor::cli {

namespace {

// Gives the raw header codes first and then the texts and sizes derived from them, so a script can
// use either.
void WriteHeaderJson(JsonWriter& j, const std::string& file, const rom::RomHeaderRead& r) {
  const rom::RomHeaderSummary& s = r.summary;
  j.BeginObject();
  j.Field("file", file);
  j.Field("valid", r.valid);
  j.Key("fileSize");
  // The key is written in both cases: null means that no size is known, which a reader can tell
  // from an empty file's 0.
  if (r.fileSize) {
    j.Number(static_cast<std::int64_t>(*r.fileSize));
  } else {
    j.Null();
  }
  j.Field("title", s.title);
  // The braces choose the 64-bit overload of Field. A narrower integer converts equally well to
  // bool, so the call would be ambiguous without them.
  j.Field("cgbFlag", std::int64_t{s.cgbFlag});
  j.Field("sgbFlag", std::int64_t{s.sgbFlag});
  j.Field("cartType", std::int64_t{s.cartType});
  j.Field("romSizeCode", std::int64_t{s.romSizeCode});
  j.Field("ramSizeCode", std::int64_t{s.ramSizeCode});
  j.Field("destinationCode", std::int64_t{s.destinationCode});
  j.Field("headerChecksum", std::int64_t{s.headerChecksum});
  j.Field("globalChecksum", std::int64_t{s.globalChecksum});
  j.Field("licenseeCode", s.licenseeCode);
  j.Field("menuSignature", s.menuSignature);
  j.Field("crc", rom::CrcText(s));
  j.Field("cc", rom::CcText(s));
  j.Field("cgb", rom::CgbText(s));
  j.Field("sgb", rom::SgbText(s));
  j.Field("cartTypeText", rom::CartTypeText(s.cartType));
  j.Field("romSizeText", rom::RomSizeText(s.romSizeCode));
  j.Field("romSizeBanks", std::int64_t{rom::RomSizeBanks(s.romSizeCode)});
  j.Field("sramSizeText", rom::SramSizeText(s.cartType, s.ramSizeCode));
  j.Field("sramKbit", std::int64_t{rom::SramKbit(s.cartType, s.ramSizeCode)});
  j.EndObject();
}

void PrintHeaderText(const std::string& file, const rom::RomHeaderRead& r) {
  const rom::DumperHeaderLabels l = rom::MakeDumperHeaderLabels(r.summary, std::nullopt);
  std::printf("%s\n", base::DisplayText(file).c_str());
  for (const std::string* line : {&l.logo, &l.title, &l.compatibility, &l.cartType, &l.romSize,
                                  &l.sramSize, &l.country, &l.checksums}) {
    // Labels that came out empty are left out, so the number of lines varies from file to file.
    if (!line->empty()) std::printf("  %s\n", base::DisplayText(*line).c_str());
  }
  if (r.fileSize) {
    std::printf("  File size: %llu bytes (%s MBit)\n", static_cast<unsigned long long>(*r.fileSize),
                rom::MBitText(*r.fileSize).c_str());
  } else {
    std::printf("  File size: -\n");
  }
}

}  // namespace

// Explains a read that has already failed. The tests run from the broadest cause to the narrowest,
// and the file is opened only when nothing about its kind or name explains the failure.
std::string WhyNotReadable(const std::string& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "a folder, not a file";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  const std::size_t slash = file.find_last_of('/');
  // Looks at the first character of the last path part: in "/roms/.a.gb" the slash is at 5 and the
  // dot at 6. Without a slash it is character 0, which exists because an empty path has already
  // been answered as no such file.
  if (file[slash == std::string::npos ? 0 : slash + 1] == '.') {
    return "names that start with a dot are not read";
  }
  // If the file opens here, errno holds no reason to give, so the answer stays general.
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    std::fclose(f);
    return "it could not be read";
  }
  // errno still belongs to the failed fopen, so no other call may come between them.
  return std::strerror(errno);
}

int RunHeaderCommand(CliSession& session, const Arguments& files) {
  if (const int bad = RejectOptions("header", files)) return bad;
  bool allValid = true;
  JsonWriter json;
  json.BeginArray();
  for (const auto& file : files) {
    const rom::RomHeaderRead r = rom::ReadRomHeader(file, session.Files());
    // One invalid header makes the whole run fail, but the remaining files are still read and
    // shown.
    allValid = allValid && r.valid;
    // A file that was never read is no bad ROM: say why, so a typo does not look like one.
    if (!r.fileSize)
      std::fprintf(stderr, "ERROR: Cannot read %s: %s.\n", file.c_str(),
                   WhyNotReadable(file).c_str());
    if (session.Json()) {
      WriteHeaderJson(json, file, r);
    } else {
      PrintHeaderText(file, r);
    }
  }
  // The array is opened and closed in text mode too, but printed only with --json, as one document
  // after the last file.
  json.EndArray();
  if (session.Json()) CliSession::PrintJson(json.Text());
  return allValid ? kExitOk : kExitFailed;
}

}  // namespace veltor::cli
