#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/activity_log.h"

namespace veltor::platform {

// The catalogue's check of chosen files against the DatFiles: the DATs loaded once (a refused
// one logged), then for each file one line per DAT, "NAME: DAT: ..." as the dump report has it.
// Answers how many files matched an entry in some DAT.
int CheckFilesAgainstDats(const std::vector<std::filesystem::path>& files,
                          const std::vector<std::string>& datFiles, base::ActivityLog& log);

}  // namespace veltor::platform
