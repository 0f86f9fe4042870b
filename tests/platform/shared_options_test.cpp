#include <gtest/gtest.h>

#include "platform/linker_options.h"

namespace veltor::platform {
namespace {

// The arguments both front ends take, checked once: the same complaints from either.
TEST(SharedOptions, HomeAndTheLinkerOptionsWithTheirComplaints) {
  EXPECT_TRUE(IsSharedOption("--home"));
  EXPECT_TRUE(IsSharedOption("--linker"));
  EXPECT_TRUE(IsSharedOption("--virtual-cart"));
  EXPECT_FALSE(IsSharedOption("--lang"));
  EXPECT_FALSE(IsSharedOption("--json"));
  const struct {
    std::vector<std::string> argv;
    std::optional<std::string> complaint;
    std::size_t next;  // where the index stands afterwards
  } cases[] = {
      {{"x", "--home", "/tmp/h"}, std::nullopt, 2},
      {{"x", "--home", ""}, "--home needs a folder", 2},
      {{"x", "--home"}, "--home needs a value", 1},
      {{"x", "--linker", "virtual"}, std::nullopt, 2},
      {{"x", "--port"}, "--port needs a value", 1},
  };
  for (const auto& c : cases) {
    std::optional<std::filesystem::path> home;
    LinkerConfig linker;
    std::size_t i = 1;
    EXPECT_EQ(ApplySharedOption(c.argv, i, home, linker), c.complaint) << c.argv[1];
    EXPECT_EQ(i, c.next) << c.argv[1];
    if (!c.complaint && c.argv[1] == "--home") {
      EXPECT_EQ(home, std::filesystem::path("/tmp/h"));
    }
    if (!c.complaint && c.argv[1] == "--linker") {
      EXPECT_EQ(linker.backend, "virtual");
    }
  }
  // A value the linker option does not take is its own complaint.
  std::optional<std::filesystem::path> home;
  LinkerConfig linker;
  std::size_t i = 1;
  const std::vector<std::string> bad{"x", "--linker", "carrier-pigeon"};
  EXPECT_EQ(ApplySharedOption(bad, i, home, linker),
            ApplyLinkerOption("--linker", "carrier-pigeon", linker));
  EXPECT_TRUE(ApplyLinkerOption("--linker", "carrier-pigeon", linker).has_value());
}

}  // namespace
}  // namespace veltor::platform
