/*
 * Checks the report that judges a dumped image by its own header: logo, header and global
 * checksums, and declared ROM size. Images come from BuildRom, get their digests and go to
 * MakeDumpReport together with a title database; each fault found becomes one text in problems,
 * and DumpReportLines ends with the verdict. The tests cover a good image, single faults
 * introduced before or after building, and the multi-ROM images whose global checksum is exempt.
 * The digests that feed the report are first checked against published values.
 */
#include "dumper/dump_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/title_database.h"
#include "platform/digests.h"
#include "support/rom_builder.h"

namespace {

using veltor::dumper::DumpReport;
using veltor::dumper::MakeDumpReport;
using veltor::testing::BuildRom;
using veltor::testing::RomSpec;

// The digests are always taken from the very image being reported. Without a second argument the
// title database is empty.
DumpReport Report(const std::vector<std::uint8_t>& image,
                  const veltor::catalogue::TitleDatabase& titles = {}) {
  return MakeDumpReport(image, veltor::platform::ComputeFileDigests(image), titles);
}

// Known answers: the check values the algorithms' own documents give.
TEST(Digests, MatchTheAlgorithmsCheckValues) {
  const std::string digits = "123456789";
  const std::string abc = "abc";
  // The span only views the string's storage, so the string must outlive it; digits and abc are
  // named locals for that reason.
  auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(veltor::platform::ComputeFileDigests(bytes(digits)).crc32, 0xCBF43926u);
  const auto d = veltor::platform::ComputeFileDigests(bytes(abc));
  EXPECT_EQ(d.md5, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(d.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
  // CRC32 starts from all ones and inverts at the end, so no input at all gives 0.
  EXPECT_EQ(veltor::platform::ComputeFileDigests({}).crc32, 0u);
}

TEST(DumpReport, AGoodImageHasNoProblemsAndItsDatabaseTitle) {
  RomSpec spec;
  spec.size = 131072;
  spec.title = "CAVE RUNNER";
  const std::vector<std::uint8_t> image = BuildRom(spec);
  veltor::catalogue::TitleDatabase titles;
  // A first report without a database supplies the ROM key. Split after its fourth character, it
  // fills the two key fields of the record that the second report must then find.
  const DumpReport first = Report(image);
  titles.Add(std::vector<veltor::catalogue::TitleRecord>{{"Cave Runner", first.romKey.substr(0, 4),
                                                          first.romKey.substr(4)}},
             false);
  const DumpReport r = Report(image, titles);
  // The streamed part is evaluated only when the expectation fails, so front() is not called on
  // the empty list of a good image.
  EXPECT_FALSE(r.Suspect()) << r.problems.front();
  EXPECT_EQ(r.title, "CAVE RUNNER");
  EXPECT_EQ(r.globalChecksumComputed, veltor::testing::ComputeGlobalChecksum(image));
  EXPECT_EQ(r.headerChecksumComputed, veltor::testing::ComputeHeaderChecksum(image));
  EXPECT_EQ(r.declaredSize, std::optional<std::uint64_t>(131072));
  EXPECT_EQ(r.titleDbEntry, std::optional<std::string>("Cave Runner"));
  EXPECT_EQ(r.digests.sha1.size(), 40u);
  EXPECT_EQ(veltor::dumper::DumpReportLines(r).back(), "Verdict: good");
}

using Bytes = std::vector<std::uint8_t>;
// The two hooks differ in timing. A change to the spec is built into the image, checksums
// included, so BadLogo reports the logo alone; a change to the finished bytes leaves the stored
// checksums stale, so one flipped bit already breaks the global one.
struct Fault {
  const char* name;
  void (*spoilSpec)(RomSpec&);  // what the image is built with, or nothing
  void (*spoilBytes)(Bytes&);   // what happens to it afterwards, or nothing
  std::vector<std::string> problems;
};

class DumpReportFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(DumpReportFaults, NameEachProblem) {
  RomSpec spec;
  spec.size = 65536;
  if (GetParam().spoilSpec) GetParam().spoilSpec(spec);
  Bytes image = BuildRom(spec);
  if (GetParam().spoilBytes) GetParam().spoilBytes(image);
  const DumpReport r = Report(image);
  // Compares the full list, so an extra problem or a changed order fails as well as a missing one.
  EXPECT_EQ(r.problems, GetParam().problems);
  EXPECT_EQ(veltor::dumper::DumpReportLines(r).back(), "Verdict: suspect");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpReportFaults,
    ::testing::Values(
        // The bytes cut off were in the global sum too.
        Fault{"Truncated",
              nullptr,
              [](Bytes& b) { b.resize(32768); },
              {"the global checksum does not match",
               "the file is shorter than the ROM size the header declares"}},
        Fault{"OneByteFlipped",
              nullptr,
              [](Bytes& b) { b[0x4000] ^= 0x01; },
              {"the global checksum does not match"}},
        // In the title, after both sums were made.
        Fault{"HeaderByteFlipped",
              nullptr,
              [](Bytes& b) { b[0x13F] ^= 0x20; },
              {"the header checksum does not match", "the global checksum does not match"}},
        Fault{"Doubled",
              nullptr,
              [](Bytes& b) {
                // The length is taken before the loop because push_back makes b grow; testing
                // against b.size() would never end.
                const std::size_t n = b.size();
                for (std::size_t i = 0; i < n; ++i) b.push_back(b[i]);
              },
              {"the global checksum does not match",
               "the file is longer than the ROM size the header declares"}},
        Fault{"BadLogo",
              [](RomSpec& s) { s.validLogo = false; },
              nullptr,
              {"the logo does not match"}},
        Fault{"UnknownSizeCode",
              [](RomSpec& s) { s.romSizeCode = 0x30; },
              nullptr,
              {"the header's ROM size code is unknown"}},
        Fault{"NoHeader",
              nullptr,
              [](Bytes& b) { b.resize(0x100); },
              {"the file is too short to hold a cartridge header"}}),
    [](const ::testing::TestParamInfo<Fault>& p) { return std::string(p.param.name); });

TEST(DumpReport, OurMultiRomsGlobalChecksumIsShownNotJudged) {
  RomSpec spec;
  // This signature marks the image as one of ours. The stored 0x1234 is still reported, but it is
  // not judged and adds no problem.
  spec.menuSignature = "VELTOR v2";
  spec.globalChecksum = 0x1234;  // the menu's, not the image's
  const DumpReport r = Report(BuildRom(spec));
  EXPECT_TRUE(r.ourMultiRom);
  EXPECT_FALSE(r.globalChecksumJudged);
  EXPECT_FALSE(r.Suspect());
  EXPECT_EQ(r.globalChecksumStored, 0x1234);
  EXPECT_EQ(r.title, "TEST ROM");
  spec.cgbFlag = 0x80;  // the sixteenth title byte is the flag, not shown
  // Sixteen characters, the last being the X that the flag displaces, so fifteen are left to show.
  spec.title = "FIFTEEN LETTERSX";
  EXPECT_EQ(Report(BuildRom(spec)).title, "FIFTEEN LETTERS");
  // Anyone else's image with the same fault is judged.
  spec.menuSignature = "OTHERMENU";
  // Only the signature changed since the previous report, and the global checksum is now the
  // single problem: the longer title and the flag upset nothing else.
  EXPECT_EQ(Report(BuildRom(spec)).problems,
            std::vector<std::string>{"the global checksum does not match"});
}

}  // namespace
