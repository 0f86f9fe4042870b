#pragma once

#include <cstdio>
#include <memory>

namespace veltor::base {

// An open C stream that closes itself.
struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace veltor::base
