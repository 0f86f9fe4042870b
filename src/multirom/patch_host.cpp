/*
 * Answers the patch panel from the list's current entry, looked up afresh on each call, so no copy
 * can go stale here. With no current game the getters give empty text or zero and the setter does
 * nothing.
 */
#include "multirom/patch_host.h"

#include "base/text_compare.h"

namespace veltor::multirom {

using catalogue::Column;
using catalogue::RowData;

std::string ListPatchHost::CurrentRomKey() const {
  return HasGame() ? list_.Entry(list_.Current()).RomKey() : std::string();
}

std::string ListPatchHost::CurrentTitle() const {
  return HasGame() ? list_.Entry(list_.Current()).Cell(Column::kTitle) : std::string();
}

std::optional<std::uint64_t> ListPatchHost::CatalogueSize(const std::string& file) const {
  const int row = catalogue_.FindFile(file);
  // A file the catalogue lacks stays distinct from a row whose size reads as 0.
  if (row < 0) return std::nullopt;
  const long long size = base::LeadingNumber(catalogue_.Entry(row).Data(RowData::kSize));
  // Clamped before the cast, since -1 would become 2^64 - 1.
  return static_cast<std::uint64_t>(std::max<long long>(size, 0));
}

std::string ListPatchHost::File() const {
  return HasGame() ? list_.Entry(list_.Current()).Cell(Column::kFile) : std::string();
}

std::int64_t ListPatchHost::SizeBytes() const {
  return HasGame() ? static_cast<std::int64_t>(list_.Entry(list_.Current()).Size()) : 0;
}

void ListPatchHost::SetSize(std::uint64_t sizeBytes, const std::string& mbitCell) {
  if (!HasGame()) return;
  list_.UpdateEntry(list_.Current(), [&](MultiRomEntry& e) {
    e.sizeBytes = std::to_string(sizeBytes);
    e.Cell(Column::kMBit) = mbitCell;
  });
}

}  // namespace veltor::multirom
