#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace veltor::base {

// A fixed number of text fields kept in one allocation. Catalogue rows and cache entries hold a
// dozen short texts each and there can be 65,535 of both, so one string per field would cost
// several times the memory of the texts themselves.
template <std::size_t N>
class PackedFields {
 public:
  PackedFields() { ends_.fill(0); }

  std::string_view Get(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

  void Set(std::size_t i, std::string_view value) {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    const std::uint32_t oldEnd = ends_[i];
    const std::size_t tail = text_.size() - oldEnd;
    const std::size_t newEnd = begin + value.size();
    // Moved by hand rather than with std::string::replace: g++ 12 sees an overlap that cannot
    // happen in replace's inlined copy and warns (-Wrestrict) at -O2 and above. `value` may not
    // point into text_ (callers pass their own texts), so the only overlap is the tail's.
    if (newEnd > oldEnd) text_.resize(text_.size() + (newEnd - oldEnd));
    char* data = text_.data();
    if (tail != 0 && newEnd != oldEnd) std::memmove(data + newEnd, data + oldEnd, tail);
    if (!value.empty()) std::memcpy(data + begin, value.data(), value.size());
    if (newEnd < oldEnd) text_.resize(newEnd + tail);
    const auto delta = static_cast<std::int64_t>(newEnd) - static_cast<std::int64_t>(oldEnd);
    for (std::size_t k = i; k < N; ++k) {
      ends_[k] = static_cast<std::uint32_t>(static_cast<std::int64_t>(ends_[k]) + delta);
    }
  }

  // Builds all fields at once (cheaper than N calls to Set): one allocation of the exact size,
  // each text copied straight to its place.
  template <typename Range>
  void Assign(const Range& values) {
    std::size_t total = 0;
    for (const auto& v : values) total += std::string_view(v).size();
    std::string text(total, '\0');
    char* at = text.data();
    std::size_t k = 0;
    for (const auto& v : values) {
      const std::string_view view(v);
      if (!view.empty()) std::memcpy(at, view.data(), view.size());
      at += view.size();
      ends_[k++] = static_cast<std::uint32_t>(at - text.data());
    }
    for (; k < N; ++k) ends_[k] = static_cast<std::uint32_t>(total);
    text_ = std::move(text);
  }

  static constexpr std::size_t kSize = N;

 private:
  std::string text_;
  std::array<std::uint32_t, N> ends_;
};

}  // namespace veltor::base
