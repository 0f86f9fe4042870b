/*
 * Checks that a damaged file is copied beside itself under its own name plus a time stamp, and
 * that the warning returned says what was dropped and where the copy is. The tests write real
 * files into a temporary folder, call KeepDamagedFile with a chosen time, then look at the text
 * and at the folder. In the first test each call meets the copies left by the calls before it, so
 * the order of its steps matters.
 */
#include "base/damaged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "support/temp_dir.h"

namespace veltor::base {
namespace {

// Only the count or emptiness of the result is used, since directory_iterator gives names in no
// set order.
std::vector<std::string> CopiesOf(const std::filesystem::path& file) {
  std::vector<std::string> names;
  const std::string prefix = file.filename().string() + ".damaged-";
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(KeepDamagedFile, ACopyBesideItNamedInTheLineOncePerContent) {
  testing::TempDir dir;
  const auto file = dir / "settings.ini";
  WriteFileAtomically(file, std::string("\x01\x02 not settings", 15));
  std::tm t{};
  // Years count from 1900 and months from 0, so 126 and 11 are December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 26;
  t.tm_hour = 1;
  t.tm_min = 2;
  t.tm_sec = 3;
  t.tm_isdst = -1;
  const std::time_t now = std::mktime(&t);
  const std::string line = KeepDamagedFile({file, "every stored setting"}, now);
  const auto copy = dir / "settings.ini.damaged-20261226-010203";
  EXPECT_EQ(line, "WARNING: " + file.string() +
                      " is damaged; dropped: every stored setting. The damaged file is kept "
                      "as " +
                      copy.string() + ".");
  EXPECT_EQ(ReadFileBytes(copy, veltor::testing::kReadAll),
            ReadFileBytes(file, veltor::testing::kReadAll));
  // The same damage met again (the next start): the copy there is the one named.
  EXPECT_EQ(KeepDamagedFile({file, "every stored setting"}, now + 60), line);
  // The second call came a minute later yet gave the old stamp, so content decides, not time.
  EXPECT_EQ(CopiesOf(file).size(), 1u);
  // Other damaged contents get copies of their own, also in the same second.
  WriteFileAtomically(file, "other damage");
  const std::string second = KeepDamagedFile({file, "1 line that is no setting"}, now);
  // The stamp 010203 is already taken by different content, hence the suffix -2.
  const auto copy2 = dir / "settings.ini.damaged-20261226-010203-2";
  EXPECT_NE(second.find("kept as " + copy2.string() + "."), std::string::npos) << second;
  EXPECT_EQ(ReadFileBytes(copy2, veltor::testing::kReadAll), "other damage");
  EXPECT_EQ(CopiesOf(file).size(), 2u);
}

TEST(KeepDamagedFile, ASpecialFileIsNamedButNeverRead) {
  testing::TempDir dir;
  const auto fifo = dir / "games.vxl";
  // Opening a FIFO for reading waits for a writer, so an attempt to read it would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(KeepDamagedFile({fifo, "the whole list"}, 0),
            "WARNING: " + fifo.string() +
                " is damaged; dropped: the whole list. It is not a regular file, so no copy "
                "of it was kept.");
  EXPECT_TRUE(CopiesOf(fifo).empty());
  // The length is given because the literal alone would end at its zero byte.
  EXPECT_TRUE(HoldsBinaryData(std::string_view("a\0b", 3)));
  EXPECT_FALSE(HoldsBinaryData("text\r\n"));
}

}  // namespace
}  // namespace veltor::base
