/*
 * Edits the ordered list of folders that a scan walks, and raises searchFoldersChanged for each
 * entry that Add, RemoveSelected or Drop puts in or takes out.
 */
#include "catalogue/search_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text_compare.h"

namespace veltor::catalogue {

bool SearchFolders::Add(const std::string& folder, std::string& defaultSearchDir,
                        base::SessionFlags& flags, base::ActivityLog& log) {
  const bool listed = std::any_of(folders_.begin(), folders_.end(), [&](const std::string& f) {
    return base::EqualsIgnoringCase(f, folder);
  });
  if (!listed) {
    flags.searchFoldersChanged = true;
    folders_.push_back(folder);
    log.LogActivity("SearchDir \"" + folder + "\" added.");
  }
  defaultSearchDir = folder;
  return !listed;
}

void SearchFolders::RemoveSelected(std::vector<int> positions, base::SessionFlags& flags,
                                   base::ActivityLog& log) {
  // Erasing from the highest position down keeps the lower ones valid. Repeats must go first: with
  // {2, 0, 2}, a second pass at 2 would erase the folder that had just moved up into that place.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    if (*it < 0 || *it >= Count()) continue;
    flags.searchFoldersChanged = true;
    log.LogActivity("SearchDir \"" + folders_[static_cast<std::size_t>(*it)] + "\" removed.");
    folders_.erase(folders_.begin() + *it);
  }
}

void SearchFolders::Drop(const std::vector<std::string>& paths, base::SessionFlags& flags) {
  for (const auto& p : paths) {
    std::error_code ec;
    const auto status = std::filesystem::status(p, ec);
    // The error_code overload doesn't throw; a failed query yields a status that doesn't count as
    // existing, so such a path is appended like a missing one.
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) continue;
    folders_.push_back(p);
    flags.searchFoldersChanged = true;
  }
}

}  // namespace veltor::catalogue
