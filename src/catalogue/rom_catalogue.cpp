#include "catalogue/rom_catalogue.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

#include "base/byte_order.h"
#include "base/text_compare.h"
#include "rom/code_tables.h"
#include "rom/header_texts.h"

namespace veltor::catalogue {

void RomCatalogue::ClearCatalogue() {
  notifier_.BeforeReset();
  rows_.clear();
  pool_.Clear();
  fileIndex_.clear();
  indexValid_ = false;
  notifier_.AfterReset();
}

void RomCatalogue::AddCatalogueRow(const TRowInfo& info) {
  AddRowTexts(info.title, info.file, info.crc, info.cc, info.cgb, info.sgb, info.share, info.size,
              info.sramKbit, info.stripped);
}

namespace {

// The literal texts as views of known length (a ternary of two literals decays to a pointer whose
// length is counted again for every row).
constexpr std::string_view kYes = "Yes", kNo = "No", kOne = "1";

}  // namespace

void RomCatalogue::AddScannedRow(const rom::RomHeaderSummary& h, std::string_view file,
                                 std::uint64_t fileSize) {
  const std::int32_t kbit = rom::SramKbit(h.cartType, h.ramSizeCode);
  // The checksums' hex digits made here: no string per text for every image of a scan.
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::uint16_t c = h.globalChecksum;
  const char crc[4] = {kHex[c >> 12], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
  const char cc[2] = {kHex[h.headerChecksum >> 4], kHex[h.headerChecksum & 0xF]};
  AddRowTexts(
      h.title, file, std::string_view(crc, 4), std::string_view(cc, 2), rom::CgbText(h) == "Yes",
      rom::SgbText(h) == "Yes", kbit >= 1 ? kNo : std::string_view(),
      static_cast<std::int32_t>(std::min<std::uint64_t>(fileSize, 0x7FFFFFFF)), kbit, false);
}

void RomCatalogue::AddRowTexts(std::string_view title, std::string_view file, std::string_view crc,
                               std::string_view cc, bool cgb, bool sgb, std::string_view share,
                               std::int32_t sizeBytes, std::int32_t sramKbit, bool stripped) {
  if (Full()) return;
  // The numbers written into small buffers here, the row's text made in its one allocation: a
  // scan makes a row for every image it finds.
  char size[16], kbit[16], sram[24];
  const char* sizeEnd = std::to_chars(size, size + sizeof size, sizeBytes).ptr;
  const char* kbitEnd = std::to_chars(kbit, kbit + sizeof kbit, sramKbit).ptr;
  std::string_view sramText = "-";  // "256 kBit", or "-" without save RAM
  if (sramKbit > 0) {
    char* end = std::to_chars(sram, sram + sizeof sram, sramKbit).ptr;
    std::memcpy(end, " kBit", 5);
    sramText = std::string_view(sram, static_cast<std::size_t>(end + 5 - sram));
  }
  if (sizeBytes != mbitBytes_) {
    mbitText_ = rom::MBitText(static_cast<std::uint64_t>(std::max(sizeBytes, 0)));
    mbitBytes_ = sizeBytes;
  }
  const std::string_view texts[] = {
      title,
      file,
      crc,
      cc,
      cgb ? kYes : kNo,
      sgb ? kYes : kNo,
      mbitText_,
      sramText,
      share,
      {},  // the palettes: the shared defaults below
      {},
      {},
      {},
      std::string_view(size, static_cast<std::size_t>(sizeEnd - size)),
      std::string_view(kbit, static_cast<std::size_t>(kbitEnd - kbit)),
      stripped ? kOne : std::string_view()};
  // Made in place at the end of the rows rather than moved there.
  const int at = Count();
  notifier_.BeforeInsert(at, at);
  char* const storage = pool_.Bytes(CatalogueRow::TotalSize(texts));
  CatalogueRow& row = rows_.emplace_back();
  row.AssignInPool(texts, storage);
  row.UseDefaultPalettes();
  indexValid_ = false;
  notifier_.AfterInsert();
}

char* RomCatalogue::TextPool::Bytes(std::size_t bytes) {
  if (bytes > left_) {
    const std::size_t block = std::max<std::size_t>(bytes, 64 << 10);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
    at_ = blocks_.back().get();
    left_ = block;
  }
  char* const at = at_;
  at_ += bytes;
  left_ -= bytes;
  return at;
}

void RomCatalogue::AddRow(CatalogueRow row) {
  if (Full()) return;
  const int at = Count();
  notifier_.BeforeInsert(at, at);
  rows_.push_back(std::move(row));
  indexValid_ = false;
  notifier_.AfterInsert();
}

int RomCatalogue::FindFile(std::string_view path) const {
  if (!indexValid_) {
    fileIndex_.clear();
    fileIndex_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      fileIndex_.emplace(base::AsciiLowerCopy(rows_[i].Cell(Column::kFile)), static_cast<int>(i));
    }
    indexValid_ = true;
  }
  const auto it = fileIndex_.find(base::AsciiLowerCopy(path));
  return it == fileIndex_.end() ? -1 : it->second;
}

namespace {

// A sort key beside its row number, so the sort walks one contiguous array.
template <typename K>
struct Keyed {
  K key;
  int row;
};

template <typename K>
std::vector<int> SortedRows(std::vector<Keyed<K>>& keys, bool descending) {
  if (descending) {
    std::sort(keys.begin(), keys.end(),
              [](const Keyed<K>& a, const Keyed<K>& b) { return b.key < a.key; });
  } else {
    std::sort(keys.begin(), keys.end(),
              [](const Keyed<K>& a, const Keyed<K>& b) { return a.key < b.key; });
  }
  std::vector<int> perm(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) perm[i] = keys[i].row;
  return perm;
}

}  // namespace

void RomCatalogue::SortCatalogue(std::size_t gridColumn, bool descending, const ColumnOrder& order,
                                 base::ActivityLog* log) {
  if (rows_.empty()) return;
  if (log != nullptr) log->LogDebug("Sorting column " + std::to_string(gridColumn));
  const Column column = order.ColumnAt(gridColumn);
  std::vector<int> perm;
  if (column == Column::kMBit || column == Column::kSram) {
    const RowData source = column == Column::kMBit ? RowData::kSize : RowData::kSramKbit;
    std::vector<Keyed<long long>> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      keys[i] = {base::LeadingNumber(rows_[i].Data(source)), static_cast<int>(i)};
    }
    perm = SortedRows(keys, descending);
  } else {
    // Upper-cased as they are compared, without a copy of the texts: their first bytes, taken
    // once, settle most comparisons.
    const std::vector<std::uint32_t> byText = base::ByteOrder(
        rows_.size(), [&](std::size_t i) { return rows_[i].Cell(column); }, descending,
        base::AsciiUpperBytes());
    perm.assign(byText.begin(), byText.end());
  }
  notifier_.BeforeReorder();
  // Moved in place along the permutation's cycles: a second array of 65,535 rows would cost a
  // megabyte of fresh pages.
  std::vector<bool> placed(perm.size(), false);
  for (std::size_t start = 0; start < perm.size(); ++start) {
    if (placed[start]) continue;
    CatalogueRow carried = std::move(rows_[start]);
    std::size_t to = start;
    for (;;) {
      placed[to] = true;
      const auto from = static_cast<std::size_t>(perm[to]);
      if (from == start) break;
      rows_[to] = std::move(rows_[from]);
      to = from;
    }
    rows_[to] = std::move(carried);
  }
  indexValid_ = false;
  notifier_.AfterReorder();
}

void RomCatalogue::MarkListedCatalogueRows(const std::vector<std::string>& listedFiles) {
  if (listedFiles.empty() || rows_.empty()) return;
  for (const auto& file : listedFiles) {
    const int i = FindFile(file);
    if (i < 0 || rows_[static_cast<std::size_t>(i)].Data(RowData::kInMultiRom) == "1") continue;
    rows_[static_cast<std::size_t>(i)].SetData(RowData::kInMultiRom, "1");
    notifier_.RowChanged(i);
  }
}

std::string RomCatalogue::FilePath(int row) const {
  return std::string(Entry(row - 1).Cell(Column::kFile));
}

bool RomCatalogue::IsStripped(int row) const {
  return Entry(row - 1).Data(RowData::kStripped) == "1";
}

void RomCatalogue::SetStripped(int row, const std::string& mbitCell, std::uint64_t sizeBytes) {
  CatalogueRow& r = rows_[static_cast<std::size_t>(row - 1)];
  r.SetCell(Column::kMBit, mbitCell);
  r.SetData(RowData::kSize, std::to_string(sizeBytes));
  r.SetData(RowData::kStripped, "1");
  notifier_.RowChanged(row - 1);
}

}  // namespace veltor::catalogue
