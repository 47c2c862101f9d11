// The lists on the real disk: the newest numbered list found case-blind among real
// directory entries, and a fifo, which must never be opened for reading (it would wait
// for a writer), named as the pointlist and standing in the folder as a newer list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "nodelist/read_nodelists.h"
#include "platform/posix_host_fs.h"
#include "support/child_process.h"
#include "support/doubles.h"
#include "support/nodelist_fixture.h"
#include "support/recorded_read_status.h"

namespace tolvane {
namespace {

TEST(NodelistOnDisk, TheNewestListIsReadAndAFifoIsPassedOver) {
  testing::TemporaryDirectory dir;
  const auto nl = dir.Path() / "fido" / "nodelist";
  std::filesystem::create_directories(nl);
  testing::WriteWholeFile(nl / "NODELIST.360",
                          "Zone,1,Z,X,Y,-,300,\r\nHost,340,Old,X,Y,-,300,\r\n");
  testing::WriteWholeFile(nl / "nodelist.003",
                          testing::ListText(testing::kNodelistHeader, testing::kNodelistBody));
  ASSERT_EQ(::mkfifo((nl / "NODELIST.010").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((nl / "POINTS.003").c_str(), 0600), 0);

  MemoryEnvironment env;
  env.Set("TOLVANE_DRIVE_C", dir.Path().string());
  PosixHostFs fs;
  FixedClock clock;
  RecordedTerminal terminal;
  const Host host{env, fs, clock, terminal};
  RecordedReadStatus status;
  const std::vector<FtnAddress> wanted = {{1, 340, 0, 0}, {1, 340, 104, 0}};
  const NodelistResult result = ReadNodelists(
      {"C:\\FIDO\\NODELIST\\NODELIST", "C:\\FIDO\\NODELIST\\POINTS.003", 1}, wanted, status, host);

  ASSERT_EQ(result.Nodes.size(), 2U);
  ASSERT_TRUE(result.Nodes[0]);
  EXPECT_EQ(result.Nodes[0]->Name(), "Net 340 Host");
  ASSERT_TRUE(result.Nodes[1]);
  EXPECT_EQ(result.Nodes[1]->Status, NodeStatus::kDown);
  EXPECT_EQ(result.NodelistPath, (nl / "nodelist.003").string());
  ASSERT_EQ(status.warnings.size(), 1U);
  EXPECT_EQ(status.warnings[0].Path, (nl / "POINTS.003").string());
  EXPECT_EQ(status.warnings[0].Problem, "Not A Regular File");
}

}  // namespace
}  // namespace tolvane
