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
  // A copy holds its own text, whoever held the original's.
  PackedFields(const PackedFields& other) : ends_(other.ends_) { text_.assign(other.Text()); }
  PackedFields& operator=(const PackedFields& other) {
    if (this != &other) {
      text_.assign(other.Text());
      ends_ = other.ends_;
      borrowed_ = nullptr;
    }
    return *this;
  }
  PackedFields(PackedFields&&) noexcept = default;
  PackedFields& operator=(PackedFields&&) noexcept = default;
  ~PackedFields() = default;

  std::string_view Get(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(Data() + begin, ends_[i] - begin);
  }

  void Set(std::size_t i, std::string_view value) {
    Own();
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
    std::string text(TotalSize(values), '\0');
    Place(values, text.data());
    text_ = std::move(text);
    borrowed_ = nullptr;
  }

  // The bytes all of `values` take together: the room AssignInto needs.
  template <typename Range>
  static std::size_t TotalSize(const Range& values) {
    std::size_t total = 0;
    for (const auto& v : values) total += std::string_view(v).size();
    return total;
  }

  // Builds all fields in `storage` (TotalSize(values) bytes, kept elsewhere: a pool of many
  // rows' texts) instead of an allocation of its own. The storage must outlive this object and
  // whatever it is moved into; a copy, and the first Set, take their own text.
  template <typename Range>
  void AssignInto(const Range& values, char* storage) {
    Place(values, storage);
    text_.clear();
    borrowed_ = storage;
  }

  static constexpr std::size_t kSize = N;

 private:
  const char* Data() const { return borrowed_ != nullptr ? borrowed_ : text_.data(); }
  std::string_view Text() const { return std::string_view(Data(), ends_[N - 1]); }
  // Each of `values` copied in turn from `at` on (TotalSize(values) bytes), its end recorded.
  template <typename Range>
  void Place(const Range& values, char* at) {
    const char* const start = at;
    std::size_t k = 0;
    for (const auto& v : values) {
      const std::string_view view(v);
      if (!view.empty()) std::memcpy(at, view.data(), view.size());
      at += view.size();
      ends_[k++] = static_cast<std::uint32_t>(at - start);
    }
    for (; k < N; ++k) ends_[k] = static_cast<std::uint32_t>(at - start);
  }
  // A borrowed text copied into one of its own, before it is changed.
  void Own() {
    if (borrowed_ == nullptr) return;
    text_.assign(borrowed_, ends_[N - 1]);
    borrowed_ = nullptr;
  }

  std::string text_;
  std::array<std::uint32_t, N> ends_;
  const char* borrowed_ = nullptr;  // the text when it lives elsewhere (AssignInto)
};

}  // namespace veltor::base
