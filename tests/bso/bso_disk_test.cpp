// The BSO reader over the real disk (a temporary folder, the POSIX host): each rule of
// the layout, the flavours, the prefixes, the paths and the control files as a table of
// cases, and the odd and broken things an outbound may hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bso/flow.h"
#include "bso/reader.h"
#include "platform/posix_host_fs.h"
#include "queue/merge.h"
#include "support/child_process.h"
#include "support/doubles.h"
#include "support/queue_reading.h"
#include "support/recorded_read_status.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::WriteWholeFile;

std::string AddressText(const FtnAddress& a) {
  return std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node) + "." +
         std::to_string(a.Point);
}

class BsoDiskTest : public ::testing::Test {
 protected:
  BsoDiskTest() {
    fs::create_directories(Base());
    env_.Set("TOLVANE_DRIVE_C", Top().string());
  }

  [[nodiscard]] fs::path Top() const { return temp_.Path(); }
  [[nodiscard]] fs::path Base() const { return Top() / "ftn" / "outb"; }
  // A file under the temporary folder, with its parents.
  fs::path Put(const std::string& relative, const std::string& contents = "x") const {
    const fs::path path = Top() / relative;
    fs::create_directories(path.parent_path());
    WriteWholeFile(path, contents);
    return path;
  }
  static void SetTime(const fs::path& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  // 0 when the base was read, else the DOS error that it cannot be listed with.
  int Scan(const std::string& base = "", std::uint16_t zone = 2) {
    destinations_.clear();
    store_.emplace(fs_);
    status_ = {};
    std::string path;
    std::uint16_t error = FindBsoBase(Text255(base.empty() ? Base().string() : base), host_, &path);
    if (error != 0) return error;
    BsoRead read{destinations_, &*store_, true, status_, host_, {}, {}, {}, {}, 0, 0};
    error = ReadBsoBase(read, path, zone, "fidonet").ListingError;
    MergeDestinations(destinations_);
    return error;
  }

  [[nodiscard]] std::vector<std::string> Addresses() const {
    std::vector<std::string> found;
    for (const tolvane::Destination& d : destinations_) found.push_back(AddressText(d.Address));
    return found;
  }
  [[nodiscard]] const tolvane::Destination& Destination(const FtnAddress& address) const {
    const auto it =
        std::find_if(destinations_.begin(), destinations_.end(),
                     [&](const tolvane::Destination& d) { return d.Address == address; });
    EXPECT_NE(it, destinations_.end()) << AddressText(address);
    static const tolvane::Destination kNone;
    return it == destinations_.end() ? kNone : *it;
  }
  [[nodiscard]] testing::DestinationRecords Details(const FtnAddress& address) const {
    return testing::RecordsOf(*store_, Destination(address));
  }
  [[nodiscard]] std::vector<std::string> WarningPaths() const {
    std::vector<std::string> paths;
    for (const ReadWarning& w : status_.warnings) paths.push_back(w.Path + " : " + w.Problem);
    return paths;
  }

  testing::TemporaryDirectory temp_;
  MemoryEnvironment env_;
  PosixHostFs fs_;
  FixedClock clock_{LocalDateTime{2026, 12, 1, 2, 0, 0, 0, 1796083200, 0}};
  RecordedTerminal terminal_;
  const Host host_{env_, fs_, clock_, terminal_};
  std::vector<tolvane::Destination> destinations_;
  std::optional<DetailStore> store_;
  RecordedReadStatus status_;
};

// Where an entry lies gives its address: the base is the default zone, a sibling named
// for a zone in 3 hex digits (4 above FFF) that zone, a .pnt folder the node's points.
// Every other name is no part of the queue.
TEST_F(BsoDiskTest, LayoutTable) {
  struct Case {
    const char* path;     // under the temporary folder
    const char* address;  // "" when it is no entry
  };
  const std::vector<Case> cases = {
      {"ftn/outb/00fa0064.out", "2:250/100.0"},
      {"ftn/outb/00FA0065.OUT", "2:250/101.0"},
      {"ftn/outb/fffffffe.out", "2:65535/65534.0"},
      {"ftn/outb/00fa0064.pnt/00000007.out", "2:250/100.7"},
      {"ftn/outb/00fa0066.PNT/0000FFFF.OUT", "2:250/102.65535"},
      {"ftn/outb/00fa0066.pnt/00000000.out", "2:250/102.0"},
      {"ftn/outb.002/00fa0067.out", "2:250/103.0"},    // the default zone's sibling: merged
      {"ftn/outb.002/00fa0064.pnt/00000007.hut", ""},  // the same destination as above
      {"ftn/outb.003/00010002.out", "3:1/2.0"},
      {"ftn/OUTB.00F/00010002.out", "15:1/2.0"},
      {"ftn/outb.fff/00010002.out", "4095:1/2.0"},
      {"ftn/outb.1000/00010002.out", "4096:1/2.0"},
      {"ftn/outb.ffff/00010002.out", "65535:1/2.0"},
      {"ftn/outb.003/00010002.pnt/00000001.out", "3:1/2.1"},
      // Near-BSO names and folders.
      {"ftn/outb.0004/00010002.out", ""},
      {"ftn/outb.000/00010002.out", ""},
      {"ftn/outb.03/00010002.out", ""},
      {"ftn/outbx.005/00010002.out", ""},
      {"ftn/other.006/00010002.out", ""},
      {"ftn/outb/sub.007/00010002.out", ""},
      {"ftn/outb/0000000g.out", ""},
      {"ftn/outb/000000001.out", ""},
      {"ftn/outb/0000001.out", ""},
      {"ftn/outb/00000001.nut", ""},
      {"ftn/outb/00000001.out.bak", ""},
      {"ftn/outb/00000001.su0", ""},
      {"ftn/outb/00fa0064.pnt/00010000.out", ""},
      {"ftn/outb/00fa0064.pnt/00000009.pnt/00000001.out", ""},
      {"ftn/outb/00fa0064.pnt/sub/00000001.out", ""},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    Put(c.path, "packet");
    if (*c.address != '\0') expected.emplace_back(c.address);
  }
  ASSERT_EQ(Scan(), 0);
  std::vector<std::string> found = Addresses();
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  // Ascending true values: 65535 after 250, never negative.
  EXPECT_EQ(Addresses().front(), "2:250/100.0");
  EXPECT_EQ(Addresses().back(), "65535:1/2.0");
  EXPECT_EQ(Destination({2, 250, 100, 7}).Netmail,
            FlavourBit(Flavour::kNormal) | FlavourBit(Flavour::kHold));
  EXPECT_EQ(Destination({2, 250, 100, 7}).Files, 2U);
  EXPECT_TRUE(status_.warnings.empty()) << ::testing::PrintToString(WarningPaths());
}

TEST_F(BsoDiskTest, FoldersThatAreFilesLinksOrLoopsAreNoPartOfTheQueue) {
  Put("ftn/outb/00fa0064.out");
  Put("ftn/outb.003");           // a zone "folder" that is a file
  Put("ftn/outb/00fa0065.pnt");  // a point "folder" that is a file
  fs::create_directory_symlink("outb", Top() / "ftn" / "outb.002");  // the base again
  fs::create_directory_symlink("outb", Top() / "ftn" / "outb.00a");
  fs::create_directory_symlink("nowhere", Top() / "ftn" / "outb.004");
  fs::create_directory_symlink("00fa0067.pnt", Base() / "00fa0067.pnt");  // a loop
  fs::create_directory_symlink("00fa0068.pnt", Base() / "00fa0069.pnt");
  fs::create_directory_symlink("00fa0069.pnt", Base() / "00fa0068.pnt");
  ASSERT_EQ(Scan(), 0);
  EXPECT_EQ(Addresses(), std::vector<std::string>{"2:250/100.0"});
  EXPECT_EQ(Destination({2, 250, 100, 0}).Files, 1U);  // the base is read once
  EXPECT_EQ(WarningPaths(), (std::vector<std::string>{
                                (Base() / "00fa0065.pnt").string() + " : Not A Folder",
                                (Top() / "ftn" / "outb.003").string() + " : Not A Folder",
                            }));
}

// The extension's first letter gives the flavour: a packet's the netmail cell, a flow
// file's the Xmail cell. An empty packet or flow file is a poll: its flavour, no bytes.
TEST_F(BsoDiskTest, FlavourTable) {
  Put("files/a.zip", std::string(10, 'a'));
  struct Case {
    const char* ext;
    const char* contents;
    Flavour flavour;
    bool netmail;
    ItemKind kind;
    std::int64_t size;
  };
  using K = ItemKind;
  using F = Flavour;
  const std::vector<Case> cases = {
      {"iut", "1234", F::kImmediate, true, K::kNetmail, 4},
      {"cut", "1234", F::kCrash, true, K::kNetmail, 4},
      {"dut", "1234", F::kDirect, true, K::kNetmail, 4},
      {"out", "1234", F::kNormal, true, K::kNetmail, 4},
      {"hut", "1234", F::kHold, true, K::kNetmail, 4},
      {"HUT", "", F::kHold, true, K::kPoll, 0},
      {"ilo", "../../files/a.zip", F::kImmediate, false, K::kFile, 10},
      {"clo", "../../files/a.zip", F::kCrash, false, K::kFile, 10},
      {"dlo", "../../files/a.zip", F::kDirect, false, K::kFile, 10},
      {"flo", "../../files/a.zip", F::kNormal, false, K::kFile, 10},
      {"hlo", "../../files/a.zip", F::kHold, false, K::kFile, 10},
      {"CLO", "", F::kCrash, false, K::kPoll, 0},
      {"ilo", "~../../files/a.zip", F::kImmediate, false, K::kPoll, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "0001%04zx.%s", i, cases[i].ext);
    Put(std::string("ftn/outb/") + name, cases[i].contents);
  }
  ASSERT_EQ(Scan(), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const FtnAddress address{2, 1, static_cast<std::uint16_t>(i), 0};
    const tolvane::Destination& d = Destination(address);
    EXPECT_EQ(d.Netmail, c.netmail ? FlavourBit(c.flavour) : 0) << c.ext;
    EXPECT_EQ(d.Xmail, c.netmail ? 0 : FlavourBit(c.flavour)) << c.ext;
    EXPECT_EQ(d.Size, c.size) << c.ext;
    EXPECT_EQ(d.Files, c.size > 0 ? 1U : 0U) << c.ext;
    EXPECT_EQ(d.FileAttach, c.kind == K::kFile) << c.ext;
    const testing::DestinationRecords details = Details(address);
    ASSERT_EQ(details.Items.size(), 1U) << c.ext;
    EXPECT_EQ(details.Items[0].Kind, c.kind) << c.ext;
    EXPECT_EQ(details.Items[0].ItemFlavour, c.flavour) << c.ext;
  }
}

// The first character of a flow file's line: what becomes of the file once sent, or that
// it has been sent already. Bundles and packets are no file attach.
TEST_F(BsoDiskTest, PrefixTable) {
  struct Case {
    const char* prefix;
    const char* file;
    std::optional<FlowAction> action;  // none: sent already, queues nothing
    ItemKind kind;
  };
  using K = ItemKind;
  const std::vector<Case> cases = {
      {"", "plain.zip", FlowAction::kSend, K::kFile},
      {"@", "at.zip", FlowAction::kSend, K::kFile},
      {"#", "0000fffe.mo0", FlowAction::kTruncate, K::kEchomail},
      {"^", "0000fffe.TU1", FlowAction::kDelete, K::kEchomail},
      {"-", "12345678.pkt", FlowAction::kDelete, K::kPacket},
      {"~", "tilde.zip", std::nullopt, K::kFile},
      {"!", "bang.zip", std::nullopt, K::kFile},
  };
  std::string flow;
  for (const Case& c : cases) {
    const fs::path file = Put(std::string("files/") + c.file, c.file);
    flow += std::string(c.prefix) + file.string() + "\n";
  }
  Put("ftn/outb/00fa0064.clo", flow);
  ASSERT_EQ(Scan(), 0);
  const FtnAddress node{2, 250, 100, 0};
  const testing::DestinationRecords details = Details(node);
  std::size_t item = 0;
  std::size_t skipped = 0;
  std::int64_t size = 0;
  for (const Case& c : cases) {
    const std::string path = (Top() / "files" / c.file).string();
    if (!c.action) {
      ASSERT_LT(skipped, details.NotQueued.size());
      EXPECT_EQ(details.NotQueued[skipped].Path, path);
      EXPECT_EQ(details.NotQueued[skipped++].Reason, SkipReason::kSent);
      continue;
    }
    ASSERT_LT(item, details.Items.size());
    EXPECT_EQ(details.Items[item].Path, path) << c.prefix;
    EXPECT_EQ(details.Items[item].Action, *c.action) << c.prefix;
    EXPECT_EQ(details.Items[item].Kind, c.kind) << c.prefix;
    EXPECT_EQ(details.Items[item++].FlowFile, (Base() / "00fa0064.clo").string());
    size += static_cast<std::int64_t>(std::string(c.file).size());
  }
  EXPECT_EQ(item, details.Items.size());
  EXPECT_EQ(skipped, details.NotQueued.size());
  EXPECT_EQ(Destination(node).Size, size);
  EXPECT_EQ(Destination(node).Files, 5U);
  EXPECT_TRUE(Destination(node).FileAttach);
}

// Where a path in a flow file leads: a drive letter through the drive mapping (case-blind,
// as DOS paths are), "/" the host root, anything else the flow file's folder. Only a
// regular file is queued; the file is looked at, never opened.
TEST_F(BsoDiskTest, PathTable) {
  const fs::path drive_file = Put("files/drive.zip", "12345");
  const fs::path host_file = Put("files/host.zip", "1234567");
  Put("ftn/outb/rel.zip", "123");
  Put("ftn/outb/sub/rel2.zip", "12");
  const std::string odd_name = "files/\xff\xfe odd.zip";  // not UTF-8
  const fs::path odd_file = Put(odd_name, "1");
  fs::create_directories(Top() / "files" / "dir");
  fs::create_hard_link(drive_file, Top() / "files" / "hard.zip");
  fs::create_symlink("drive.zip", Top() / "files" / "link.zip");
  fs::create_symlink("nowhere.zip", Top() / "files" / "dangling.zip");
  fs::create_symlink("loop.zip", Top() / "files" / "loop.zip");
  ASSERT_EQ(::mkfifo((Top() / "files" / "fifo.zip").c_str(), 0644), 0);
  struct Case {
    std::string line;
    std::string queued;  // the host path queued, or empty
    std::optional<SkipReason> reason;
  };
  using R = SkipReason;
  const std::string top = Top().string();
  const std::vector<Case> cases = {
      {"C:\\FILES\\DRIVE.ZIP", drive_file.string(), std::nullopt},
      {"c:files/Drive.Zip", "", R::kListedBefore},
      {"C:\\FILES\\..\\FILES\\DRIVE.ZIP", "", R::kListedBefore},
      // The same file however it is named: it counts once.
      {"../../files/drive.zip", "", R::kListedBefore},
      {"./../../files/./drive.zip", "", R::kListedBefore},
      {"../../files//drive.zip", "", R::kListedBefore},
      {top + "/files/hard.zip", "", R::kListedBefore},
      {top + "/files/link.zip", "", R::kListedBefore},
      {"D:\\FILES\\DRIVE.ZIP", "", R::kUnmappedDrive},
      {"C:\\NOPE\\X.ZIP", "", R::kMissing},
      {"C:\\..\\X.ZIP", "", R::kMissing},
      {host_file.string() + "\r", host_file.string(), std::nullopt},
      {"rel.zip", (Base() / "rel.zip").string(), std::nullopt},
      {"sub/rel2.zip", (Base() / "sub/rel2.zip").string(), std::nullopt},
      {top + "/" + odd_name, odd_file.string(), std::nullopt},
      {top + "/files/missing.zip", "", R::kMissing},
      {top + "/files/drive.zip/x", "", R::kMissing},
      {top + "/files/dangling.zip", "", R::kDanglingLink},
      {top + "/files/loop.zip", "", R::kLinkLoop},
      {top + "/files/dir", "", R::kNotRegular},
      {top + "/files/fifo.zip", "", R::kNotRegular},
      {"/dev/null", "", R::kNotRegular},
      {std::string("/files/a\0b.zip", 14), "", R::kBadPath},
      {"^", "", R::kBadPath},
      {"/" + std::string(5000, 'a'), "", R::kBadPath},
      {"/" + std::string(300, 'a'), "", R::kBadPath},  // a name too long for the host
  };
  std::string flow;
  for (const Case& c : cases) flow += c.line + "\n";
  flow += "\n   \n";  // blank lines name nothing
  Put("ftn/outb/00fa0064.flo", flow);
  ASSERT_EQ(Scan(), 0);
  const testing::DestinationRecords details = Details({2, 250, 100, 0});
  std::vector<std::string> queued;
  std::vector<std::string> expected_queued;
  std::vector<std::pair<std::string, R>> skipped;
  std::vector<std::pair<std::string, R>> expected_skipped;
  for (const QueueItem& item : details.Items) queued.push_back(item.Path);
  for (const SkippedLine& s : details.NotQueued) skipped.emplace_back(s.Path, s.Reason);
  for (const Case& c : cases) {
    if (!c.reason) {
      expected_queued.push_back(c.queued);
    } else {
      // A line keeps its first 4096 bytes, as no path is longer.
      const FlowLine line = ParseFlowLine(std::string_view(c.line).substr(0, 4096));
      expected_skipped.emplace_back(std::string(line.Path), *c.reason);
    }
  }
  EXPECT_EQ(queued, expected_queued);
  EXPECT_EQ(skipped, expected_skipped);
  EXPECT_EQ(Destination({2, 250, 100, 0}).Size, 5 + 7 + 3 + 2 + 1);
  EXPECT_TRUE(status_.warnings.empty());
}

// Which flow file is a poll does not depend on the order they are read: one whose lines
// name files another already queues sends them all the same.
TEST_F(BsoDiskTest, AFlowFileNamingOnlyFilesAnotherNamesIsNoPoll) {
  const fs::path file = Put("files/a.zip", "12345");
  SetTime(file, 1700000000);
  SetTime(Put("ftn/outb/00fa0064.hlo", file.string() + "\n"), 1700001000);
  SetTime(Put("ftn/outb/00fa0064.flo", "../../files/a.zip\n"), 1700002000);  // read last
  ASSERT_EQ(Scan(), 0);
  const tolvane::Destination& row = Destination({2, 250, 100, 0});
  const testing::DestinationRecords details = Details({2, 250, 100, 0});
  ASSERT_EQ(details.Items.size(), 1U);
  EXPECT_EQ(details.Items[0].Kind, ItemKind::kFile);
  EXPECT_EQ(row.Files, 1U);
  EXPECT_EQ(row.Size, 5);
  EXPECT_EQ(row.Latest, PackDateTime(LocalHostTime(1700000000)));
  EXPECT_EQ(row.Xmail, FlavourBit(Flavour::kHold) | FlavourBit(Flavour::kNormal));
}

// A destination's state: busy and calling since their files' times, a hold's end, the
// session counters. Control files alone make no row.
TEST_F(BsoDiskTest, ControlFileTable) {
  struct Case {
    const char* ext;
    std::string contents;
    MailerState state;
  };
  const HostTime when = LocalHostTime(1796000000);
  const auto busy = [&](std::optional<std::int64_t> pid) {
    MailerState s;
    s.BusySince = when;
    s.BusyPid = pid;
    return s;
  };
  const auto held = [](std::optional<std::int64_t> until) {
    MailerState s;
    s.Held = true;
    s.HoldUntil = until;
    return s;
  };
  const auto tries = [](bool valid, int ok, int failed, const char* comment) {
    MailerState s;
    s.Tries = SessionTries{valid, static_cast<std::uint16_t>(ok),
                           static_cast<std::uint16_t>(failed), comment};
    return s;
  };
  MailerState calling;
  calling.CallingSince = when;
  const std::vector<Case> cases = {
      {"bsy", "4242\n", busy(4242)},
      {"BSY", "", busy(std::nullopt)},
      {"bsy", "binkd", busy(std::nullopt)},
      {"csy", "", calling},
      {"hld", "1796083200", held(1796083200)},
      {"hld", "1796083200\n", held(1796083200)},
      {"hld", "next tuesday", held(std::nullopt)},
      {"hld", std::string("\x01\x02\xff", 3), held(std::nullopt)},
      {"hld", "", held(std::nullopt)},
      {"try",
       std::string("\x02\x00\x05\x00\x0b"
                   "Connection refused",
                   23),
       tries(true, 2, 5, "Connection ")},
      {"try", std::string("\x00\x01\x00\x00", 4), tries(true, 256, 0, "")},
      {"try", std::string("\x07\x00", 2), tries(false, 0, 0, "")},
      {"try", "", tries(false, 0, 0, "")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "0001%04zx.", i);
    SetTime(Put(std::string("ftn/outb/") + name + cases[i].ext, cases[i].contents), 1796000000);
    Put(std::string("ftn/outb/") + name + "out", "packet");
  }
  Put("ftn/outb/0002ffff.bsy", "1");                                // no queue: no row
  ASSERT_EQ(::mkfifo((Base() / "0002fffe.bsy").c_str(), 0644), 0);  // never opened
  Put("ftn/outb/0002fffe.out", "packet");
  ASSERT_EQ(Scan(), 0);
  ASSERT_EQ(destinations_.size(), cases.size() + 1);
  const auto seconds = [](const std::optional<HostTime>& t) {
    return t ? std::optional(t->Seconds) : std::nullopt;
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const MailerState& got = *Destination({2, 1, static_cast<std::uint16_t>(i), 0}).State;
    const MailerState& want = cases[i].state;
    EXPECT_EQ(seconds(got.BusySince), seconds(want.BusySince)) << i;
    EXPECT_EQ(got.BusyPid, want.BusyPid) << i;
    EXPECT_EQ(seconds(got.CallingSince), seconds(want.CallingSince)) << i;
    EXPECT_EQ(got.Held, want.Held) << i;
    EXPECT_EQ(got.HoldUntil, want.HoldUntil) << i;
    ASSERT_EQ(got.Tries.has_value(), want.Tries.has_value()) << i;
    if (!want.Tries) continue;
    EXPECT_EQ(got.Tries->Valid, want.Tries->Valid) << i;
    EXPECT_EQ(got.Tries->Ok, want.Tries->Ok) << i;
    EXPECT_EQ(got.Tries->Failed, want.Tries->Failed) << i;
    EXPECT_EQ(got.Tries->Comment, want.Tries->Comment) << i;
  }
  EXPECT_TRUE(Destination({2, 2, 0xfffe, 0}).State->BusySince.has_value());
  EXPECT_EQ(Destination({2, 2, 0xfffe, 0}).State->BusyPid, std::nullopt);
}

}  // namespace
}  // namespace tolvane
