#include "platform/posix_file_access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "patches/ips.h"
#include "support/temp_dir.h"

namespace veltor::platform {
namespace {

// Small and large requests alike: every byte is there to be written and read back, and huge-page
// memory starts on a huge page, as madvise needs.
TEST(PosixFileAccessBuffer, EverySizeIsWholeAndLargeOnesStartOnAHugePage) {
  const PosixFileAccess files;
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{4096}, kHuge - 1, kHuge, (std::size_t{8} << 20) + 1}) {
    base::BufferPtr b = files.AllocateBuffer(size);
    ASSERT_NE(b.get(), nullptr) << size;
    if (size >= kHuge) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.get()) % kHuge, 0u) << size;
    }
    for (std::size_t i = 0; i < size; i += 997) b[i] = static_cast<char>(i);
    b[size - 1] = 'z';
    for (std::size_t i = 0; i + 1 < size; i += 997) {
      ASSERT_EQ(b[i], static_cast<char>(i)) << size << " at " << i;
    }
    EXPECT_EQ(b[size - 1], 'z') << size;
  }
}

std::string Record(std::uint32_t offset, const std::string& data) {
  std::string r;
  r += static_cast<char>(offset >> 16);
  r += static_cast<char>(offset >> 8);
  r += static_cast<char>(offset);
  r += static_cast<char>(data.size() >> 8);
  r += static_cast<char>(data.size());
  return r + data;
}

// `ips apply` of a multi-megabyte image through the platform's memory writes the same copy as
// through plain memory: records at the start, across a huge page's edge and at the last byte, a
// run record, and one past the end that is skipped.
TEST(PosixFileAccessBuffer, IpsCopyOfALargeImageIsTheSameThroughEitherMemory) {
  testing::TempDir dir;
  constexpr std::size_t kSize = std::size_t{4} << 20;
  std::string image(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) image[i] = static_cast<char>(i * 31 + (i >> 12));
  base::WriteFileAtomically(dir / "big.gb", image);
  const std::uint32_t edge = 2u << 20;
  std::string patch = "PATCH" + Record(0, "AB") + Record(edge - 2, "WXYZ") +
                      Record(kSize - 1, "!") + Record(kSize, "past");
  patch += std::string("\x10\x00\x00\x00\x00\x00\x05\x7E", 8);  // run of 5 x 0x7E at 0x100000
  base::WriteFileAtomically(dir / "fix.ips", patch + "EOF");

  std::string expected = image;
  expected.replace(0, 2, "AB");
  expected.replace(edge - 2, 4, "WXYZ");
  expected[kSize - 1] = '!';
  expected.replace(0x100000, 5, std::string(5, '\x7E'));

  const PosixFileAccess files;
  const patches::IpsResult viaPlatform =
      patches::ApplyIpsToCopy(dir / "big.gb", dir / "fix.ips", dir / "a.gb", nullptr, files);
  const patches::IpsResult viaPlain =
      patches::ApplyIpsToCopy(dir / "big.gb", dir / "fix.ips", dir / "b.gb", nullptr);
  EXPECT_EQ(viaPlatform.patch, patches::IpsResult::Patch::kRead);
  EXPECT_EQ(viaPlatform.newSize, kSize);
  EXPECT_EQ(viaPlatform.highestOffset, viaPlain.highestOffset);
  EXPECT_EQ(viaPlatform.highestOffset, static_cast<std::int64_t>(kSize + 3));
  EXPECT_TRUE(base::ReadFileBytes(dir / "a.gb", kSize) == expected);
  EXPECT_TRUE(base::ReadFileBytes(dir / "b.gb", kSize) == expected);
}

}  // namespace
}  // namespace veltor::platform
