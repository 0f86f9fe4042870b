/*
 * Checks how IPS patches are applied to an image in memory, whether whole, cut short or no patch
 * at all. Record and RunRecord build the bytes, and the fixture hands them to ApplyIpsBytes with a
 * log that ends in lines.texts, so tests can compare the image, the result and the exact warnings.
 * A scan uses the same call to measure how far a patch reaches. The last test does both with
 * ApplyIpsFile and real paths.
 */
#include "patches/ips.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/event_pump.h"
#include "base/text_file.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace veltor::patches {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An offset of three bytes and a length of two, both high byte first, then the data. The casts
// keep the low eight bits, so an offset above 0xFFFFFF or data above 65535 bytes would lose its
// top bits.
std::string Record(std::uint32_t offset, std::string_view data) {
  std::string r;
  r += static_cast<char>(offset >> 16);
  r += static_cast<char>(offset >> 8);
  r += static_cast<char>(offset);
  r += static_cast<char>(data.size() >> 8);
  r += static_cast<char>(data.size());
  r += data;
  return r;
}

std::string RunRecord(std::uint32_t offset, std::uint16_t run, char value) {
  // A length of zero marks a run; its two-byte count and the value to repeat follow.
  std::string r = Record(offset, "");
  r += static_cast<char>(run >> 8);
  r += static_cast<char>(run);
  r += value;
  return r;
}

using Lines = veltor::testing::RecordingSink;

struct IpsFixture : ::testing::Test {
  IpsFixture() : log(clock, pump, &lines) {}
  IpsResult Apply(Bytes& image, const std::string& patch, std::size_t size, bool scan = false) {
    return ApplyIpsBytes(image, patch, "t.ips", size, scan, &log);
  }
  base::SimulatedClock clock;
  base::EventPump pump;
  Lines lines;
  // Stands last because its constructor is given the clock, the pump and the lines.
  base::ActivityLog log;
};

TEST_F(IpsFixture, DataAndRunRecordsAndTheImageEnd) {
  Bytes image(0x8000, 0x00);
  const std::string patch = "PATCH" + Record(0x10, "ab") +
                            Record(0x7FFE, "yz") +  // ends at the end
                            Record(0x7FFF, "no") +  // one further
                            RunRecord(0x4000, 0x0100, '\xFF') + Record(0x20, "c") + "EOF";
  const IpsResult r = Apply(image, patch, image.size());
  EXPECT_EQ(r.newSize, image.size());
  // The highest offset is the last byte a record aims at, 0x7FFF + 2 - 1. The warning gives the
  // end instead, 32767 + 2 = 32769.
  EXPECT_EQ(r.highestOffset, 0x8000);  // the refused record counts too
  EXPECT_EQ(image[0x10], 'a');
  EXPECT_EQ(image[0x11], 'b');
  EXPECT_EQ(image[0x7FFE], 'y');
  // Still the z: the refused record is dropped whole, not written as far as it fits.
  EXPECT_EQ(image[0x7FFF], 'z');
  EXPECT_EQ(image[0x20], 'c');  // records after the refused one still apply
  for (int i = 0x4000; i < 0x4100; ++i) ASSERT_EQ(image[i], 0xFF) << i;
  EXPECT_EQ(image[0x4100], 0x00);
  EXPECT_EQ(lines.texts,
            std::vector<std::string>{"WARNING: IPS-file t.ips: Invalid address (32769)."});
}

TEST_F(IpsFixture, EndMarkerAndTruncationSize) {
  struct Case {
    std::string tail;
    std::size_t size;
    std::size_t newSize;
  };
  // Three bytes after EOF are a size, high byte first: 04 00 00 is 0x40000. It counts when it is
  // smaller than the current size.
  const Case cases[] = {
      {"EOF", 0x100000, 0x100000},
      {std::string("EOF\x04\x00\x00", 6), 0x100000, 0x40000},
      {std::string("EOF\x04\x00\x00", 6), 0x40000, 0x40000},  // not smaller: stays
      {std::string("EOF\x04\x00", 5), 0x100000, 0x100000},    // one or two bytes are ignored
      {std::string("EOF\x04", 4), 0x100000, 0x100000},
      {std::string("EOF\x01\x00\x00zz", 8), 0x100000, 0x10000},  // the first three count
  };
  for (const auto& c : cases) {
    Bytes image(c.size, 0x00);
    const IpsResult r = Apply(image, "PATCH" + c.tail, c.size);
    EXPECT_EQ(r.newSize, c.newSize);
    EXPECT_EQ(r.highestOffset, 0);
    // The image keeps its length; the smaller size is just returned.
    EXPECT_EQ(image, Bytes(c.size, 0x00));
  }
  EXPECT_TRUE(lines.texts.empty());
}

TEST_F(IpsFixture, FilesThatEndEarly) {
  Bytes image(0x100, 0x00);
  // Quietly: inside a record's offset, inside its length, after a complete record.
  for (const std::string& patch :
       {"PATCH" + Record(1, "a") + std::string("\x00", 1), "PATCH" + Record(1, "a") + "\x00\x00",
        "PATCH" + Record(1, "a") + std::string("\x00\x00\x05\x00", 4), "PATCH" + Record(1, "a")}) {
    image.assign(0x100, 0x00);
    EXPECT_EQ(Apply(image, patch, image.size()).newSize, 0x100u);
    EXPECT_EQ(image[1], 'a');
    EXPECT_EQ(image[5], 0x00);
  }
  EXPECT_TRUE(lines.texts.empty());

  // Data cut short: what is there is written, and the file is called corrupted.
  image.assign(0x100, 0x00);
  // Seven bytes hold the offset, the length of four and two of the four data bytes.
  Apply(image, "PATCH" + Record(0x10, "abcd").substr(0, 7), image.size());
  EXPECT_EQ(image[0x10], 'a');
  EXPECT_EQ(image[0x11], 'b');
  EXPECT_EQ(lines.texts.back(), "WARNING: IPS-file t.ips: File corrupted");

  // Too short for the header, the first offset, or a run record's three bytes: a read error.
  for (const std::string& patch :
       {std::string(""), std::string("PATC"), std::string("PATCH"), std::string("PATCH\x00\x00", 7),
        "PATCH" + RunRecord(0, 4, 'x').substr(0, 7)}) {
    // PATCH alone throws for want of an offset, though the same end after a complete record was
    // quiet above. The run record lacks its value byte.
    EXPECT_THROW(Apply(image, patch, image.size()), base::FileError) << patch.size();
  }
  lines.texts.clear();
  Apply(image, "NOT A PATCH", image.size());
  EXPECT_EQ(lines.texts, std::vector<std::string>{"WARNING: t.ips is not a valid IPS-file"});
}

TEST_F(IpsFixture, ScanModeWritesAndLogsNothing) {
  Bytes none;
  const std::string patch = "PATCH" + Record(0x2FFF0, std::string(0x10, 'x')) +
                            Record(0xFFFFFF, "zz") + RunRecord(5, 0, 'q') + "EOF";
  // The image is empty whatever the size says, so a single write would land outside it. The empty
  // run at 5 does not lower the highest offset.
  const IpsResult r = Apply(none, patch, kIpsScanSize, true);
  EXPECT_EQ(r.highestOffset, 0x1000000);  // 0xFFFFFF + 2 - 1, beyond the scan size
  EXPECT_TRUE(lines.texts.empty());
  EXPECT_EQ(Apply(none, "PATCH" + RunRecord(0x4000, 0x100, 'x') + "EOF", kIpsScanSize, true)
                .highestOffset,
            0x40FF);
}

TEST_F(IpsFixture, TheFileItself) {
  testing::TempDir dir;
  Bytes image(0x40, 0x00);
  const auto missing = dir / "missing.ips";
  // A missing file is quiet in a scan and gives offset 0, but a warning with the full path when
  // applied. Warnings about the content name the file without its directory.
  EXPECT_EQ(ApplyIpsFile(image, missing, image.size(), true, &log).highestOffset, 0);
  EXPECT_TRUE(lines.texts.empty());
  ApplyIpsFile(image, missing, image.size(), false, &log);
  EXPECT_EQ(lines.texts,
            std::vector<std::string>{"WARNING: IPS-file " + missing.string() + " does not exist."});
  const auto file = dir / "fix.ips";
  base::WriteFileAtomically(file, "PATCH" + Record(2, "hi") + Record(0x40, "x") + "EOF");
  const IpsResult r = ApplyIpsFile(image, file, image.size(), false, &log);
  EXPECT_EQ(r.highestOffset, 0x40);
  EXPECT_EQ(image[2], 'h');
  EXPECT_EQ(lines.texts.back(), "WARNING: IPS-file fix.ips: Invalid address (65).");
}

}  // namespace
}  // namespace veltor::patches
