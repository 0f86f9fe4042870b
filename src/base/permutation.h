#pragma once

#include <array>
#include <cstddef>

namespace veltor::base {

// Whether the values are 0..N-1, each once: a column order that loses no column.
template <std::size_t N>
constexpr bool IsPermutation(const std::array<int, N>& values) {
  std::array<bool, N> seen{};
  for (int v : values) {
    if (v < 0 || v >= static_cast<int>(N) || seen[static_cast<std::size_t>(v)]) return false;
    seen[static_cast<std::size_t>(v)] = true;
  }
  return true;
}

}  // namespace veltor::base
