// Debian's binkd package's own configuration, /etc/binkd/binkd.cfg with the binkd.inc it
// includes, copied with its host paths pointed at a test folder and its commented-out
// filebox, brakebox and boxed node lines taken in, as a sysop would: the built program,
// given it by its BINKD line, reads every queue it names, the DOS paths of its boxes and
// second domain through drive D:, and binkd's own queue listing of the same system agrees
// with the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/binkd.h"
#include "support/bso_tolvane.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::BsoTolvaneRun;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

const fs::path kPackageConfig = "/etc/binkd/binkd.cfg";

// Replaces every `from` in `text`; fails the test where there is none.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " is not in " << kPackageConfig;
  for (; at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The configuration with each path on drive D: (d:\\fido\\boxes, as binkd's file writes
// it) made the host path under `drive`.
std::string HostForm(const std::string& config, const fs::path& drive) {
  static const std::regex dos_path(R"(d:((?:\\\\[^\\\s"]+)+))");
  std::string host;
  auto last = config.cbegin();
  for (std::sregex_iterator at(config.begin(), config.end(), dos_path), end; at != end; ++at) {
    host.append(last, (*at)[0].first);
    std::string path = (*at)[1].str();
    ReplaceAll(path, "\\\\", "/");
    host += drive.string() + path;
    last = (*at)[0].second;
  }
  return host.append(last, config.cend());
}

class DebianBinkdConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing::BinkdProgram().empty())
        << "binkd is not installed (scripts/setup.sh test installs it)";
    ASSERT_TRUE(fs::exists(kPackageConfig)) << "binkd's package left no " << kPackageConfig;
    for (const char* dir : {"etc", "spool/outb", "spool/inb", "log", "run"}) {
      fs::create_directories(root_ / dir);
    }
    CopyTheConfiguration();
    if (HasFailure()) return;
    Queue();
  }

  // Its host paths lead into the test folder; the boxes and the node line that the file
  // shows commented out are taken in, the node never called (no host: binkd must not go
  // to the network); the links to the queue's other nodes, whose queues binkd lists only
  // for nodes it knows, join the include file, where the package leaves them.
  void CopyTheConfiguration() {
    std::string config = ReadWholeFile(kPackageConfig);
    for (const auto& [path, folder] : {std::pair{"/var/spool/ftn", "spool"},
                                       {"/var/log/binkd", "log"},
                                       {"/run/ftn", "run"},
                                       {"/etc/binkd", "etc"}}) {
      ReplaceAll(config, path, (root_ / folder).string());
    }
    ReplaceAll(config, "\n#filebox", "\nfilebox");
    ReplaceAll(config, "\n#brakebox", "\nbrakebox");
    ReplaceAll(config, "\n#node 5047/999 hostname;*", "\nnode 5047/999 -");
    WriteWholeFile(Config(), config);
    WriteWholeFile(root_ / "etc" / "binkd.inc", ReadWholeFile("/etc/binkd/binkd.inc") +
                                                    "node 5047/1 -\nnode 5020/52 -\n"
                                                    "node 5020/52.1 -\nnode 115:1/2@pascalnet -\n");
  }

  [[nodiscard]] fs::path Config() const { return root_ / "etc" / "binkd.cfg"; }
  [[nodiscard]] fs::path DriveD() const { return root_ / "d"; }

  static void Put(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    WriteWholeFile(path, std::string(size, 'q'));
  }

  // Its FidoNet outbound (zone 2), its second domain's (pascalnet, zone 115), a T-Mail
  // box of each name form, a Brake box and the box of node 5047/999. In the outbound, a
  // hold until tomorrow for 2:5020/52, whose mail is in a box, and the session counters
  // of 2:5047/2, which has no mail.
  void Queue() const {
    const fs::path outbound = root_ / "spool" / "outb";
    Put(outbound / "13b70001.cut", 1000);  // 2:5047/1, crash
    WriteWholeFile(outbound / "139c0034.hld", std::to_string(::time(nullptr) + 86400) + "\n");
    WriteWholeFile(outbound / "13b70002.try", std::string("\0\0\1\0\0", 5));
    Put(DriveD() / "fido" / "outbound" / "pascalne" / "00010002.hut", 600);  // 115:1/2
    const fs::path tmail = DriveD() / "fido" / "t-mail" / "boxes";
    Put(tmail / "024SS01K.00" / "0000abcd.we0", 3000);  // 2:5020/52
    Put(tmail / "2.5020.52.1" / "report.txt", 2000);    // 2:5020/52.1
    Put(DriveD() / "fido" / "brake" / "boxes" / "fidonet.2.5047.1.0.Direct" / "00001234.mo1", 4000);
    Put(DriveD() / "fido" / "boxes" / "to999" / "nodelist.zip", 5000);  // 2:5047/999, i
    fs::create_directories(DriveD() / "fido" / "boxes" / "from999");    // binkd wants its inbox
  }

  BsoTolvaneRun Tolvane(const std::string& name, const std::vector<std::string>& env) const {
    const fs::path dir = temp_.Path() / ("tolvane-" + name);
    fs::create_directories(dir);
    return testing::RunTolvaneOnBinkd(dir, "2:5047/999", Config().string(), env);
  }

  BsoTolvaneRun TolvaneWithDriveD() const {
    return Tolvane("d", {"TOLVANE_DRIVE_D=" + DriveD().string()});
  }

  testing::TemporaryDirectory temp_;
  fs::path root_ = temp_.Path() / "system";
};

// The rows of what is queued, and no other.
void ExpectTheRows(const BsoTolvaneRun& run) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"2:5020/52.0", "- - - -   - N - -   -      3000"},
      {"2:5020/52.1", "- - - -   - N - -   A      2000"},
      {"2:5047/1.0", "- - C -   - - D -   -      5000"},
      {"2:5047/999.0", "- - - -   - - - I   A      5000"},
      {"115:1/2.0", "H - - -   - - - -   -       600"},
  };
  std::vector<std::string> listed;
  for (const json& destination : run.Queue["destinations"]) {
    listed.push_back(destination["address"]);
  }
  std::vector<std::string> expected;
  for (const auto& [address, cells] : rows) {
    expected.push_back(address);
    EXPECT_TRUE(testing::HasBulletinRow(run.Plain, address, cells)) << address << "\n" << run.Plain;
  }
  EXPECT_EQ(listed, expected);
}

TEST_F(DebianBinkdConfigTest, TheRowsAreWhatIsQueuedInEveryQueueItNames) {
  const BsoTolvaneRun run = TolvaneWithDriveD();
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
  const std::string d = DriveD().string();
  EXPECT_NE(run.Result.Err.find(" Reading Binkd Configuration : " + Config().string() +
                                "\n Scanning BinkleyTerm-style Outbound " + root_.string() +
                                "/spool/outb/\n 1 BSO Queue Entrie(s) Found\n"
                                " Scanning BinkleyTerm-style Outbound " +
                                d +
                                "/fido/outbound/pascalne/\n 1 BSO Queue Entrie(s) Found\n"
                                " Scanning File Boxes\n 4 File Box Entrie(s) Found\n"),
            std::string::npos)
      << run.Result.Err;
  ExpectTheRows(run);
  EXPECT_EQ(run.Queue["warnings"], json::array());
  const json* held = testing::JsonDestination(run.Queue, "2:5020/52");
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE((*held)["hold"].is_object()) << held->dump(2);
  EXPECT_EQ((*held)["hold"]["passed"], false);
  const json* boxed = testing::JsonDestination(run.Queue, "2:5047/999");
  ASSERT_NE(boxed, nullptr);
  EXPECT_EQ((*boxed)["queue"][0]["box"], d + "/fido/boxes/to999");
  EXPECT_EQ((*boxed)["queue"][0]["style"], "node");
}

// A BSO line kept from before names the outbound of binkd's fidonet domain again.
TEST_F(DebianBinkdConfigTest, AnOutboundThatABsoLineNamesTooIsReadOnce) {
  const fs::path dir = temp_.Path() / "tolvane-bso";
  fs::create_directories(dir);
  const BsoTolvaneRun run = testing::RunTolvaneOnQueues(
      dir, "2:5047/999",
      "BSO 2 " + (root_ / "spool" / "outb").string() + "\r\nBINKD " + Config().string() + "\r\n",
      {"TOLVANE_DRIVE_D=" + DriveD().string()});
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
  ExpectTheRows(run);
  EXPECT_EQ((*testing::JsonDestination(run.Queue, "2:5047/1"))["files"], 2);
  const std::string outbound = (root_ / "spool" / "outb").string();
  EXPECT_NE(run.Result.Err.find(outbound + "/\n Warning : " + outbound +
                                " : Configured Twice, Read Once As Zone 2\n"
                                " 0 BSO Queue Entrie(s) Found\n"),
            std::string::npos)
      << run.Result.Err;
}

// A sysop who has not mapped drive D: still gets the queue of the host paths; each DOS
// path is a warning.
TEST_F(DebianBinkdConfigTest, WithoutDriveDItsDosPathsAreWarningsAndTheRestIsRead) {
  const BsoTolvaneRun run = Tolvane("no-d", {});
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
  std::vector<std::string> warned;
  for (const json& warning : run.Queue["warnings"]) warned.push_back(warning["path"]);
  EXPECT_EQ(warned,
            (std::vector<std::string>{"d:\\fido\\outbound\\pascalne", "d:\\fido\\t-mail\\boxes",
                                      "d:\\fido\\brake\\boxes", "d:\\fido\\boxes\\to999"}));
  EXPECT_NE(run.Result.Err.find(" Cannot Read d:\\fido\\t-mail\\boxes : Invalid Drive Number\n"),
            std::string::npos)
      << run.Result.Err;
  ASSERT_EQ(run.Queue["destinations"].size(), 1U) << run.Queue.dump(2);
  EXPECT_TRUE(testing::HasBulletinRow(run.Plain, "2:5047/1.0", "- - C -   - - - -   -      1000"))
      << run.Plain;
}

TEST_F(DebianBinkdConfigTest, BinkdsQueueListingAgreesWithTheRowsHighestFlavours) {
  const BsoTolvaneRun run = TolvaneWithDriveD();
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Err;
  // binkd on Linux has no drives: its copy names the same folders by their host paths.
  const std::string config = HostForm(ReadWholeFile(Config()), DriveD());
  const fs::path host_form = root_ / "etc" / "host-paths.cfg";
  WriteWholeFile(host_form, config);
  const std::vector<testing::BinkdQueueRow> binkd =
      testing::BinkdQueueListing(host_form, root_ / "printq.out");
  const std::string listing = ReadWholeFile(root_ / "printq.out");

  std::vector<std::string> addresses;
  for (const testing::BinkdQueueRow& row : binkd) {
    addresses.push_back(row.Address.find('.') == std::string::npos ? row.Address + ".0"
                                                                   : row.Address);
    SCOPED_TRACE(row.Address + "\n" + listing);
    const json* destination = testing::JsonDestination(run.Queue, row.Address);
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(testing::HighestFlavour(testing::PacketFlavours(*destination)),
              testing::HighestFlavour(std::string(1, row.Mail)));
    EXPECT_EQ(testing::HighestFlavour(testing::RowFlavours(*destination)),
              testing::HighestFlavour(std::string{row.Mail, row.Files}));
    EXPECT_EQ((*destination)["hold"].is_object() && (*destination)["hold"]["passed"] == false,
              row.Held);
  }
  std::sort(addresses.begin(), addresses.end());
  std::vector<std::string> rows;
  for (const json& destination : run.Queue["destinations"]) rows.push_back(destination["address"]);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(addresses, rows) << listing;
}

}  // namespace
}  // namespace tolvane
