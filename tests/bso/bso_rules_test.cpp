// The rules of the BinkleyTerm-style outbound as pure functions: names, flow-file lines,
// the line stream, control files.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bso/control.h"
#include "bso/flow.h"
#include "bso/names.h"
#include "queue/sent_file.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

TEST(BsoNameTest, EntryNamesGiveTheAddressKindAndFlavour) {
  struct Case {
    const char* name;
    bool in_point_folder;
    std::optional<BsoEntryName> expected;
  };
  using K = BsoEntryKind;
  using F = Flavour;
  const std::vector<Case> cases = {
      {"00fa0064.out", false, BsoEntryName{250, 100, K::kPacket, F::kNormal}},
      {"00FA0064.CUT", false, BsoEntryName{250, 100, K::kPacket, F::kCrash}},
      {"ffffffff.hut", false, BsoEntryName{65535, 65535, K::kPacket, F::kHold}},
      {"00010002.dut", false, BsoEntryName{1, 2, K::kPacket, F::kDirect}},
      {"00010002.iUt", false, BsoEntryName{1, 2, K::kPacket, F::kImmediate}},
      {"00010002.flo", false, BsoEntryName{1, 2, K::kFlow, F::kNormal}},
      {"00010002.CLO", false, BsoEntryName{1, 2, K::kFlow, F::kCrash}},
      {"00010002.hlo", false, BsoEntryName{1, 2, K::kFlow, F::kHold}},
      {"00010002.dlo", false, BsoEntryName{1, 2, K::kFlow, F::kDirect}},
      {"00010002.ilo", false, BsoEntryName{1, 2, K::kFlow, F::kImmediate}},
      {"00010002.req", false, BsoEntryName{1, 2, K::kRequest, F::kNormal}},
      {"00010002.bsy", false, BsoEntryName{1, 2, K::kBusy, F::kNormal}},
      {"00010002.CSY", false, BsoEntryName{1, 2, K::kCalling, F::kNormal}},
      {"00010002.hld", false, BsoEntryName{1, 2, K::kHold, F::kNormal}},
      {"00010002.try", false, BsoEntryName{1, 2, K::kTries, F::kNormal}},
      {"00010002.pnt", false, BsoEntryName{1, 2, K::kPointFolder, F::kNormal}},
      {"0000ffff.hut", true, BsoEntryName{0, 65535, K::kPacket, F::kHold}},
      // Near-BSO names.
      {"00010002.pnt", true, std::nullopt},   // no point folder in a point folder
      {"00010000.out", true, std::nullopt},   // a point above 65535
      {"0001000g.out", false, std::nullopt},  // not hexadecimal
      {"000100020.out", false, std::nullopt},
      {"0001002.out", false, std::nullopt},
      {"00010002.xut", false, std::nullopt},
      {"00010002.nlo", false, std::nullopt},  // "flo" is the normal flow file
      {"00010002.nut", false, std::nullopt},
      {"00010002.flx", false, std::nullopt},
      {"00010002.flo.tmp", false, std::nullopt},
      {"00010002_flo", false, std::nullopt},
      {"+0010002.out", false, std::nullopt},
      {"00010002.su0", false, std::nullopt},  // a bundle is no queue entry
  };
  for (const Case& c : cases) {
    const auto got = ParseBsoEntryName(c.name, c.in_point_folder);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->Net, c.expected->Net) << c.name;
    EXPECT_EQ(got->Node, c.expected->Node) << c.name;
    EXPECT_EQ(got->Kind, c.expected->Kind) << c.name;
    if (got->Kind == K::kPacket || got->Kind == K::kFlow) {
      EXPECT_EQ(got->Flavour, c.expected->Flavour) << c.name;
    }
  }
}

TEST(BsoNameTest, ZoneFoldersHaveThreeHexDigitsOrFourAboveFFF) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> zone;
  };
  for (const Case& c : std::vector<Case>{{"outbound.002", 2},
                                         {"OUTBOUND.00F", 15},
                                         {"outbound.fff", 4095},
                                         {"outbound.1000", 4096},
                                         {"outbound.FFFF", 65535},
                                         {"outbound.000", std::nullopt},
                                         {"outbound.0002", std::nullopt},
                                         {"outbound.02", std::nullopt},
                                         {"outbound.10000", std::nullopt},
                                         {"outbound.00g", std::nullopt},
                                         {"outbound", std::nullopt},
                                         {"outbound.", std::nullopt},
                                         {"outbounds.002", std::nullopt},
                                         {"outbound.002.old", std::nullopt},
                                         {"other.002", std::nullopt}}) {
    EXPECT_EQ(ParseZoneFolderName(c.name, "outbound"), c.zone) << c.name;
  }
}

TEST(SentFileTest, BundlesArePerWeekdayAndPacketsEndInPkt) {
  for (const char* bundle :
       {"0000fffe.su0", "0000fffe.MO9", "a.tua", "/x.y/b.weZ", "c.th1", "c.fr0", "c.sa7"}) {
    EXPECT_EQ(SentFileKind(bundle), ItemKind::kEchomail) << bundle;
  }
  for (const char* other :
       {"c.su", "c.su00", "c.xx0", "c.su_", "c.zip", "su0", "/su.mo0/x", "/var/spool/pkt"}) {
    EXPECT_EQ(SentFileKind(other), ItemKind::kFile) << other;
  }
  EXPECT_EQ(SentFileKind("/var/spool/12345678.PKT"), ItemKind::kPacket);
  EXPECT_EQ(SentFileKind("c.pkt"), ItemKind::kPacket);
}

TEST(FlowLineTest, ThePrefixSaysWhatBecomesOfTheFile) {
  struct Case {
    const char* line;
    FlowAction action;
    const char* path;
  };
  for (const Case& c : std::vector<Case>{
           {"/f/a.zip", FlowAction::kSend, "/f/a.zip"},
           {"@/f/a.zip", FlowAction::kSend, "/f/a.zip"},
           {"#/f/a.zip", FlowAction::kTruncate, "/f/a.zip"},
           {"^/f/a.zip", FlowAction::kDelete, "/f/a.zip"},
           {"-/f/a.zip", FlowAction::kDelete, "/f/a.zip"},
           {"~/f/a.zip", FlowAction::kSent, "/f/a.zip"},
           {"!/f/a.zip", FlowAction::kSent, "/f/a.zip"},
           {"^C:\\FILES\\A.ZIP\r", FlowAction::kDelete, "C:\\FILES\\A.ZIP"},
           {"/f/a b.zip \t\r", FlowAction::kSend, "/f/a b.zip"},
           {"^", FlowAction::kDelete, ""},
           {"", FlowAction::kSend, ""},
           {"~~/f", FlowAction::kSent, "~/f"},
       }) {
    const FlowLine line = ParseFlowLine(c.line);
    EXPECT_EQ(line.Action, c.action) << c.line;
    EXPECT_EQ(line.Path, c.path) << c.line;
  }
}

TEST(FlowLineTest, PathsStartAtADriveTheHostRootOrTheFlowFilesFolder) {
  EXPECT_EQ(WhereFlowPathStarts("C:\\FILES\\A.ZIP"), FlowPathStart::kDrive);
  EXPECT_EQ(WhereFlowPathStarts("c:files/a.zip"), FlowPathStart::kDrive);
  EXPECT_EQ(WhereFlowPathStarts("/var/a.zip"), FlowPathStart::kHostRoot);
  EXPECT_EQ(WhereFlowPathStarts("a.zip"), FlowPathStart::kFlowFolder);
  EXPECT_EQ(WhereFlowPathStarts("1:x"), FlowPathStart::kFlowFolder);
  EXPECT_EQ(WhereFlowPathStarts("\\a.zip"), FlowPathStart::kFlowFolder);
}

struct StreamedLine {
  std::string Text;
  bool TooLong = false;
  friend bool operator==(const StreamedLine&, const StreamedLine&) = default;
};

std::vector<StreamedLine> Stream(const std::string& data, std::size_t max_line) {
  MemoryHostFs fs;
  fs.AddFile("/f.flo", data);
  std::unique_ptr<HostReader> reader;
  HostStat status;
  EXPECT_EQ(fs.OpenRegular("/f.flo", &reader, &status), 0);
  LineStream lines(*reader, max_line);
  std::vector<StreamedLine> got;
  while (true) {
    std::string_view text;
    bool too_long = false;
    bool at_end = false;
    EXPECT_EQ(lines.Next(&text, &too_long, &at_end), 0);
    if (at_end) return got;
    got.push_back({std::string(text), too_long});
  }
}

TEST(LineStreamTest, LinesOfAnyLengthAcrossBlocks) {
  using L = StreamedLine;
  EXPECT_EQ(Stream("", 10), std::vector<L>{});
  EXPECT_EQ(Stream("\n", 10), std::vector<L>{{""}});
  EXPECT_EQ(Stream("a\r\nb", 10), (std::vector<L>{{"a\r"}, {"b"}}));  // no last line end
  EXPECT_EQ(Stream("a\n\nb\n", 10), (std::vector<L>{{"a"}, {""}, {"b"}}));
  EXPECT_EQ(Stream(std::string("a\0b\n", 4), 10), std::vector<L>{{std::string("a\0b", 3)}});
  EXPECT_EQ(Stream("0123456789\n01234567890\nx", 10),
            (std::vector<L>{{"0123456789"}, {"0123456789", true}, {"x"}}));
  // Lines that straddle blocks, and one far longer than a block.
  const std::size_t block = LineStream::kBlockBytes;
  const std::string straddling(block - 3, 'a');
  const std::string huge(3 * block + 17, 'b');
  EXPECT_EQ(
      Stream(straddling + "\n/x/y\n" + huge + "\nz", 4096),
      (std::vector<L>{
          {straddling.substr(0, 4096), true}, {"/x/y"}, {huge.substr(0, 4096), true}, {"z"}}));
}

TEST(LineStreamTest, AFailedReadIsReportedAfterTheLinesBeforeIt) {
  MemoryHostFs fs;
  fs.AddFile("/f.flo", "one\ntwo\nthree\n");
  fs.InjectError(FsOp::kRead, "/f.flo", EIO, 8);
  std::unique_ptr<HostReader> reader;
  HostStat status;
  ASSERT_EQ(fs.OpenRegular("/f.flo", &reader, &status), 0);
  LineStream lines(*reader, 100);
  std::string_view text;
  bool too_long = false;
  bool at_end = false;
  ASSERT_EQ(lines.Next(&text, &too_long, &at_end), 0);
  EXPECT_EQ(text, "one");
  ASSERT_EQ(lines.Next(&text, &too_long, &at_end), 0);
  EXPECT_EQ(text, "two");
  EXPECT_EQ(lines.Next(&text, &too_long, &at_end), EIO);
}

TEST(BsoControlTest, TriesHoldAndBusyFiles) {
  const SessionTries full = ParseTries(std::string("\x03\x01\x02\x00\x05hello", 10));
  EXPECT_TRUE(full.Valid);
  EXPECT_EQ(full.Ok, 259);
  EXPECT_EQ(full.Failed, 2);
  EXPECT_EQ(full.Comment, "hello");
  const SessionTries cut =
      ParseTries(std::string("\x01\x00\x00\x00\x09"
                             "abc",
                             8));
  EXPECT_TRUE(cut.Valid);
  EXPECT_EQ(cut.Comment, "abc");  // as far as the file holds it
  EXPECT_EQ(ParseTries(std::string("\x01\x00\x00\x00", 4)).Comment, "");
  for (const std::string& shorter : {std::string(), std::string("\x01\x00\x02", 3)}) {
    EXPECT_FALSE(ParseTries(shorter).Valid);
  }
  EXPECT_EQ(ParseHoldUntil("1796083200"), 1796083200);
  EXPECT_EQ(ParseHoldUntil(" 1796083200 \r\nmore"), 1796083200);
  for (const char* garbage :
       {"", "\n1796083200", "soon", "17960 83200", "-5", "0x10", "99999999999999999999"}) {
    EXPECT_EQ(ParseHoldUntil(garbage), std::nullopt) << garbage;
  }
  EXPECT_EQ(ParseBusyPid("4242\n"), 4242);
  EXPECT_EQ(ParseBusyPid(""), std::nullopt);
}

}  // namespace
}  // namespace tolvane
