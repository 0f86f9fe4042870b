/*
 * Checks how a header is parsed from memory and how a file on disk is judged by its size, name and
 * logo. The in-memory tests compare parsed fields with the bytes put in; the file tests write
 * images to a temporary folder and read them back by path or through an opened folder. A
 * parameterised suite repeats the file rules for two file access implementations. A file that is
 * rejected or cannot be read is reported through the valid flag.
 */
#include "rom/rom_header.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/posix_file_access.h"
#include "rom/header_texts.h"
#include "support/drop_root.h"
#include "support/rom_builder.h"
#include "support/temp_dir.h"

namespace veltor::rom {
namespace {

using veltor::testing::BuildRom;
using veltor::testing::RomSpec;
using veltor::testing::TempDir;
using veltor::testing::WriteBytes;
using veltor::testing::WriteRom;

TEST(ParseRomHeader, ReadsEveryField) {
  RomSpec spec;
  // The explicit length keeps the embedded zero; made from the literal alone, the string would end
  // after MOON.
  spec.title = std::string("MOON\0FARM", 9);
  spec.cartType = 0x13;
  spec.romSizeCode = 0x04;
  spec.ramSizeCode = 0x03;
  spec.cgbFlag = 0x80;
  spec.sgbFlag = 0x03;
  spec.destinationCode = 0;
  spec.licensee = "01";
  spec.menuSignature = std::string("VEL\0TOR", 7);
  spec.headerChecksum = 0x0A;
  spec.globalChecksum = 0x1234;
  const auto s = ParseRomHeader(BuildRom(spec));
  // The title spans 16 bytes and the last of them is the CGB flag: 9 title bytes, 6 zero bytes
  // shown as spaces, then 0x80.
  EXPECT_EQ(s.title, std::string("MOON FARM      \x80"));  // zero bytes become spaces
  EXPECT_EQ(s.cgbFlag, 0x80);
  EXPECT_EQ(s.licenseeCode, "01");
  EXPECT_EQ(s.sgbFlag, 0x03);
  EXPECT_EQ(s.cartType, 0x13);
  EXPECT_EQ(s.romSizeCode, 0x04);
  EXPECT_EQ(s.ramSizeCode, 0x03);
  EXPECT_EQ(s.destinationCode, 0);
  EXPECT_EQ(s.headerChecksum, 0x0A);
  EXPECT_EQ(s.globalChecksum, 0x1234);
  EXPECT_EQ(s.menuSignature, "VELTOR");  // zero bytes dropped, not turned into spaces
  EXPECT_EQ(CrcText(s), "1234");
  EXPECT_EQ(CcText(s), "0A");
  // The key is the four digits of the global checksum followed by the two of the header checksum.
  EXPECT_EQ(RomKey(s), "12340A");
  EXPECT_TRUE(IsLogoValid(s));
}

TEST(ParseRomHeader, ShortBuffersReadAsZero) {
  const RomHeaderSummary empty = ParseRomHeader({});
  EXPECT_EQ(empty.title, std::string(16, ' '));
  EXPECT_FALSE(IsLogoValid(empty));
  // The buffer ends 12 bytes into the title, which starts at 0x134. The four bytes past its end
  // count as zero and so turn into spaces.
  const std::vector<std::uint8_t> partial(0x140, 0x41);
  EXPECT_EQ(ParseRomHeader(partial).title, "AAAAAAAAAAAA    ");
}

// A scan reads every header into the same summary and the same result: nothing of the file
// before may stay behind (a longer signature, a size, a valid logo).
TEST(ReadRomHeaderIn, AReusedResultHoldsOnlyTheFileJustRead) {
  TempDir dir;
  RomSpec first;
  first.title = "FIRST GAME TITLE";
  first.cgbFlag = 0x80;
  first.licensee = "01";
  first.menuSignature = "SIGNATURE";
  first.cartType = 0x1B;
  first.ramSizeCode = 0x03;
  WriteRom(dir / "first.gb", first);
  RomSpec second;
  second.title = "B";
  // Shorter than the first file's signature and starting with a zero: the result must be X alone,
  // with nothing of SIGNATURE behind it.
  second.menuSignature = std::string("\0X", 2);
  second.size = 65536;
  WriteRom(dir / "second.gb", second);
  RomSpec small;
  small.size = 1024;
  WriteRom(dir / "small.gb", small);
  RomSpec noLogo;
  noLogo.validLogo = false;
  WriteRom(dir / "nologo.gb", noLogo);

  const platform::PosixFileAccess files;
  const std::unique_ptr<base::FolderReader> folder = files.OpenFolder(dir.Path().string());
  RomHeaderRead reused;
  // first.gb keeps coming back to refill the result with a long title, a signature and a size
  // before a name that should replace or clear them. The end of the list goes from a bad logo back
  // to a valid one.
  for (const char* name : {"first.gb", "second.gb", "first.gb", "small.gb", "first.gb",
                           "missing.gb", "first.gb", ".hidden.gb", "nologo.gb", "first.gb"}) {
    ReadRomHeaderIn(*folder, name, reused);
    // A new result read by full path is the reference, so the two entry points must also agree on
    // names that fail.
    const RomHeaderRead fresh = ReadRomHeader(dir / name, files);
    EXPECT_EQ(reused.valid, fresh.valid) << name;
    EXPECT_EQ(reused.fileSize, fresh.fileSize) << name;
    EXPECT_EQ(reused.summary, fresh.summary) << name;
  }
  ReadRomHeaderIn(*folder, "second.gb", reused);
  EXPECT_EQ(reused.summary.title, "B               ");
  EXPECT_EQ(reused.summary.menuSignature, "X");
  EXPECT_EQ(reused.fileSize, 65536u);

  // Parsing into a filled summary replaces every field.
  RomHeaderSummary into = ParseRomHeader(BuildRom(first));
  ParseRomHeaderInto({}, into);
  EXPECT_EQ(into, ParseRomHeader({}));
}

// Every byte value in every title place: a zero byte reads as a space, any other as itself,
// whatever its neighbours are.
TEST(ParseRomHeader, TitleBytesOfEveryValue) {
  // Zeroed apart from the title, so the logo is not valid; parsing reads the title all the same.
  std::vector<std::uint8_t> image(kHeaderBytes, 0);
  for (int v = 0; v < 256; ++v) {
    for (std::size_t at = 0; at < kTitleLength; ++at) {
      // A zero test done on several bytes at once can let the borrow from a 0x00 byte disturb a
      // 0x01 beside it. These neighbours would expose that.
      for (const std::uint8_t around :
           {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
        std::string expected;
        for (std::size_t i = 0; i < kTitleLength; ++i) {
          const std::uint8_t b = i == at ? static_cast<std::uint8_t>(v) : around;
          image[kTitleOffset + i] = b;
          expected += b == 0 ? ' ' : static_cast<char>(b);
        }
        // ASSERT stops at the first mismatch; the loops make 256 * 16 * 4 = 16384 comparisons, and
        // a broken conversion would otherwise flood the output.
        ASSERT_EQ(ParseRomHeader(image).title, expected) << v << " at " << at;
      }
    }
  }
}

TEST(IsLogoValid, OneChangedByteAnywhereInTheLogoFails) {
  auto rom = BuildRom({});
  for (std::size_t i = 0; i < kLogoSize; ++i) {
    auto copy = rom;
    // Flipping one bit changes the byte whatever its value, and the new copy in each round keeps
    // it the only wrong one.
    copy[kLogoOffset + i] ^= 0x01;
    EXPECT_FALSE(IsLogoValid(ParseRomHeader(copy))) << i;
  }
  // Checksums are never verified.
  RomSpec wrong;
  wrong.headerChecksum = 0x00;
  wrong.globalChecksum = 0x0000;
  EXPECT_TRUE(IsLogoValid(ParseRomHeader(BuildRom(wrong))));
}

// Both ways of reading files must judge them the same.
class ReadRomHeaderTest : public ::testing::TestWithParam<const base::FileAccess*> {
 protected:
  const base::FileAccess& Files() const { return *GetParam(); }
};

// The suite holds a pointer to this object, so it has to outlive the tests; at namespace scope it
// does.
const platform::PosixFileAccess kPosixFiles;
// The test names go by position: index 0 is the default access and the other is Posix, so
// reordering the values would mislabel them.
INSTANTIATE_TEST_SUITE_P(FileAccess, ReadRomHeaderTest,
                         ::testing::Values(&base::DefaultFileAccess(), &kPosixFiles),
                         [](const auto& param) { return param.index == 0 ? "Std" : "Posix"; });

// The size is the length of the image written to disk, which may be too short to hold a header;
// valid is the verdict expected for it.
struct FileCase {
  const char* name;
  std::size_t size;
  bool valid;
};

// The limit is exact: 32768 bytes pass and 32767 do not. The hidden file is long enough, so its
// name is what rejects it.
TEST_P(ReadRomHeaderTest, JudgesFilesBySizeNameAndLogo) {
  TempDir dir;
  const FileCase cases[] = {
      {"exact32k.gb", 32768, true}, {"one-short.gb", 32767, false}, {"big.gbc", 1 << 20, true},
      {".hidden.gb", 32768, false}, {"tiny.gb", 10, false},         {"empty.gb", 0, false},
  };
  for (const auto& c : cases) {
    RomSpec spec;
    spec.size = c.size;
    spec.title = "SIZE TEST";
    WriteRom(dir / c.name, spec);
    const RomHeaderRead r = ReadRomHeader(dir / c.name, Files());
    EXPECT_EQ(r.valid, c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(r.summary, ParseRomHeader({})) << c.name << ": not all zero";
    } else {
      EXPECT_EQ(r.summary.title, "SIZE TEST       ");
    }
    if (c.name[0] == '.') {
      EXPECT_FALSE(r.fileSize) << "a dot name is never opened";
    } else {
      // A file that is too short still reports its length: one-short.gb gives 32767 although it is
      // not valid.
      EXPECT_EQ(r.fileSize, c.size) << c.name;
    }
  }
}

TEST_P(ReadRomHeaderTest, BadPathsAreNotValidAndNeverThrow) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.gb");
  // The last three paths have an empty filename(), so there is no name to judge; folder.gb has a
  // fitting name but is a directory.
  const std::filesystem::path paths[] = {dir / "missing.gb", dir / "folder.gb", "", "/",
                                         dir / "trailing/"};
  for (const auto& p : paths) {
    const RomHeaderRead r = ReadRomHeader(p, Files());
    EXPECT_FALSE(r.valid) << p;
    EXPECT_FALSE(r.fileSize) << p;
  }
}

TEST_P(ReadRomHeaderTest, LargeFileReadsOnlyTheHeader) {
  TempDir dir;
  {
    // The inner block closes the stream, so the header is written out before the file is resized.
    std::ofstream out(dir / "huge.gb", std::ios::binary);
    const auto head = BuildRom({});
    out.write(reinterpret_cast<const char*>(head.data()),
              static_cast<std::streamsize>(head.size()));
  }
  // Growing the file keeps the header at its start and makes the rest read as zeros.
  std::filesystem::resize_file(dir / "huge.gb", 100u << 20);  // sparse 100 MiB
  const RomHeaderRead r = ReadRomHeader(dir / "huge.gb", Files());
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.fileSize, 100u << 20);
}

TEST_P(ReadRomHeaderTest, UnreadableFileIsNotValid) {
  TempDir dir;
  WriteRom(dir / "locked.gb", {});
  std::filesystem::permissions(dir / "locked.gb", std::filesystem::perms::none);
  // Root can read a file whatever its permission bits say, so the test would prove nothing without
  // giving up root; the ASSERT stops it if that did not work.
  veltor::testing::DropRoot asUser;
  ASSERT_TRUE(asUser.Effective());
  EXPECT_FALSE(ReadRomHeader(dir / "locked.gb", Files()).valid);
}

TEST_P(ReadRomHeaderTest, AFifoIsNeverOpened) {
  TempDir dir;
  // A plain open for reading waits for a writer, and none ever comes here. The file type must
  // therefore be checked before opening; a mistake there shows as a hang, not as a failed check.
  ASSERT_EQ(mkfifo((dir / "pipe.gb").c_str(), 0600), 0);
  const RomHeaderRead r = ReadRomHeader(dir / "pipe.gb", Files());  // would block if it were opened
  EXPECT_FALSE(r.valid);
}

}  // namespace
}  // namespace veltor::rom
