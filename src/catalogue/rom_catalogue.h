#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/activity_log.h"
#include "base/packed_fields.h"
#include "base/row_observer.h"
#include "catalogue/column_order.h"
#include "rom/background_strip.h"
#include "rom/rom_header.h"

namespace veltor::catalogue {

inline constexpr std::string_view kDefaultBgPalette = "#313131 #003100 #000031 #000000";
inline constexpr std::string_view kDefaultObjPalette = "#311515 #003131 #000000";
inline constexpr std::size_t kMaxCatalogueRows = 65535;

// The row data kept beside each row's nine cells.
enum class RowData : std::uint8_t {
  kBgPalette,
  kObjPalette,
  kWinPalette,
  kInMultiRom,  // "1" when the game is in the MultiROM list
  kSize,        // bytes, decimal (lowered to the stripped size once known)
  kSramKbit,    // decimal
  kStripped,    // "1" once the stripped size is known
};
inline constexpr std::size_t kRowDataCount = 7;

// One catalogue entry: nine cell texts by logical column and the seven row-data texts.
class CatalogueRow {
 public:
  std::string_view Cell(Column c) const { return fields_.Get(Index(c)); }
  void SetCell(Column c, std::string_view text) { fields_.Set(Index(c), text); }
  std::string_view Data(RowData d) const {
    if (defaultPalettes_ & Bit(d))
      return d == RowData::kObjPalette ? kDefaultObjPalette : kDefaultBgPalette;
    return fields_.Get(kColumnCount + Idx(d));
  }
  void SetData(RowData d, std::string_view text) {
    defaultPalettes_ &= static_cast<std::uint8_t>(~Bit(d));
    fields_.Set(kColumnCount + Idx(d), text);
  }
  // Cells in logical order, then row data in its order.
  template <typename Range>
  void Assign(const Range& sixteenTexts) {
    fields_.Assign(sixteenTexts);
    defaultPalettes_ = 0;
  }
  // As Assign, the texts kept in `storage` (TotalSize bytes of a catalogue's pool, which must
  // outlive the row) until one of them is set.
  template <typename Range>
  void AssignInPool(const Range& sixteenTexts, char* storage) {
    fields_.AssignInto(sixteenTexts, storage);
    defaultPalettes_ = 0;
  }
  template <typename Range>
  static std::size_t TotalSize(const Range& sixteenTexts) {
    return base::PackedFields<kColumnCount + kRowDataCount>::TotalSize(sixteenTexts);
  }
  // After Assign: the three palettes are the defaults, shared by every such row rather than
  // copied into each (a scan of 65,535 images would otherwise hold 5 MiB of the same texts).
  void UseDefaultPalettes() {
    for (RowData d : {RowData::kBgPalette, RowData::kObjPalette, RowData::kWinPalette}) {
      if (!fields_.Get(kColumnCount + Idx(d)).empty()) fields_.Set(kColumnCount + Idx(d), {});
    }
    defaultPalettes_ = kPaletteBits;
  }

 private:
  static constexpr std::size_t Idx(RowData d) { return static_cast<std::size_t>(d); }
  static constexpr std::uint8_t Bit(RowData d) {
    return Idx(d) < 3 ? static_cast<std::uint8_t>(1u << Idx(d)) : 0;
  }
  static constexpr std::uint8_t kPaletteBits = 0x7;
  base::PackedFields<kColumnCount + kRowDataCount> fields_;
  std::uint8_t defaultPalettes_ = 0;  // palettes that read as the defaults (bit = RowData)
};

// What one scanned image contributes to its row.
struct TRowInfo {
  std::string title;
  std::string file;
  std::string crc;
  std::string share;
  std::string cc;
  bool cgb = false;
  bool sgb = false;
  bool stripped = false;
  std::int32_t size = 0;
  std::int32_t sramKbit = 0;
};

// The catalogue grid's entries. Grid row r (1-based, row 0 being the headings) is entry r - 1.
class RomCatalogue final : public rom::StripRows {
 public:
  void ClearCatalogue();
  void AddCatalogueRow(const TRowInfo& info);
  // The row of an image the scan just read: the same texts as AddCatalogueRow makes from the
  // header's TRowInfo, without copying the header's texts on the way.
  void AddScannedRow(const rom::RomHeaderSummary& header, std::string_view file,
                     std::uint64_t fileSize);
  // A row made elsewhere (a cache hit). Ignored once the catalogue holds 65,535 entries.
  void AddRow(CatalogueRow row);

  void Reserve(std::size_t rows) { rows_.reserve(std::min(rows, kMaxCatalogueRows)); }
  int Count() const { return static_cast<int>(rows_.size()); }
  bool Full() const { return rows_.size() >= kMaxCatalogueRows; }
  const CatalogueRow& Entry(int i) const { return rows_[static_cast<std::size_t>(i)]; }
  const std::vector<CatalogueRow>& Entries() const { return rows_; }
  // Changes one entry in place and tells the observers.
  template <typename Change>
  void UpdateEntry(int i, Change&& change) {
    CatalogueRow& row = rows_[static_cast<std::size_t>(i)];
    // The file index stays good unless the change touches the File cell: marking rows of a
    // drop of a thousand files must not rebuild it a thousand times.
    const std::string file(row.Cell(Column::kFile));
    change(row);
    if (row.Cell(Column::kFile) != file) indexValid_ = false;
    notifier_.RowChanged(i);
  }
  // Changes any number of entries at once (observers hear one reset).
  template <typename Change>
  void UpdateAll(Change&& change) {
    notifier_.BeforeReset();
    for (CatalogueRow& row : rows_) change(row);
    indexValid_ = false;
    notifier_.AfterReset();
  }

  // Table models sit on the rows through these notifications.
  // The drawing freeze of a scan: the grids stop following single rows until it ends.
  void BeginUpdate() const { notifier_.BeginUpdate(); }
  void EndUpdate() const { notifier_.EndUpdate(); }
  void AddObserver(base::RowObserver* o) { notifier_.Add(o); }
  void RemoveObserver(base::RowObserver* o) { notifier_.Remove(o); }

  // The first entry whose File equals `path` ignoring case, or -1. Indexed.
  int FindFile(std::string_view path) const;

  // Sorts by the logical column shown at `gridColumn`; rows keep their data. MBit sorts by the
  // size in bytes and SRAM by the kilobits; other columns by upper-cased text.
  // With a log, the sort says which grid column it sorts on ("Sorting column N", debug only).
  void SortCatalogue(std::size_t gridColumn, bool descending, const ColumnOrder& order,
                     base::ActivityLog* log = nullptr);

  // Marks the entries whose File is one of `listedFiles` (ignoring case) as in the MultiROM list.
  // Marks are only set here, never cleared.
  void MarkListedCatalogueRows(const std::vector<std::string>& listedFiles);

  // Background stripping's view: grid rows.
  int RomCount() const override { return Count(); }
  int GridRowCount() const override { return std::max(Count() + 1, 2); }
  std::string FilePath(int row) const override;
  bool IsStripped(int row) const override;
  void SetStripped(int row, const std::string& mbitCell, std::uint64_t sizeBytes) override;

 private:
  void AddRowTexts(std::string_view title, std::string_view file, std::string_view crc,
                   std::string_view cc, bool cgb, bool sgb, std::string_view share,
                   std::int32_t size, std::int32_t sramKbit, bool stripped);

  std::vector<CatalogueRow> rows_;
  base::RowNotifier notifier_;
  mutable std::unordered_map<std::string, int> fileIndex_;  // lower-cased File -> first entry
  mutable bool indexValid_ = false;
  // Bytes for the scanned rows' texts, handed out one 64 KiB block at a time: one allocation per
  // few hundred rows instead of one per row, and as few to give back. A copy of the catalogue
  // starts with none (its rows own copies of their texts); the blocks go with the rows.
  class TextPool {
   public:
    TextPool() = default;
    TextPool(const TextPool&) {}
    TextPool& operator=(const TextPool&) {
      Clear();
      return *this;
    }
    TextPool(TextPool&&) noexcept = default;
    TextPool& operator=(TextPool&&) noexcept = default;
    ~TextPool() = default;
    char* Bytes(std::size_t bytes);
    void Clear() {
      blocks_.clear();
      at_ = nullptr;
      left_ = 0;
    }

   private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    std::size_t left_ = 0;
  };
  TextPool pool_;  // after rows_: a copy or move replaces the rows before the pool they used
  // The MBit text of the last size a row was made for: a scan meets the same few sizes.
  std::int32_t mbitBytes_ = -1;
  std::string mbitText_;
};

}  // namespace veltor::catalogue
