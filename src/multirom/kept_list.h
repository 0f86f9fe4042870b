#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/activity_log.h"
#include "multirom/multirom_list.h"
#include "patches/patch_store.h"

namespace veltor::multirom {

// The list as it stood at the last close, in the program folder: a list file of ours, kept so
// that nothing the user put together is lost at exit.
inline constexpr std::string_view kKeptListName = "kept-list.vxl";

// The list as a document: the file it was last loaded from or saved to, and whether it has
// changed since. A change is anything the list file holds (the entries, their order, the
// switched-on patches), so a change undone is no change.
class ListDocument {
 public:
  // The list's file name without its folder; empty when it came from no file.
  std::string FileName() const { return file_.filename().string(); }
  bool Unsaved(const MultiRomList& list, const patches::PatchStore& patches) const;
  // The list was just loaded from or saved to `file` (empty: from no file of the user's).
  void MarkSaved(const std::filesystem::path& file, const MultiRomList& list,
                 const patches::PatchStore& patches);
  // The list is in no file of the user's: taken back from the kept file, or imported from the
  // other tool's list.
  void MarkRestored();
  // "VELTOR - games.vxl", "VELTOR - games.vxl *" while unsaved; "VELTOR" or "VELTOR *" for a
  // list from no file.
  std::string WindowTitle(const MultiRomList& list, const patches::PatchStore& patches) const;

 private:
  std::filesystem::path file_;
  std::string savedText_;  // the list file's text when saved; empty: an empty list
};

// At exit: the list is written to `kept` as a whole (atomically); an empty list, cleared by the
// user, removes the kept file so that the next start begins empty. Throws base::FileError.
void KeepListAtExit(const MultiRomList& list, const patches::PatchStore& patches,
                    const std::filesystem::path& kept);

}  // namespace veltor::multirom
