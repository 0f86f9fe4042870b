#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltor::base {

// A program file (settings.ini, cache.dat, patch.dat, USER.INI, a list) that was there but could
// not be read as what it should be: what of it was dropped, in words ("every stored setting",
// "3 lines that are no setting").
struct DamagedFile {
  std::filesystem::path file;
  std::string dropped;
};

// Keeps a damaged file before anything replaces it with what was read of it (or defaults): a
// copy beside it named NAME.damaged-<date>-<time>, one per content (a copy already holding the
// same bytes is the one kept). Answers the activity-log line that names the file, what was
// dropped and where the copy is (or why none could be made).
std::string KeepDamagedFile(const DamagedFile& damaged, std::time_t now);

// The same for each file of a list, in order.
std::vector<std::string> KeepDamagedFiles(const std::vector<DamagedFile>& damaged, std::time_t now);

// Whether text that the program writes as lines of text holds a zero byte, which none of its
// files ever does: binary data where text belongs.
bool HoldsBinaryData(std::string_view text);

}  // namespace veltor::base
