/*
 * Checks the CRC32, the patch numbers and the applying of BPS and UPS patches, from single bytes
 * up to files on disk. Builder helpers put the patches together, ApplyCheckedPatch runs them
 * against a source in memory, and the tests compare the target and info or the refusal and its
 * damage text. The CRC32 and number tests matter to the rest, since the footers and headers of the
 * later patches are made of both. ApplyPatchToCopy then goes the same way with real files.
 */
#include "patches/checked_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/crc32.h"
#include "base/errors.h"
#include "base/text_file.h"
#include "support/checked_patch_builder.h"
#include "support/temp_dir.h"

namespace veltor::patches {
namespace {

using namespace veltor::testing;

// Views the characters without copying them, so the string must outlive the span.
std::span<const std::uint8_t> Span(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string Text(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

TEST(Crc32, KnownValues) {
  EXPECT_EQ(base::Crc32(std::string_view("")), 0x00000000u);
  EXPECT_EQ(base::Crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(base::Crc32(std::string_view("The quick brown fox jumps over the lazy dog")),
            0x414FA339u);
  // In pieces as in one run, across the eight-byte steps.
  const std::string long_(1000, 'x');
  // The second argument carries the CRC32 of the first three bytes into the rest. 997 bytes
  // remain, which is 124 steps of eight and a tail of five.
  EXPECT_EQ(base::Crc32(std::string_view(long_).substr(3), base::Crc32(long_.substr(0, 3))),
            base::Crc32(std::string_view(long_)));
}

TEST(PatchNumbers, SpelledByteForByte) {
  struct Case {
    std::string bytes;
    std::uint64_t value;
  };
  // Seven bits a byte, lowest first, with the high bit set on the last byte. A further byte stands
  // for one more than its bits, so no value has two spellings: 00 80 is 0 + (0 + 1) * 128 = 128,
  // and 7F FF is 127 + (127 + 1) * 128 = 16511. Literals with a zero byte need their length, or
  // the string would end there.
  const Case cases[] = {
      {"\x80", 0},
      {"\xFF", 127},
      {std::string("\x00\x80", 2), 128},
      {"\x01\x80", 129},
      {"\x7F\x80", 255},
      {std::string("\x00\x81", 2), 256},
      {"\x7F\xFF", 16511},
      {std::string("\x00\x00\x80", 3), 16512},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(ReadPatchNumber(c.bytes, pos, c.bytes.size()), c.value) << c.value;
    EXPECT_EQ(pos, c.bytes.size());
    EXPECT_EQ(PatchNumber(c.value), c.bytes) << c.value;
  }
  // Cut short, or longer than any size: unset.
  for (const std::string& bad :
       {std::string(""), std::string("\x05", 1), std::string(12, '\x00')}) {
    // Neither the empty string nor 0x05 reaches a byte with the high bit set. Nor do twelve zero
    // bytes, which at seven bits each also go past 64 bits.
    std::size_t pos = 0;
    EXPECT_FALSE(ReadPatchNumber(bad, pos, bad.size()).has_value()) << bad.size();
  }
}

TEST(PatchFormats, ByTheirFirstBytes) {
  EXPECT_EQ(PatchFormatOf("PATCH\0"), PatchFormat::kIps);
  EXPECT_EQ(PatchFormatOf("BPS1\x80"), PatchFormat::kBps);
  EXPECT_EQ(PatchFormatOf("UPS1\x80"), PatchFormat::kUps);
  EXPECT_EQ(PatchFormatOf("BPS2"), PatchFormat::kUnknown);
  EXPECT_EQ(PatchFormatOf("UPS"), PatchFormat::kUnknown);
}

// A complete BPS patch written out byte by byte, so the builder itself is checked: "ABCD" to
// "ABxD" with one source read, one target read and one source read.
TEST(Bps, AHandWrittenPatch) {
  // Source size 4, target size 4 and metadata length 0, each a single byte with the end bit 0x80
  // added.
  std::string body("BPS1\x84\x84\x80", 7);
  body += "\x84";   // source read of two: ((2 - 1) << 2) | 0 = 4
  body += "\x81x";  // target read of one
  body += "\x80";   // source read of one
  const std::string patch = WithFooter(body, base::Crc32(std::string_view("ABCD")),
                                       base::Crc32(std::string_view("ABxD")));
  EXPECT_EQ(patch, BpsPatch("ABCD", "ABxD", SourceRead(2) + TargetRead("x") + SourceRead(1)));
  const CheckedPatchResult r = ApplyCheckedPatch(Span("ABCD"), patch);
  ASSERT_EQ(r.refusal, PatchRefusal::kNone) << r.damage;
  EXPECT_EQ(Text(r.target), "ABxD");
}

struct GoodCase {
  const char* name;
  std::string source;
  std::string actions;
  std::string expected;
  std::string metadata;
};

TEST(Bps, ActionsByteForByte) {
  const std::string src = "ABCDEFGH";
  // A source read takes the bytes at the output position, so after ABCDxy a read of two gives GH.
  // Copies keep a read position of their own, moved by the signed offset first: SourceCopy(3, 5)
  // reads 5 to 7 and stops at 8, then -8 leads back to 0 and AB. TargetCopy(4, 0) finds two bytes
  // written and goes on with its own output, so it must copy byte by byte from the front; it stops
  // at 4, and -3 leads to 1 for YX.
  const GoodCase cases[] = {
      {"same size", src, SourceRead(4) + TargetRead("xy") + SourceRead(2), "ABCDxyGH", ""},
      {"grows", src, SourceRead(8) + TargetRead("IJ"), "ABCDEFGHIJ", ""},
      {"shrinks", src, SourceRead(5), "ABCDE", ""},
      {"metadata", src, SourceRead(8), src, "<patch><title>t</title></patch>"},
      {"source copy, forward then backward", src, SourceCopy(3, 5) + SourceCopy(2, -8), "FGHAB",
       ""},
      // A target copy may overlap what it writes: "XY" repeats.
      {"target copy, overlapping then backward", src,
       TargetRead("XY") + TargetCopy(4, 0) + TargetCopy(2, -3), "XYXYXYYX", ""},
      {"every action", src,
       SourceRead(1) + TargetRead("z") + SourceCopy(2, 6) + TargetCopy(2, 0) + SourceRead(2),
       "AzGHAzGH", ""},
  };
  for (const GoodCase& c : cases) {
    const std::string patch = BpsPatch(c.source, c.expected, c.actions, c.metadata);
    const CheckedPatchResult r = ApplyCheckedPatch(Span(c.source), patch);
    ASSERT_EQ(r.refusal, PatchRefusal::kNone) << c.name << ": " << r.damage;
    EXPECT_EQ(Text(r.target), c.expected) << c.name;
    EXPECT_EQ(r.info.format, PatchFormat::kBps);
    EXPECT_EQ(r.info.sourceSize, c.source.size()) << c.name;
    EXPECT_EQ(r.info.targetSize, c.expected.size()) << c.name;
    EXPECT_EQ(r.info.sourceCrc, base::Crc32(std::string_view(c.source))) << c.name;
    EXPECT_EQ(r.info.targetCrc, base::Crc32(std::string_view(c.expected))) << c.name;
    EXPECT_EQ(r.info.metadata, c.metadata) << c.name;
  }
}

TEST(Ups, HunksByteForByte) {
  const std::string src = "ABCDEFGH";
  // One XOR byte that turns a into b: 'C' and 'c' give 0x20. The two must differ, as a zero byte
  // would end the hunk.
  auto x = [](char a, char b) { return std::string(1, static_cast<char>(a ^ b)); };
  // A hunk skips, XORs up to its zero byte, and steps over one position for that zero as well. The
  // first hunk changes 2 and 3 and its end takes 4, so the next skip of 1 leads from 5 to 6, the
  // G.
  const GoodCase cases[] = {
      {"same size", src, Hunk(2, x('C', 'c') + x('D', 'd')) + Hunk(1, x('G', 'g')), "ABcdEFgH", ""},
      // Past the source the bytes are zero, so the XOR bytes are the new bytes themselves.
      {"grows", src, Hunk(8, "IJ"), "ABCDEFGHIJ", ""},
      {"shrinks", src, Hunk(0, x('A', 'a')), "aBCDE", ""},
      // The end byte of the last hunk stands just past the end.
      {"ends at the end", src, Hunk(7, x('H', 'h')), "ABCDEFGh", ""},
  };
  for (const GoodCase& c : cases) {
    const std::string patch = UpsPatch(c.source, c.expected, c.actions);
    const CheckedPatchResult r = ApplyCheckedPatch(Span(c.source), patch);
    ASSERT_EQ(r.refusal, PatchRefusal::kNone) << c.name << ": " << r.damage;
    EXPECT_EQ(Text(r.target), c.expected) << c.name;
    EXPECT_EQ(r.info.format, PatchFormat::kUps);
    EXPECT_EQ(r.info.targetSize, c.expected.size()) << c.name;
  }
}

// A patch that must be refused, and why. An empty damage matches whatever text comes back, as in
// the cases for another ROM.
struct BadCase {
  const char* name;
  std::string patch;
  PatchRefusal refusal;
  std::string damage;  // the start of it
};

TEST(CheckedPatches, RefusedBeforeAnythingIsUsed) {
  const std::string src = "ABCDEFGH";
  const std::string good = BpsPatch(src, "ABCDEFGHIJ", SourceRead(8) + TargetRead("IJ"));
  std::string flipped = good;
  // The tag takes bytes 0 to 3, three numbers 4 to 6, the source read 7 and the target read 8, so
  // byte 9 is the I. The footer keeps the CRC32 of the unflipped patch.
  flipped[9] ^= 0x01;
  // The nullopt keeps the real target size and the last argument replaces the target CRC32, so the
  // actions run to their end and the comparison of the result is what fails.
  std::string wrongTarget =
      BpsPatch(src, "ABCDEFGHIJ", SourceRead(8) + TargetRead("IJ"), "", std::nullopt, 0x12345678u);
  const std::string resultCrc = "its result's CRC32 is " + [] {
    char t[9];
    std::snprintf(t, sizeof t, "%08x", base::Crc32(std::string_view("ABCDEFGHIJ")));
    return std::string(t);
  }() + ", the patch names 12345678";
  // The texts count bytes from the start of the patch. The first BPS action is at 4 + 3 = 7; UPS
  // has no metadata length, so its first hunk is at 4 + 2 = 6. Cases with a bad structure still
  // get a fitting footer, or they would be refused for their own CRC32 instead. Footer bytes
  // follow the short target read, so the end it runs past is that of the actions, not of the file.
  const BadCase cases[] = {
      {"for another ROM", BpsPatch("ABCDEFGX", "ABCDEFGX", SourceRead(8)), PatchRefusal::kOtherRom,
       ""},
      {"UPS for another ROM", UpsPatch("ABCDEFGX", "ABCDEFGX", ""), PatchRefusal::kOtherRom, ""},
      {"a byte flipped", flipped, PatchRefusal::kDamaged, "its own CRC32 is "},
      {"cut short", good.substr(0, good.size() - 3), PatchRefusal::kDamaged, "its own CRC32 is "},
      {"too short for its CRC32s", "BPS1\x80\x80", PatchRefusal::kDamaged, "it is cut short"},
      {"the wrong result", wrongTarget, PatchRefusal::kDamaged, resultCrc},
      {"a target read past its end",
       WithFooter("BPS1" + PatchNumber(8) + PatchNumber(10) + PatchNumber(0) + SourceRead(8) +
                      PatchNumber(((2 - 1) << 2) | 1) + "I",
                  base::Crc32(std::string_view(src)), 0),
       PatchRefusal::kDamaged, "an action at byte 8 runs past its end"},
      {"a source read past the source", BpsPatch(src, "ABCDEFGHIJ", SourceRead(10)),
       PatchRefusal::kDamaged, "an action at byte 7 reads past its source of 8 bytes"},
      {"a write past the target", BpsPatch(src, "ABCD", SourceRead(5), "", 4),
       PatchRefusal::kDamaged, "an action at byte 7 writes past its target of 4 bytes"},
      {"a source copy before the source", BpsPatch(src, "AB", SourceCopy(2, -1)),
       PatchRefusal::kDamaged, "an action at byte 7 copies from outside its source"},
      {"a source copy past the source", BpsPatch(src, "AB", SourceCopy(2, 7)),
       PatchRefusal::kDamaged, "an action at byte 7 copies from outside its source"},
      {"a target copy of what is not written yet",
       BpsPatch(src, "AAAA", TargetRead("A") + TargetCopy(3, 1)), PatchRefusal::kDamaged,
       "an action at byte 9 copies from outside its target"},
      {"a target not filled", BpsPatch(src, "ABCD", SourceRead(3), "", 4), PatchRefusal::kDamaged,
       "its actions fill 3 of its target's 4 bytes"},
      {"a target past the largest cartridge", BpsPatch(src, "", "", "", (8u << 20) + 1),
       PatchRefusal::kDamaged, "its result of 8388609 bytes is larger than the largest cartridge"},
      {"a size that overflows",
       WithFooter("BPS1" + std::string(11, '\x00'), base::Crc32(std::string_view(src)), 0),
       PatchRefusal::kDamaged, "its header is cut short or holds a number too large"},
      {"metadata past its end",
       WithFooter("BPS1" + PatchNumber(8) + PatchNumber(8) + PatchNumber(100) + "abc",
                  base::Crc32(std::string_view(src)), 0),
       PatchRefusal::kDamaged, "its metadata of 100 bytes runs past its end"},
      {"a UPS hunk past the target", UpsPatch(src, src, Hunk(9, "")), PatchRefusal::kDamaged,
       "a hunk at byte 6 points past its target of 8 bytes"},
      {"a UPS hunk without its end",
       WithFooter("UPS1" + PatchNumber(8) + PatchNumber(8) + PatchNumber(0) + "zz",
                  base::Crc32(std::string_view(src)), 0),
       PatchRefusal::kDamaged, "a hunk at byte 6 has no end"},
      {"a UPS hunk writing past the target", UpsPatch(src, src, Hunk(7, "zz")),
       PatchRefusal::kDamaged, "a hunk at byte 6 writes past its target of 8 bytes"},
      {"not BPS or UPS", "PATCHEOF", PatchRefusal::kDamaged, "it is neither a BPS nor a UPS"},
  };
  for (const BadCase& c : cases) {
    const CheckedPatchResult r = ApplyCheckedPatch(Span(src), c.patch);
    EXPECT_EQ(r.refusal, c.refusal) << c.name << ": " << r.damage;
    EXPECT_TRUE(r.damage.starts_with(c.damage)) << c.name << ": " << r.damage;
    // This holds even for the wrong result, whose target was built to its end before its CRC32 was
    // found to differ.
    EXPECT_TRUE(r.target.empty()) << c.name;
  }
}

TEST(CheckedPatches, RefusalTexts) {
  // The patch is made for 123456789, whose CRC32 is the cbf43926 from KnownValues. That source is
  // also a byte longer than the ROM, yet the text speaks of the CRC32s.
  const CheckedPatchResult other =
      ApplyCheckedPatch(Span("ABCDEFGH"), BpsPatch("123456789", "x", TargetRead("x")));
  EXPECT_EQ(
      PatchRefusalText("hack.bps", other),
      "hack.bps is for another ROM (its source CRC32 is cbf43926, ROM's is " +
          [] {
            char t[9];
            std::snprintf(t, sizeof t, "%08x", base::Crc32(std::string_view("ABCDEFGH")));
            return std::string(t);
          }() +
          ").");
  CheckedPatchResult damaged;
  damaged.refusal = PatchRefusal::kDamaged;
  damaged.damage = "it is cut short: 5 bytes";
  EXPECT_EQ(PatchRefusalText("hack.ups", damaged),
            "hack.ups is damaged (it is cut short: 5 bytes).");
}

TEST(CheckedPatches, InfoWithoutASource) {
  std::string damage;
  // No ROM is passed: the sizes, the source CRC32 and the metadata come from the patch alone.
  const auto info = ReadCheckedPatchInfo(
      BpsPatch("ABCDEFGH", "ABCDEFGHIJ", SourceRead(8) + TargetRead("IJ"), "hello"), damage);
  ASSERT_TRUE(info.has_value()) << damage;
  EXPECT_EQ(info->sourceSize, 8u);
  EXPECT_EQ(info->targetSize, 10u);
  EXPECT_EQ(info->sourceCrc, base::Crc32(std::string_view("ABCDEFGH")));
  EXPECT_EQ(info->metadata, "hello");
}

TEST(CheckedPatches, ToACopyOnlyWhenGood) {
  TempDir dir;
  base::WriteFileAtomically(dir / "rom.gb", "ABCDEFGH");
  base::WriteFileAtomically(
      dir / "good.bps",
      BpsPatch("ABCDEFGH", "ABCDxyGH", SourceRead(4) + TargetRead("xy") + SourceRead(2)));
  base::WriteFileAtomically(dir / "other.ups", UpsPatch("12345678", "12345678", ""));
  // The result goes to a third path. A patch that is refused comes back with written false and the
  // reason in error, while the oversized file below throws base::FileError, so callers have to
  // handle both.
  PatchToCopyResult r = ApplyPatchToCopy(dir / "rom.gb", dir / "good.bps", dir / "out.gb", nullptr);
  EXPECT_TRUE(r.written) << r.error;
  EXPECT_EQ(base::ReadFileBytes(dir / "out.gb", 100), "ABCDxyGH");

  r = ApplyPatchToCopy(dir / "rom.gb", dir / "other.ups", dir / "out2.gb", nullptr);
  EXPECT_FALSE(r.written);
  EXPECT_TRUE(r.error.find(" is for another ROM (its source CRC32 is ") != std::string::npos)
      << r.error;
  EXPECT_FALSE(std::filesystem::exists(dir / "out2.gb"));

  // A patch file above 16 MiB is refused by its size, before it is read.
  {
    std::FILE* f = std::fopen((dir / "huge.bps").c_str(), "wb");
    std::fputs("BPS1", f);
    // One byte written at 16777216 makes the file 16777217 bytes long, one above the limit,
    // without writing those in between.
    std::fseek(f, (16 << 20), SEEK_SET);
    std::fputc(0, f);
    std::fclose(f);
  }
  EXPECT_THROW(ApplyPatchToCopy(dir / "rom.gb", dir / "huge.bps", dir / "out3.gb", nullptr),
               base::FileError);
  EXPECT_FALSE(std::filesystem::exists(dir / "out3.gb"));
}

}  // namespace
}  // namespace veltor::patches
