// File boxes against the mailer that sends and empties them: a binkd with a T-Mail
// filebox, a brakebox and a node's outbound box holds a real session with a second binkd
// on 127.0.0.1, and the built program, given binkd's configuration by its BINKD line,
// reads the boxes before, during and after it; and binkd's own queue listing of the same
// system agrees with the program's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/binkd.h"
#include "support/binkd_pair.h"
#include "support/bso_tolvane.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::BsoTolvaneRun;
using testing::JsonDestination;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Each item of a destination as "style name kind flavour", box items only, sorted.
std::vector<std::string> BoxItems(const json& destination) {
  std::vector<std::string> items;
  for (const json& item : destination["queue"]) {
    if (item["outbound"] != "box") continue;
    items.push_back(item["style"].get<std::string>() + " " + item["name"].get<std::string>() + " " +
                    item["kind"].get<std::string>() + " " + item["flavour"].get<std::string>());
  }
  std::sort(items.begin(), items.end());
  return items;
}

class BinkdBoxSessionTest : public testing::BinkdPairTest {
 protected:
  void SetUp() override {
    BinkdPairTest::SetUp();
    if (HasFatalFailure()) return;
    QueueBoxes();
  }

  // A's boxes, and a second node line for B that gives its box and that box's flavour,
  // its "-" fields keeping what the first one said.
  [[nodiscard]] std::vector<std::string> LinesOfA() const override {
    return {"filebox " + Tmail().string(), "brakebox " + Brake().string(),
            "node 2:250/2@fidonet - - d " + ToB().string()};
  }

  [[nodiscard]] fs::path Tmail() const { return a_.Root / "tmail"; }
  [[nodiscard]] fs::path Brake() const { return a_.Root / "brake"; }
  [[nodiscard]] fs::path ToB() const { return a_.Root / "to-b"; }

  void Put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    WriteWholeFile(path, bytes);
    queued_[path.filename()] = bytes;
  }

  // For B, in a box of each kind: an echomail bundle in its T-Mail box (short name,
  // normal), a file attach in its T-Mail hold box (long name), a packet in its Brake box
  // (crash) and a nodelist diff in the box its node line names (direct). For 2:250/3, a
  // node A never calls: a bundle in its T-Mail hold box marked "h", and a hold packet in
  // the outbound.
  void QueueBoxes() {
    Put(Tmail() / "0207Q002.00" / "0000abcd.mo0", testing::DistinctBytes(5000, 'm'));
    Put(Tmail() / "2.250.2.0.H" / "report.txt", testing::DistinctBytes(3000, 'r'));
    Put(Brake() / "fidonet.2.250.2.0.crash" / "1234abcd.pkt", testing::DistinctBytes(1000, 'p'));
    Put(ToB() / "nodediff.a22", testing::DistinctBytes(2000, 'n'));
    fs::create_directories(Tmail() / "2.250.3.0.h");
    WriteWholeFile(Tmail() / "2.250.3.0.h" / "0000abce.tu1", testing::DistinctBytes(700, 't'));
    WriteWholeFile(a_.Outbound() / "00fa0003.hut", testing::DistinctBytes(1500, 'h'));
  }

  BsoTolvaneRun Tolvane(const std::string& name) const {
    const fs::path dir = temp_.Path() / ("tolvane-" + name);
    fs::create_directories(dir);
    return testing::RunTolvaneOnBinkd(dir, a_.Address, a_.Config().string());
  }

  std::map<std::string, std::string> queued_;  // B's files by name
};

// 2:250/3's row, which no session changes.
void ExpectTheRowOfTheNodeNeverCalled(const BsoTolvaneRun& run) {
  EXPECT_TRUE(testing::HasBulletinRow(run.Plain, "2:250/3.0", "H - - -   H - - -   -      2200"))
      << run.Plain;
  const json* node = JsonDestination(run.Queue, "2:250/3");
  ASSERT_NE(node, nullptr) << run.Queue.dump(2);
  EXPECT_EQ((*node)["outbounds"], json::array({"bso", "box"}));
  EXPECT_EQ(BoxItems(*node), std::vector<std::string>{"tmailLong 0000abce.tu1 echomail hold"});
}

void ExpectQueuedForB(const BsoTolvaneRun& run, const fs::path& a_root) {
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
  ASSERT_FALSE(run.Queue.is_null()) << run.Result.Out;
  // The packet is the Brake box's crash netmail; the bundle, the attach and the diff are
  // Xmail of their boxes' flavours, direct showing as D in the crash cell.
  EXPECT_TRUE(testing::HasBulletinRow(run.Plain, "2:250/2.0", "- - C -   H N D -   A     11000"))
      << run.Plain;
  const json* b = JsonDestination(run.Queue, "2:250/2");
  ASSERT_NE(b, nullptr) << run.Queue.dump(2);
  EXPECT_EQ((*b)["outbounds"], json::array({"box"}));
  EXPECT_EQ((*b)["files"], 4);
  EXPECT_EQ(BoxItems(*b),
            (std::vector<std::string>{
                "brake 1234abcd.pkt netmail crash", "node nodediff.a22 file direct",
                "tmailLong report.txt file hold", "tmailShort 0000abcd.mo0 echomail normal"}));
  for (const json& item : (*b)["queue"]) {
    const fs::path path = item["path"].get<std::string>();
    EXPECT_EQ(item["box"], path.parent_path().string());
    EXPECT_EQ(path.string().rfind(a_root.string(), 0), 0U) << path;
  }
  ExpectTheRowOfTheNodeNeverCalled(run);
  EXPECT_EQ(run.Queue["destinations"].size(), 2U);
  EXPECT_EQ(run.Queue["warnings"], json::array());
}

TEST_F(BinkdBoxSessionTest, TheRowsShowTheBoxesBeforeTheBusyNodeDuringAndWhatIsLeftAfter) {
  const BsoTolvaneRun before = Tolvane("before");
  ExpectQueuedForB(before, a_.Root);
  if (HasFatalFailure()) return;
  EXPECT_NE(
      before.Result.Err.find(" Reading Binkd Configuration : " + a_.Config().string() +
                             "\n Scanning BinkleyTerm-style Outbound " + a_.Outbound().string() +
                             "/\n 1 BSO Queue Entrie(s) Found\n Scanning File Boxes\n"
                             " 5 File Box Entrie(s) Found\n"),
      std::string::npos)
      << before.Result.Err;

  // B has the first file and has not acknowledged it: every box file is still there, and
  // binkd's busy flag for B lies in the outbound, where B has no file.
  StartHeldSession();
  if (HasFatalFailure()) return;
  const BsoTolvaneRun during = Tolvane("during");
  ExpectQueuedForB(during, a_.Root);
  if (HasFatalFailure()) return;
  const json& busy = *JsonDestination(during.Queue, "2:250/2");
  EXPECT_TRUE(busy["busy"].is_object()) << busy.dump(2);
  EXPECT_TRUE(busy["calling"].is_object()) << busy.dump(2);
  EXPECT_TRUE((*JsonDestination(during.Queue, "2:250/3"))["busy"].is_null());
  FinishSession();
  if (HasFatalFailure()) return;

  // binkd deleted what it sent from the boxes: B's row is gone, 2:250/3's stays.
  const BsoTolvaneRun after = Tolvane("after");
  ASSERT_EQ(after.Result.ExitCode, 0) << after.Result.Err;
  EXPECT_EQ(JsonDestination(after.Queue, "2:250/2"), nullptr) << after.Queue.dump(2);
  ExpectTheRowOfTheNodeNeverCalled(after);
  EXPECT_EQ(after.Queue["destinations"].size(), 1U);
  EXPECT_NE(after.Result.Err.find(" 1 File Box Entrie(s) Found\n"), std::string::npos)
      << after.Result.Err;
  for (const auto& [name, bytes] : queued_) {
    EXPECT_EQ(testing::ReadWholeFile(b_.Inbound() / name), bytes) << name << Logs();
  }
  EXPECT_TRUE(fs::is_empty(ToB()));
}

TEST_F(BinkdBoxSessionTest, BinkdsQueueListingAgreesWithTheRowsHighestFlavours) {
  const BsoTolvaneRun tolvane = Tolvane("listing");
  ASSERT_EQ(tolvane.Result.ExitCode, 0) << tolvane.Result.Err;
  const std::vector<testing::BinkdQueueRow> binkd = testing::BinkdQueueOf(a_);
  const std::string listing = ReadWholeFile(a_.Root / "printq.out");
  ASSERT_EQ(binkd.size(), 2U) << listing;
  for (const testing::BinkdQueueRow& row : binkd) {
    SCOPED_TRACE(row.Address + "\n" + listing);
    const json* destination = JsonDestination(tolvane.Queue, row.Address);
    ASSERT_NE(destination, nullptr);
    // binkd lists a box's packets among its files, and only the outbound's as mail.
    EXPECT_EQ(testing::HighestFlavour(testing::PacketFlavours(*destination)),
              testing::HighestFlavour(std::string(1, row.Mail)));
    EXPECT_EQ(testing::HighestFlavour(testing::RowFlavours(*destination)),
              testing::HighestFlavour(std::string{row.Mail, row.Files}));
  }
}

}  // namespace
}  // namespace tolvane
