// The built program with paths that climb with "..", and paths in UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bbs_system.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;

constexpr const char* kAddress = "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\n";

class PathsTest : public ::testing::Test {
 protected:
  // Runs with a configuration of the three directory lines given.
  ChildResult Run(const std::string& directories) {
    testing::WriteWholeFile(bbs_.Config(), kAddress + directories);
    return testing::RunChild(bbs_.Command());
  }
  // Every name below the folder that holds drive C:, the drive's own folder left out.
  [[nodiscard]] std::vector<std::string> NamesBesideTheDrive() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Top())) {
      if (entry.path().filename() != "c" &&
          !entry.path().filename().string().starts_with("child-")) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  [[nodiscard]] fs::path Top() const { return bbs_.Config().parent_path(); }

  testing::BbsSystem bbs_;
};

TEST_F(PathsTest, DotsNeverLeaveTheDrive) {
  bbs_.Queue("OUT", "N-00206Y.064", 50);
  // Beside the drive's folder, where a climb out of it would look.
  testing::WriteWholeFile(Top() / "N-00206Y.065", "outside");

  const ChildResult listing = Run("TOLX C:\\..\r\nTOLP C:\\DB\\PKT\r\nOUTDIR C:\\BBS\r\n");
  EXPECT_EQ(listing.ExitCode, 3);
  EXPECT_EQ(listing.Err, " Path Not Found C:\\..\\\n");

  const ChildResult writing =
      Run("TOLX C:\\DB\\OUT\r\nTOLP C:\\DB\\PKT\r\nOUTDIR C:\\BBS\\..\\..\r\n");
  EXPECT_EQ(writing.ExitCode, 3);
  EXPECT_NE(writing.Out.find(" Creating C:\\BBS\\..\\..\\Tolvane.A?? Files\n"), std::string::npos)
      << writing.Out;
  EXPECT_EQ(writing.Err,
            " IO Error 3 Detected - ABORTING !!!!!\n"
            " **** Path Not Found ****\n");
  EXPECT_EQ(NamesBesideTheDrive(), (std::vector<std::string>{"N-00206Y.065", "TOLVANE.CFG"}));
  EXPECT_TRUE(bbs_.BulletinNames().empty());

  // Within the drive, ".." goes back over the path as written.
  const ChildResult within = Run(
      "TOLX C:\\DB\\PKT\\..\\OUT\r\nTOLP C:\\NONE\\..\\DB\\.\\PKT\r\nOUTDIR C:\\DB\\..\\BBS\r\n");
  ASSERT_EQ(within.ExitCode, 0) << within.Err;
  EXPECT_NE(within.Out.find(" 1 Packet/Xmail Queue Entrie(s) Found\n"), std::string::npos)
      << within.Out;
  EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

// Each host path the run shows, in UTF-8 on the host, is shown as its characters in code
// page 437 ("?" for one that code page 437 lacks); the line mode's UTF-8 is then the same
// text again. Bytes that are no UTF-8 are shown one glyph a byte.
TEST_F(PathsTest, PathsInUtf8ShowAsTheirCharacters) {
  const fs::path config = Top() / "caf\xC3\xA9\xE2\x82\xAC.cfg";  // café€.cfg
  const fs::path here = bbs_.Bulletins() / "\xC3\xA9t\xC3\xA9";   // été
  fs::rename(bbs_.Config(), config);
  fs::create_directory(here);
  fs::create_directory(bbs_.Outbound("\xC3\xB6ut"));  // öut
  bbs_.Queue("OUT", "N-00206Y.064", 50);
  testing::WriteWholeFile(
      config, std::string(kAddress) + "TOLX C:\\DB\\OUT\r\nTOLP C:\\DB\\\xC3\xB6ut\r\n");
  testing::ChildRun run = bbs_.Command();
  run.Env[0] = "TOL=" + config.string();
  run.Directory = here;
  const ChildResult result = testing::RunChild(run);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out.substr(0, result.Out.find('\n') + 1),
            " Reading Configuration File : " + Top().string() + "/caf\xC3\xA9?.cfg\n");
  for (const std::string line : {
           " No Outbounds In Directory C:\\DB\\\xC3\xB6UT\\\n",  // upper-cased: ASCII only
           " Using : C:\\BBS\\\xC3\xA9t\xC3\xA9\n",
           " Creating C:\\BBS\\\xC3\xA9t\xC3\xA9\\Tolvane.A?? Files\n",
       }) {
    EXPECT_NE(result.Out.find(line), std::string::npos) << line << result.Out;
  }
  EXPECT_TRUE(fs::exists(here / "Tolvane.Asc"));

  const fs::path latin1 = Top() / "caf\xE9.cfg";
  fs::rename(config, latin1);
  run.Env[0] = "TOL=" + latin1.string();
  const ChildResult other = testing::RunChild(run);
  ASSERT_EQ(other.ExitCode, 0) << other.Err;
  EXPECT_NE(other.Out.find(" Reading Configuration File : " + Top().string() +
                           "/caf\xCE\x98.cfg\n"),  // byte 0xE9 is the glyph theta
            std::string::npos)
      << other.Out;
}

}  // namespace
}  // namespace tolvane
