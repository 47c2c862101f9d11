// binkd's own queue listing ("binkd -p") over file boxes of every style, beside what this
// program reads from the same binkd configuration: the same destinations, each with the
// same highest flavour, and none for the names binkd does not match on Linux.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binkd/configuration.h"
#include "boxes/reader.h"
#include "platform/environment.h"
#include "platform/posix_host_fs.h"
#include "support/binkd.h"
#include "support/child_process.h"
#include "support/recorded_read_status.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// binkd's letter of the highest flavour of a set, in its order: i, c, d, f, h.
char HighestLetter(FlavourSet set) {
  for (const auto& [flavour, letter] : {std::pair{Flavour::kImmediate, 'i'},
                                        {Flavour::kCrash, 'c'},
                                        {Flavour::kDirect, 'd'},
                                        {Flavour::kNormal, 'f'},
                                        {Flavour::kHold, 'h'}}) {
    if (Has(set, flavour)) return letter;
  }
  return '-';
}

TEST(BoxBinkdListingTest, BinkdListsTheBoxesThisProgramReads) {
  const testing::TemporaryDirectory temp;
  testing::BinkdSystem system;
  system.Address = "2:250/1";
  system.Root = temp.Path();
  for (const char* address :
       {"2:250/2", "2:250/3.1", "2:250/4", "2:250/5", "2:250/6", "2:250/7", "2:250/8", "2:250/9"}) {
    system.Links.push_back({address});
  }
  const fs::path tmail = temp.Path() / "tmail";
  const fs::path brake = temp.Path() / "brake";
  const fs::path node_box = temp.Path() / "to8";
  system.ExtraLines = {"filebox " + tmail.string(), "brakebox " + brake.string(),
                       "node 2:250/8 - - c " + node_box.string()};
  const auto put = [](const fs::path& box, const char* name) {
    fs::create_directories(box);
    testing::WriteWholeFile(box / name, "queued");
  };
  put(tmail / "0207Q002.00", "a.pkt");                  // 2:250/2, normal
  put(tmail / "2.250.3.1.h", "b.tic");                  // 2:250/3.1, hold
  put(tmail / "2.250.4.0.H", "c.mo0");                  // 2:250/4, hold ...
  put(brake / "fidonet.2.250.4.0.Crash", "d.zip");      // ... and crash
  put(brake / "fidonet.2.250.5.0.immediate", "e.pkt");  // 2:250/5, immediate
  put(tmail / "0207q006.00", "f.pkt");                  // no box binkd sends from
  put(brake / "fidonet.2.250.7.0.HOLD", "g.pkt");       // nor this
  put(node_box, "h.txt");                               // 2:250/8, crash
  put(tmail / "2.250.9.0" / "sub", "i.txt");            // a sub-folder's file is not sent
  testing::WriteBinkdSystem(system);

  const std::vector<testing::BinkdQueueRow> binkd = testing::BinkdQueueOf(system);
  const std::string listing = testing::ReadWholeFile(temp.Path() / "printq.out");

  PosixHostFs host;
  const ProcessEnvironment env;
  const BinkdRead config = ReadBinkdConfiguration(system.Config().string(), env, host);
  ASSERT_FALSE(config.Error) << BinkdErrorText(*config.Error);
  RecordedReadStatus status;
  std::vector<Destination> read;
  ReadBoxes(BoxSourcesOf(config.Queues), host, read, nullptr, status);

  // Each box's flavours joined by address; binkd lists a box's packets among its files.
  std::map<std::string, FlavourSet> flavours;
  for (const Destination& d : read) {
    flavours[AddressText(d.Address, AddressShown::kUnsigned)] |= d.Netmail | d.Xmail;
  }
  std::map<std::string, char> ours;
  for (const auto& [address, set] : flavours) ours[address] = HighestLetter(set);
  std::map<std::string, char> theirs;
  for (const testing::BinkdQueueRow& row : binkd) {
    EXPECT_EQ(row.Mail, '-') << row.Address;
    const std::string address =
        row.Address.find('.') == std::string::npos ? row.Address + ".0" : row.Address;
    theirs[address] = row.Files;
  }
  EXPECT_EQ(theirs, (std::map<std::string, char>{{"2:250/2.0", 'f'},
                                                 {"2:250/3.1", 'h'},
                                                 {"2:250/4.0", 'c'},
                                                 {"2:250/5.0", 'i'},
                                                 {"2:250/8.0", 'c'}}))
      << listing;
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace tolvane
