/*
 * Translates between two views of one column arrangement: the grid position of each logical
 * column, as ColumnOrder stores it, and the logical column at each grid position, as the screen
 * shows it. Orders built from positions pass through FromPositions, which lets only a permutation
 * through. Default widths and the remembered sort are addressed by grid position, so both depend
 * on where a column now stands.
 */
#include "catalogue/column_order.h"

#include <cmath>
#include <vector>

#include "base/permutation.h"
#include "base/text_compare.h"

namespace veltor::catalogue {

std::optional<ColumnOrder> ColumnOrder::FromPositions(
    const std::array<int, kColumnCount>& positions) {
  if (!base::IsPermutation(positions)) return std::nullopt;
  ColumnOrder order;
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    order.positions_[k] = static_cast<std::uint8_t>(positions[k]);
  }
  return order;
}

Column ColumnOrder::ColumnAt(std::size_t gridColumn) const {
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (positions_[k] == gridColumn) return static_cast<Column>(k);
  }
  return Column::kTitle;  // unreachable for a permutation
}

std::array<std::string, kColumnCount> ColumnHeadings(const ColumnOrder& order) {
  std::array<std::string, kColumnCount> row;
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    row[order.Positions()[k]] = std::string(kColumnHeadings[k]);
  }
  return row;
}

std::optional<ColumnOrder> ReadColumnOrder(const std::array<std::string, kColumnCount>& headings) {
  std::array<int, kColumnCount> positions{};
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    // Stays -1 when no heading matches, and FromPositions then refuses the whole row. A heading
    // given twice leaves another one missing, so that row is refused too.
    positions[k] = -1;
    for (std::size_t g = 0; g < kColumnCount; ++g) {
      if (base::EqualsIgnoringCase(headings[g], kColumnHeadings[k])) {
        positions[k] = static_cast<int>(g);
        break;
      }
    }
  }
  return ColumnOrder::FromPositions(positions);
}

ColumnOrder MoveColumn(const ColumnOrder& order, std::size_t from, std::size_t to) {
  if (from >= kColumnCount || to >= kColumnCount) return order;
  std::vector<Column> shown(kColumnCount);
  for (std::size_t g = 0; g < kColumnCount; ++g) shown[g] = order.ColumnAt(g);
  const Column moved = shown[from];
  shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(from));
  // The target counts positions in the finished row, so it needs no correction after the erase:
  // moving 1 to 3 in A B C D gives A C D B.
  shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(to), moved);
  std::array<int, kColumnCount> positions{};
  for (std::size_t g = 0; g < kColumnCount; ++g) positions[Index(shown[g])] = static_cast<int>(g);
  return *ColumnOrder::FromPositions(positions);
}

int DefaultColumnWidth(std::size_t gridColumn, const ColumnOrder& order, int catalogueGridWidth) {
  static constexpr std::array<int, kColumnCount> kPercent = {20, 30, 7, 4, 6, 6, 6, 9, 9};
  if (gridColumn >= kColumnCount) return 50;
  const double p = catalogueGridWidth * 0.01;
  // For a grid 640 wide, Title gets 6.4 * 20 = 128 and CRC 44.8, rounded to 45.
  return static_cast<int>(std::nearbyint(p * kPercent[Index(order.ColumnAt(gridColumn))]));
}

std::array<int, 2> SramGridDefaultWidths(int sramGridWidth) {
  const double p = sramGridWidth * 0.01;
  return {static_cast<int>(std::nearbyint(p * 70)), static_cast<int>(std::nearbyint(p * 30))};
}

SortState HeadingClicked(const SortState& current, std::size_t gridColumn) {
  // An empty remembered column equals no grid column, so the first click sorts ascending.
  const bool again = current.column == gridColumn && !current.descending;
  return {gridColumn, again};
}

SortState SortStateAfterColumnMove(const SortState& current, std::size_t from, std::size_t to) {
  SortState s = current;
  if (!s.column) return s;
  const std::size_t c = *s.column;
  // Only columns between the two positions shift, by one towards the gap: moving 1 to 3 takes a
  // sort on 2 to 1, moving 3 to 1 takes it from 2 to 3.
  if (c == from) {
    s.column = to;
  } else if (from < c && c <= to) {
    s.column = c - 1;
  } else if (to <= c && c < from) {
    s.column = c + 1;
  }
  return s;
}

}  // namespace veltor::catalogue
