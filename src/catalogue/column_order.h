#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltor::catalogue {

// The nine logical columns shared by the catalogue and the MultiROM list, in logical order.
enum class Column : std::uint8_t { kTitle, kFile, kCrc, kCc, kCgb, kSgb, kMBit, kSram, kShare };
inline constexpr std::size_t kColumnCount = 9;

inline constexpr std::array<std::string_view, kColumnCount> kColumnHeadings = {
    "Title", "File", "CRC", "CC", "CGB", "SGB", "MBit", "SRAM", "Share"};
constexpr std::size_t Index(Column c) { return static_cast<std::size_t>(c); }

// Entry k is the grid column (on-screen position) of logical column k. Always a permutation.
class ColumnOrder {
 public:
  ColumnOrder() {
    for (std::size_t k = 0; k < kColumnCount; ++k) positions_[k] = static_cast<std::uint8_t>(k);
  }
  // Accepts only a permutation of 0..8.
  static std::optional<ColumnOrder> FromPositions(const std::array<int, kColumnCount>& positions);

  std::uint8_t GridColumnOf(Column c) const { return positions_[Index(c)]; }
  // The logical column shown at a grid column (every grid column holds one).
  Column ColumnAt(std::size_t gridColumn) const;
  const std::array<std::uint8_t, kColumnCount>& Positions() const { return positions_; }

  bool operator==(const ColumnOrder&) const = default;

 private:
  std::array<std::uint8_t, kColumnCount> positions_;
};

// The heading row of a grid in this order: heading texts by grid column.
std::array<std::string, kColumnCount> ColumnHeadings(const ColumnOrder& order);

// The order a heading row shows: logical column k is where its heading text is (compared
// ignoring case). Headings that do not name all nine columns give no order.
std::optional<ColumnOrder> ReadColumnOrder(const std::array<std::string, kColumnCount>& headings);

// The order after dragging the heading at grid position `from` to position `to` (the others
// shift, as a grid's column move does).
ColumnOrder MoveColumn(const ColumnOrder& order, std::size_t from, std::size_t to);

// Default width of a grid column: a share of the catalogue grid's width by the logical column it
// shows (Title 20 %, File 30 %, CRC 7 %, CC 4 %, CGB, SGB and MBit 6 %, SRAM and Share 9 %).
int DefaultColumnWidth(std::size_t gridColumn, const ColumnOrder& order, int catalogueGridWidth);
// The SRAM grid's two columns: 70 % and 30 % of its width.
std::array<int, 2> SramGridDefaultWidths(int sramGridWidth);

// The heading-click rule: the same column again while ascending turns to descending; anything
// else sorts ascending.
struct SortState {
  std::optional<std::size_t> column;  // the grid's remembered sort column
  bool descending = false;
};
SortState HeadingClicked(const SortState& current, std::size_t gridColumn);
// The remembered sort after the heading at grid position `from` was dragged to `to` (in either
// grid, they share the order): it stays on the same logical column, wherever that now stands, so
// a click on the sorted heading still reverses it. The rows need no new sort.
SortState SortStateAfterColumnMove(const SortState& current, std::size_t from, std::size_t to);

}  // namespace veltor::catalogue
