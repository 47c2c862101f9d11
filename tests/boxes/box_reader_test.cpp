// The box reader on the in-memory host: one tree with a box of each style and the odd
// things a box root or box may hold, read with and without the items kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/run_end.h"
#include "boxes/reader.h"
#include "support/memory_host_fs.h"
#include "support/recorded_read_status.h"

namespace tolvane {
namespace {

HostTime Day(int day) {
  constexpr std::int64_t kFirstOfMay2024 = 1714564800;
  return {2024, 5, day, 12, 0, 0, kFirstOfMay2024 + std::int64_t{day - 1} * 86400, 0};
}

// The letters H, N, C, D, I of the flavours in the set, or "-".
std::string Letters(FlavourSet set) {
  std::string letters;
  for (int i = 0; i < kFlavourCount; ++i) {
    if (Has(set, static_cast<Flavour>(i))) letters.push_back(std::string_view("HNCDI").at(i));
  }
  return letters.empty() ? "-" : letters;
}

// "<address> <netmail> <xmail> [A/F] <size> <files> <latest>", sorted.
std::vector<std::string> Describe(const std::vector<Destination>& destinations) {
  std::vector<std::string> lines;
  for (const Destination& d : destinations) {
    EXPECT_EQ(d.Outbounds, static_cast<OutboundSet>(Outbound::kBox));
    EXPECT_EQ(d.Shown, AddressShown::kUnsigned);
    EXPECT_EQ(d.BulletinSize, d.Size);
    lines.push_back(AddressText(d.Address, AddressShown::kUnsigned) + " " + Letters(d.Netmail) +
                    " " + Letters(d.Xmail) + (d.FileAttach ? " A/F " : " ") +
                    std::to_string(d.Size) + " " + std::to_string(d.Files) + " " +
                    std::to_string(d.Latest));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> Describe(const std::vector<ReadWarning>& warnings) {
  std::vector<std::string> lines;
  for (const ReadWarning& w : warnings) {
    lines.push_back(w.Path + (w.Shown ? " shown " : " json ") + w.Problem);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class BoxReaderTest : public ::testing::Test {
 protected:
  BoxReaderTest() {
    // A T-Mail root: a short-named box with a packet, a bundle and a file through a link,
    // beside what binkd never sends.
    File("/ftn/tmail/024UO036.1V/a.pkt", 100, 3);
    File("/ftn/tmail/024UO036.1V/0000fffe.mo0", 200, 2);
    File("/ftn/elsewhere/real.tic", 30, 1);
    fs_.AddSymlink("/ftn/tmail/024UO036.1V/link.tic", "/ftn/elsewhere/real.tic");
    fs_.AddSymlink("/ftn/tmail/024UO036.1V/dangling.tic", "/ftn/elsewhere/gone.tic");
    File("/ftn/tmail/024UO036.1V/.partial", 5, 9);
    File("/ftn/tmail/024UO036.1V/sub/deep.txt", 6, 9);
    fs_.AddOther("/ftn/tmail/024UO036.1V/pipe");
    // Long names; of two hold boxes binkd reads the one marked "H".
    File("/ftn/tmail/2.5080.102.0.H/readme.txt", 10, 4);
    File("/ftn/tmail/2.5080.103.0.h/a.su1", 7, 9);
    File("/ftn/tmail/2.5080.103.0.H/b.su1", 8, 5);
    File("/ftn/tmail/2.5080.104.0.h/c.pkt", 9, 6);
    // No boxes, or boxes with nothing to send.
    File("/ftn/tmail/junk/x", 1, 9);
    File("/ftn/tmail/024uo036.1v/x", 1, 9);
    File("/ftn/tmail/fidonet.2.5080.102.0.hold/x", 1, 9);
    File("/ftn/tmail/notes.txt", 1, 9);
    File("/ftn/tmail/.git/x", 1, 9);
    fs_.AddDirectory("/ftn/tmail/2.1.1.0");
    fs_.AddDirectory("/ftn/tmail/2.1.1.1/sub");
    // Boxes the configuration also names for a node, one by no box name, and one that
    // cannot be listed.
    File("/ftn/tmail/2.5080.105.0/w.txt", 11, 7);
    File("/ftn/tmail/to-206/u.txt", 13, 7);
    fs_.AddSymlink("/ftn/tmail/2.5080.110.0", "/ftn/node/n200");
    File("/ftn/tmail/2.5080.111.0/v.txt", 12, 7);
    fs_.InjectError(FsOp::kOpenDirectory, "/ftn/tmail/2.5080.111.0", EACCES);
    // The Brake!'s root.
    File("/ftn/brake/fidonet.2.5080.102.63.crash/x.tic", 40, 8);
    File("/ftn/brake/fidonet.2.5080.102.63.Immediate/y.pkt", 50, 1);
    File("/ftn/brake/fidonet.2.5080.102.63.HOLD/z.pkt", 1, 9);
    // Node boxes.
    File("/ftn/node/n200/z.zip", 60, 2);
    sources_.Nodes = {{{2, 5080, 200, 0}, "/ftn/node/n200", Flavour::kDirect},
                      {{2, 5080, 201, 0}, "/ftn/node/missing", Flavour::kHold},
                      {{2, 5080, 205, 0}, "/ftn/tmail/2.5080.105.0/", Flavour::kDirect},
                      {{2, 5080, 206, 0}, "/ftn/tmail/to-206", Flavour::kCrash}};
    sources_.Roots = {{"/ftn/tmail", BoxRootKind::kFilebox},
                      {"/ftn/brake", BoxRootKind::kBrakebox},
                      {"/ftn/./tmail/", BoxRootKind::kFilebox}};
  }

  void File(const std::string& path, std::size_t size, int day) {
    fs_.AddFile(path, std::string(size, 'x'), Day(day));
  }

  MemoryHostFs fs_;
  BoxSources sources_;
  RecordedReadStatus status_;
};

TEST_F(BoxReaderTest, EachBoxIsADestinationOfItsAddressAndFlavour) {
  std::vector<Destination> read;
  ReadBoxes(sources_, fs_, read, nullptr, status_);
  const auto latest = [](int day) { return " " + std::to_string(PackDateTime(Day(day))); };
  EXPECT_EQ(Describe(read), (std::vector<std::string>{
                                "2:5080/102.0 - H A/F 10 1" + latest(4),
                                "2:5080/102.63 - C A/F 40 1" + latest(8),
                                "2:5080/102.63 I - 50 1" + latest(1),
                                "2:5080/102.63 N N A/F 330 3" + latest(3),
                                "2:5080/103.0 - H 8 1" + latest(5),
                                "2:5080/104.0 H - 9 1" + latest(6),
                                "2:5080/200.0 - D A/F 60 1" + latest(2),
                                "2:5080/205.0 - D A/F 11 1" + latest(7),
                                "2:5080/206.0 - C A/F 13 1" + latest(7),
                            }));
  EXPECT_EQ(Describe(status_.warnings),
            (std::vector<std::string>{
                "/ftn/brake/fidonet.2.5080.102.63.HOLD json Not A Box Name",
                "/ftn/node/missing shown Path Not Found",
                "/ftn/tmail/024UO036.1V/pipe shown Not A Regular File",
                "/ftn/tmail/024uo036.1v json Not A Box Name",
                "/ftn/tmail/2.5080.103.0.h json Passed Over For The Box Marked H",
                "/ftn/tmail/2.5080.111.0 shown File Access Denied",
                "/ftn/tmail/fidonet.2.5080.102.0.hold json Not A Box Name",
                "/ftn/tmail/junk json Not A Box Name",
            }));
  for (const Destination& d : read) EXPECT_TRUE(d.Details.empty());
  const auto mixed =
      std::find_if(read.begin(), read.end(), [](const Destination& d) { return d.Files == 3; });
  ASSERT_NE(mixed, read.end());
  ASSERT_TRUE(mixed->Oldest);
  EXPECT_EQ(mixed->Oldest->Name, "/ftn/tmail/024UO036.1V/link.tic");
  EXPECT_EQ(mixed->Oldest->Origin, ItemOrigin::kBox);
  EXPECT_EQ(mixed->Times.Oldest.Seconds, Day(1).Seconds);
  EXPECT_EQ(mixed->Times.Latest.Seconds, Day(3).Seconds);
}

TEST_F(BoxReaderTest, TheItemsSayWhichBoxAndStyleTheyLieIn) {
  DetailStore store(fs_);
  std::vector<Destination> read;
  ReadBoxes(sources_, fs_, read, &store, status_);
  std::vector<std::string> records;
  for (const Destination& d : read) {
    ASSERT_EQ(d.Details.size(), 1U);
    const int error = store.ForEach(d.Details, [&records](const Detail& detail) {
      if (detail.Kind == DetailKind::kFolder) {
        records.push_back("folder " + detail.Text);
        return;
      }
      ASSERT_EQ(detail.Kind, DetailKind::kItem);
      const QueueItem& item = detail.Item;
      EXPECT_EQ(item.Origin, ItemOrigin::kBox);
      EXPECT_EQ(item.Path.rfind(item.Box, 0), 0U) << item.Path;
      records.push_back(std::to_string(static_cast<int>(item.Kind)) + " " + item.Path + " " +
                        Letters(FlavourBit(*item.ItemFlavour)) + " " +
                        std::to_string(static_cast<int>(item.Style)) + " " +
                        std::to_string(item.Size));
    });
    ASSERT_EQ(error, 0);
  }
  const auto kind = [](ItemKind k) { return std::to_string(static_cast<int>(k)) + " "; };
  const auto style = [](BoxStyle s) { return " " + std::to_string(static_cast<int>(s)) + " "; };
  const std::string box = "/ftn/tmail/024UO036.1V";
  std::vector<std::string> expected = {
      kind(ItemKind::kNetmail) + box + "/a.pkt N" + style(BoxStyle::kTmailShort) + "100",
      kind(ItemKind::kNetmail) + "/ftn/brake/fidonet.2.5080.102.63.Immediate/y.pkt I" +
          style(BoxStyle::kBrake) + "50",
      kind(ItemKind::kNetmail) + "/ftn/tmail/2.5080.104.0.h/c.pkt H" + style(BoxStyle::kTmailLong) +
          "9",
      kind(ItemKind::kEchomail) + box + "/0000fffe.mo0 N" + style(BoxStyle::kTmailShort) + "200",
      kind(ItemKind::kEchomail) + "/ftn/tmail/2.5080.103.0.H/b.su1 H" +
          style(BoxStyle::kTmailLong) + "8",
      kind(ItemKind::kFile) + box + "/link.tic N" + style(BoxStyle::kTmailShort) + "30",
      kind(ItemKind::kFile) + "/ftn/brake/fidonet.2.5080.102.63.crash/x.tic C" +
          style(BoxStyle::kBrake) + "40",
      kind(ItemKind::kFile) + "/ftn/node/n200/z.zip D" + style(BoxStyle::kNode) + "60",
      kind(ItemKind::kFile) + "/ftn/tmail/2.5080.102.0.H/readme.txt H" +
          style(BoxStyle::kTmailLong) + "10",
      kind(ItemKind::kFile) + "/ftn/tmail/2.5080.105.0/w.txt D" + style(BoxStyle::kNode) + "11",
      kind(ItemKind::kFile) + "/ftn/tmail/to-206/u.txt C" + style(BoxStyle::kNode) + "13",
      "folder " + box,
      "folder /ftn/brake/fidonet.2.5080.102.63.Immediate",
      "folder /ftn/brake/fidonet.2.5080.102.63.crash",
      "folder /ftn/node/n200",
      "folder /ftn/tmail/2.5080.102.0.H",
      "folder /ftn/tmail/2.5080.103.0.H",
      "folder /ftn/tmail/2.5080.104.0.h",
      "folder /ftn/tmail/2.5080.105.0/",
      "folder /ftn/tmail/to-206",
  };
  std::sort(records.begin(), records.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(records, expected);
}

TEST_F(BoxReaderTest, CtrlCStopsTheReadInsideABox) {
  for (int i = 0; i < 50; ++i) File("/ftn/node/n200/f" + std::to_string(i), 1, 1);
  sources_.Roots.clear();
  status_.break_at_check = 40;
  std::vector<Destination> read;
  EXPECT_THROW(ReadBoxes(sources_, fs_, read, nullptr, status_), RunEnd);
  EXPECT_TRUE(read.empty());
}

TEST(BoxSourcesTest, BinkdsRootsAndNodeBoxes) {
  BinkdQueues binkd;
  binkd.FileBox = "/t";
  binkd.BrakeBox = "/b";
  binkd.NodeBoxes = {{{2, 1, 2, 0}, "fidonet", "/n", Flavour::kCrash}};
  const BoxSources sources = BoxSourcesOf(binkd);
  ASSERT_EQ(sources.Roots.size(), 2U);
  EXPECT_EQ(sources.Roots[0].Folder, "/t");
  EXPECT_EQ(sources.Roots[0].Kind, BoxRootKind::kFilebox);
  EXPECT_EQ(sources.Roots[1].Folder, "/b");
  EXPECT_EQ(sources.Roots[1].Kind, BoxRootKind::kBrakebox);
  ASSERT_EQ(sources.Nodes.size(), 1U);
  EXPECT_EQ(sources.Nodes[0].Address, (FtnAddress{2, 1, 2, 0}));
  EXPECT_EQ(sources.Nodes[0].Folder, "/n");
  EXPECT_EQ(sources.Nodes[0].BoxFlavour, Flavour::kCrash);
  EXPECT_TRUE(BoxSourcesOf(BinkdQueues{}).Roots.empty());
}

}  // namespace
}  // namespace tolvane
