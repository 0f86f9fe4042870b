#pragma once

#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/session_flags.h"

namespace veltor::catalogue {

// The folders the catalogue is made from, in the order they were added (and scanned).
class SearchFolders {
 public:
  // The folder picker's choice: listed once (compared ignoring case), with its log line.
  // DefaultSearchDir follows the choice either way. Answers whether it was added.
  bool Add(const std::string& folder, std::string& defaultSearchDir, base::SessionFlags& flags,
           base::ActivityLog& log);
  // Removes the given list positions, last to first, each with its log line.
  void RemoveSelected(std::vector<int> positions, base::SessionFlags& flags,
                      base::ActivityLog& log);
  // Empties the list quietly; the catalogue keeps its rows until the next scan.
  void Clear() { folders_.clear(); }
  // Paths dropped from the file manager: everything that is not an existing file is appended as
  // it is, duplicates included, without log lines.
  void Drop(const std::vector<std::string>& paths, base::SessionFlags& flags);
  // Stored folders at start.
  void Append(const std::string& folder) { folders_.push_back(folder); }

  const std::vector<std::string>& Folders() const { return folders_; }
  bool Empty() const { return folders_.empty(); }
  int Count() const { return static_cast<int>(folders_.size()); }

 private:
  std::vector<std::string> folders_;
};

}  // namespace veltor::catalogue
