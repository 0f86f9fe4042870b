/*
 * Reads each chosen file whole, computes its digests and logs how they compare with the DATs,
 * which are loaded once before the first file. A file that cannot be read is logged and passed
 * over, so the rest are still checked. The answer counts files, not matching entries.
 */
#include "platform/dat_checks.h"

#include <span>

#include "base/errors.h"
#include "base/text_file.h"
#include "dumper/dat_file.h"
#include "platform/digests.h"

namespace veltor::platform {

int CheckFilesAgainstDats(const std::vector<std::filesystem::path>& files,
                          const std::vector<std::string>& datFiles, base::ActivityLog& log) {
  if (datFiles.empty()) {
    log.LogActivity("No DAT files are set (the options' DAT files).");
    return 0;
  }
  const std::vector<dumper::DatFile> dats = dumper::LoadDatFiles(datFiles, &log);
  if (dats.empty()) return 0;
  int matched = 0;
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    std::string bytes;
    try {
      bytes = base::ReadFileBytes(file, base::file_limit::kRomImage);
    } catch (const base::FileError& e) {
      log.LogActivity("ERROR: " + std::string(e.what()));
      continue;
    }
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size());
    const dumper::FileDigests d = ComputeFileDigests(image);
    bool found = false;
    for (const dumper::DatCheck& c :
         dumper::CheckAgainstDats(dats, d.crc32, bytes.size(), d.sha1)) {
      // The loop goes on after a match so that the remaining results are logged too; a file
      // matching in two DATs still adds only 1.
      found = found || c.kind == dumper::DatCheck::Kind::kMatch;
      log.LogActivity(name + ": " + dumper::DatCheckLine(c));
    }
    if (found) ++matched;
  }
  return matched;
}

}  // namespace veltor::platform
