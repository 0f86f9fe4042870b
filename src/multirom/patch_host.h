#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/rom_catalogue.h"
#include "multirom/multirom_list.h"
#include "patches/patch_panel.h"

namespace veltor::multirom {

// The patch panel's view of the MultiROM list and the catalogue: the list's current game, its
// size row (its sizeBytes and MBit cell, told to the list's observers when they change), and
// the size the catalogue holds for a file.
class ListPatchHost final : public patches::PatchPanelHost, public patches::PatchSizeRow {
 public:
  ListPatchHost(MultiRomList& list, const catalogue::RomCatalogue& catalogue)
      : list_(list), catalogue_(catalogue) {}

  // PatchPanelHost
  bool HasGame() const override { return list_.Current() >= 0; }
  std::string CurrentRomKey() const override;
  std::string CurrentTitle() const override;
  patches::PatchSizeRow& CurrentSizeRow() override { return *this; }
  std::optional<std::uint64_t> CatalogueSize(const std::string& file) const override;

  // PatchSizeRow, on the current entry
  std::string File() const override;
  std::int64_t SizeBytes() const override;
  void SetSize(std::uint64_t sizeBytes, const std::string& mbitCell) override;

 private:
  MultiRomList& list_;
  const catalogue::RomCatalogue& catalogue_;
};

}  // namespace veltor::multirom
