// The BinkleyTerm-style outbound against the mailer that writes and empties it: two binkd
// systems on 127.0.0.1 hold a real session, and Tolvane reads the outbound of the calling
// one before, during and after it; and binkd's own queue listing of an outbound agrees with
// Tolvane's flavours for each destination.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/binkd.h"
#include "support/binkd_pair.h"
#include "support/bso_tolvane.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::BinkdSystem;
using testing::BsoTolvaneRun;
using testing::JsonDestination;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// A destination's state member (busy, calling, hold, tries): an object when it holds, null
// when not.
bool Holds(const json& destination, const char* member) {
  return destination.contains(member) && !destination[member].is_null();
}

// The files of a folder, by name.
std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename()] = ReadWholeFile(entry.path());
  }
  return files;
}

// binkd is no test double: where it is missing the tests fail (the test command's set-up
// installs it).
class BinkdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing::BinkdProgram().empty())
        << "binkd is not installed (scripts/setup.sh test installs it)";
  }
};

class BinkdSessionTest : public testing::BinkdPairTest {
 protected:
  void SetUp() override {
    BinkdPairTest::SetUp();
    if (HasFatalFailure()) return;
    QueueForB();
  }

  // For 2:250/2: a netmail packet, and a flow file with an echomail bundle to delete after
  // sending, a file attach to leave, and a line already sent; and a crash poll for
  // 2:250/3, a node that A does not know and never calls.
  void QueueForB() {
    const fs::path files = a_.Root / "files";
    fs::create_directories(files);
    WriteWholeFile(a_.Outbound() / "00fa0002.out", packet_);
    WriteWholeFile(files / "0000abcd.mo0", bundle_);
    WriteWholeFile(files / "report.txt", attach_);
    WriteWholeFile(files / "old.zip", "sent in an earlier session");
    WriteWholeFile(a_.Outbound() / "00fa0002.flo", "^" + (files / "0000abcd.mo0").string() + "\n" +
                                                       (files / "report.txt").string() + "\n~" +
                                                       (files / "old.zip").string() + "\n");
    WriteWholeFile(a_.Outbound() / "00fa0003.clo", "");
  }

  BsoTolvaneRun Tolvane(const std::string& name) const {
    const fs::path dir = temp_.Path() / ("tolvane-" + name);
    fs::create_directories(dir);
    return testing::RunTolvaneOnBso(dir, a_.Address, {{2, a_.Outbound()}});
  }

  const std::string packet_ = testing::DistinctBytes(1000, 'p');
  const std::string bundle_ = testing::DistinctBytes(5000, 'b');
  const std::string attach_ = testing::DistinctBytes(3000, 'f');
};

// A bulletin row up to its date: the address, the flavour cells, the A/F flag and the size.
bool HasRow(const std::string& plain, const std::string& address, const std::string& cells) {
  std::string row = "  " + address;
  row.resize(24, ' ');
  return plain.find("\r\n" + row + cells + "   ") != std::string::npos;
}

void ExpectQueuedForB(const BsoTolvaneRun& run) {
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
  ASSERT_FALSE(run.Queue.is_null()) << run.Result.Out;
  const json* b = JsonDestination(run.Queue, "2:250/2");
  ASSERT_NE(b, nullptr) << run.Queue.dump(2);
  EXPECT_EQ((*b)["netmail"], json::array({"N"}));
  EXPECT_EQ((*b)["xmail"], json::array({"N"}));
  EXPECT_EQ((*b)["fileAttach"], true);  // report.txt is neither a bundle nor a packet
  EXPECT_EQ((*b)["size"], 1000 + 5000 + 3000);
  EXPECT_EQ((*b)["files"], 3);
  const json* poll = JsonDestination(run.Queue, "2:250/3");
  ASSERT_NE(poll, nullptr) << run.Queue.dump(2);
  EXPECT_EQ((*poll)["xmail"], json::array({"C"}));
  EXPECT_EQ((*poll)["size"], 0);
  EXPECT_EQ((*poll)["files"], 0);
  EXPECT_TRUE(HasRow(run.Plain, "2:250/2.0", "- N - -   - N - -   A      9000")) << run.Plain;
  EXPECT_TRUE(HasRow(run.Plain, "2:250/3.0", "- - - -   - - C -   -         0")) << run.Plain;
}

// What each queued item is, and what the flow file's lines ask of binkd.
void ExpectItemsForB(const json& b, const fs::path& files) {
  std::vector<std::string> items;
  for (const json& item : b["queue"]) {
    items.push_back(item["kind"].get<std::string>() + " " + item["name"].get<std::string>() + " " +
                    item.value("action", "-"));
  }
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"echomail 0000abcd.mo0 delete", "file report.txt send",
                                             "netmail 00fa0002.out -"}));
  ASSERT_EQ(b["notQueued"].size(), 1U);
  EXPECT_EQ(b["notQueued"][0]["path"], (files / "old.zip").string());
  EXPECT_EQ(b["notQueued"][0]["reason"], "sent");
}

TEST_F(BinkdSessionTest, TolvaneShowsTheQueueBeforeTheBusyDestinationDuringAndWhatIsLeftAfter) {
  const BsoTolvaneRun before = Tolvane("before");
  ExpectQueuedForB(before);
  if (HasFatalFailure()) return;
  EXPECT_EQ(before.Queue["destinations"].size(), 2U);
  ExpectItemsForB(*JsonDestination(before.Queue, "2:250/2"), a_.Root / "files");
  EXPECT_EQ((*JsonDestination(before.Queue, "2:250/3"))["queue"][0]["kind"], "poll");

  // B has the first file and has not acknowledged it: A's session is open, its queue whole.
  StartHeldSession();
  if (HasFatalFailure()) return;
  const BsoTolvaneRun during = Tolvane("during");
  ExpectQueuedForB(during);
  if (HasFatalFailure()) return;
  const json* busy = JsonDestination(during.Queue, "2:250/2");
  EXPECT_TRUE(Holds(*busy, "busy")) << busy->dump(2);
  EXPECT_TRUE(Holds(*busy, "calling")) << busy->dump(2);  // binkd keeps its .csy all along
  EXPECT_FALSE(Holds(*JsonDestination(during.Queue, "2:250/3"), "busy"));
  // A polls, sends, and ends once nothing is left that it may call.
  FinishSession();
  if (HasFatalFailure()) return;

  // The queue to B is gone; the poll for 2:250/3 stays, and so does the attach binkd was
  // told to leave.
  const BsoTolvaneRun after = Tolvane("after");
  ASSERT_EQ(after.Result.ExitCode, 0) << after.Result.Err;
  EXPECT_EQ(JsonDestination(after.Queue, "2:250/2"), nullptr) << after.Queue.dump(2);
  ASSERT_NE(JsonDestination(after.Queue, "2:250/3"), nullptr) << after.Queue.dump(2);
  EXPECT_EQ(after.Queue["destinations"].size(), 1U);
  EXPECT_FALSE(fs::exists(a_.Root / "files" / "0000abcd.mo0"));
  EXPECT_TRUE(fs::exists(a_.Root / "files" / "report.txt"));

  // B's inbound holds the bundle, the attach and the packet, under a name of binkd's.
  std::map<std::string, std::string> received = FilesIn(b_.Inbound());
  ASSERT_EQ(received.size(), 3U) << Logs();
  EXPECT_EQ(received["0000abcd.mo0"], bundle_);
  EXPECT_EQ(received["report.txt"], attach_);
  received.erase("0000abcd.mo0");
  received.erase("report.txt");
  EXPECT_TRUE(received.begin()->first.ends_with(".pkt")) << received.begin()->first;
  EXPECT_EQ(received.begin()->second, packet_);
}

// Flavours from the highest to the lowest, as binkd ranks them; binkd shows the highest of
// a destination's packets and that of its flow files (and requests, which it ranks hold).
constexpr std::string_view kRank = "ICDNH";

char BinkdFlavour(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'i':
      return 'I';
    case 'c':
      return 'C';
    case 'd':
      return 'D';
    case 'o':
    case 'f':
      return 'N';
    case 'h':
      return 'H';
    default:
      return '-';
  }
}

char Highest(const json& letters, std::string extra = "") {
  for (const json& letter : letters) extra += std::string(letter);
  for (const char flavour : kRank) {
    if (extra.find(flavour) != std::string::npos) return flavour;
  }
  return '-';
}

std::string WithoutPointZero(std::string address) {
  if (address.ends_with(".0")) address.resize(address.size() - 2);
  return address;
}

class BinkdQueueListingTest : public BinkdTest {
 protected:
  void SetUp() override {
    BinkdTest::SetUp();
    if (HasFatalFailure()) return;
    system_ = {"2:250/1", 2, temp_.Path() / "node", 0, {}, {}};
    testing::WriteBinkdSystem(system_);
  }

  // A file of the outbound, its path from the system's folder.
  void Put(const std::string& name, const std::string& bytes = "") const {
    const fs::path path = system_.Root / name;
    fs::create_directories(path.parent_path());
    WriteWholeFile(path, bytes);
  }

  testing::TemporaryDirectory temp_;
  BinkdSystem system_;
};

TEST_F(BinkdQueueListingTest, BinkdsQueueListingAgreesWithTolvanesFlavoursForEachDestination) {
  const fs::path attach = temp_.Path() / "nodelist.zip";
  WriteWholeFile(attach, "a file to send");
  const std::string line = attach.string() + "\n";
  const std::string future = std::to_string(::time(nullptr) + 86400);
  Put("outb/00fa0002.out", "packet");  // 2:250/2: normal netmail, hold files
  Put("outb/00fa0002.hlo", line);
  Put("outb/00fa0002.pnt/00000005.cut", "packet");  // its point 5: crash netmail, a normal poll
  Put("outb/00fa0002.pnt/00000005.flo");
  Put("outb/00fa0003.ilo");  // 2:250/3: an immediate poll and a file request
  Put("outb/00fa0003.req", "FILES\n");
  Put("outb/00fa0004.dut", "packet");  // 2:250/4: direct both, and a session running
  Put("outb/00fa0004.dlo", line);
  Put("outb/00fa0004.bsy", "4242\n");
  Put("outb/00fa0005.hut", "packet");  // 2:250/5: held until tomorrow
  Put("outb/00fa0005.clo", line);
  Put("outb/00fa0005.hld", future + "\n");
  Put("outb/00FA0006.IUT", "packet");  // 2:250/6: upper case, immediate over normal
  Put("outb/00fa0006.out", "packet");
  Put("outb/00fa0007.flo", line);  // 2:250/7: being called
  Put("outb/00fa0007.csy", "4243\n");
  Put("outb/ffffffff.cut", "packet");      // 2:65535/65535
  Put("outb.003/00010001.iut", "packet");  // 3:1/1
  Put("outb.003/00010001.dlo", line);
  Put("outb.004/00020003.pnt/00000001.hlo", line);  // 4:2/3.1

  const BsoTolvaneRun tolvane = testing::RunTolvaneOnBso(temp_.Path() / "tolvane", system_.Address,
                                                         {{2, system_.Outbound()}});
  const std::vector<testing::BinkdQueueRow> binkd = testing::BinkdQueueOf(system_);
  ASSERT_EQ(binkd.size(), 10U) << ReadWholeFile(system_.Root / "printq.out");
  ASSERT_EQ(tolvane.Result.ExitCode, 0) << tolvane.Result.Err;
  ASSERT_FALSE(tolvane.Queue.is_null()) << tolvane.Result.Out;

  std::vector<std::string> listed;
  for (const json& destination : tolvane.Queue["destinations"]) {
    listed.push_back(WithoutPointZero(destination["address"]));
  }
  std::vector<std::string> binkd_listed;
  for (const testing::BinkdQueueRow& row : binkd) binkd_listed.push_back(row.Address);
  std::sort(listed.begin(), listed.end());
  std::sort(binkd_listed.begin(), binkd_listed.end());
  EXPECT_EQ(listed, binkd_listed);

  for (const testing::BinkdQueueRow& row : binkd) {
    SCOPED_TRACE(row.Address);
    const json* destination = JsonDestination(tolvane.Queue, row.Address);
    ASSERT_NE(destination, nullptr);
    const bool requests = !destination->value("requests", json::array()).empty();
    EXPECT_EQ(Highest((*destination)["netmail"]), BinkdFlavour(row.Mail));
    EXPECT_EQ(Highest((*destination)["xmail"], requests ? "H" : ""), BinkdFlavour(row.Files));
    EXPECT_EQ(Holds(*destination, "busy"), row.Busy);
    EXPECT_EQ(Holds(*destination, "calling"), row.Calling);
    EXPECT_EQ(Holds(*destination, "hold") && (*destination)["hold"]["passed"] == false, row.Held);
  }
}

}  // namespace
}  // namespace tolvane
