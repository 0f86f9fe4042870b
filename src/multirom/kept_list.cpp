/*
 * Tells whether the list differs from its last saved state by comparing complete list-file texts,
 * and keeps or removes the exit copy. An empty list counts as empty text throughout, because
 * ListFileText would still give it heading lines.
 */
#include "multirom/kept_list.h"

#include <system_error>

#include "base/atomic_file.h"
#include "multirom/list_files.h"

namespace veltor::multirom {

namespace {

std::string TextOf(const MultiRomList& list, const patches::PatchStore& patches) {
  return list.Empty() ? std::string() : ListFileText(list, patches);
}

}  // namespace

bool ListDocument::Unsaved(const MultiRomList& list, const patches::PatchStore& patches) const {
  return TextOf(list, patches) != savedText_;
}

void ListDocument::MarkSaved(const std::filesystem::path& file, const MultiRomList& list,
                             const patches::PatchStore& patches) {
  file_ = file;
  savedText_ = TextOf(list, patches);
}

// With the saved text empty, a list with games shows as unsaved at once, while an empty one does
// not.
void ListDocument::MarkRestored() {
  file_.clear();
  savedText_.clear();
}

std::string ListDocument::WindowTitle(const MultiRomList& list,
                                      const patches::PatchStore& patches) const {
  std::string title = "VELTOR";
  if (!file_.empty()) title += " - " + FileName();
  if (Unsaved(list, patches)) title += " *";
  return title;
}

void KeepListAtExit(const MultiRomList& list, const patches::PatchStore& patches,
                    const std::filesystem::path& kept) {
  if (list.Empty()) {
    // The error code overload keeps a failed removal from throwing.
    std::error_code ec;  // no kept file is the usual case
    std::filesystem::remove(kept, ec);
    return;
  }
  base::WriteFileAtomically(kept, ListFileText(list, patches));
}

}  // namespace veltor::multirom
