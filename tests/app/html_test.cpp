// The queue as a web page from the built program, on a real outbound: its table against
// the plain bulletin for the example system, an empty queue and names from the disk, read
// by headless Chromium and the HTML checker, and against the JSON of the same run. Where
// the page is put, and what may stop it, is the same for every output (outputs_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "support/bbs_system.h"
#include "support/browser/page_checks.h"
#include "support/browser/shown_table.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::ChildRun;
using testing::ExpectBrowserAndCheckerAgree;
using testing::ExpectTheBulletinsTable;
using testing::ReadWholeFile;
using testing::ShownTable;

class HtmlTest : public ::testing::Test {
 protected:
  HtmlTest() : www_(bbs_.Bulletins().parent_path().parent_path() / "www") {
    fs::create_directories(www_);
  }

  [[nodiscard]] ChildResult Run(const std::vector<std::string>& options) const {
    ChildRun run = bbs_.Command();
    run.Args.insert(run.Args.end(), options.begin(), options.end());
    for (std::string& setting : run.Env) {
      if (setting.starts_with("TOL=") && !config_.empty()) setting = "TOL=" + config_.string();
    }
    return testing::RunChild(run);
  }

  // The example system's outbound, made by its own script, with its configuration.
  void QueueTheExampleSystem() {
    ChildRun script;
    script.Args = {"/bin/bash", std::string(TOLVANE_SOURCE_DIR) + "/examples/demo/make-outbound.sh",
                   bbs_.Outbound("OUT").parent_path().string()};
    script.Env = {"PATH=/usr/bin:/bin", "TZ=UTC0"};
    script.Directory = www_;
    const ChildResult made = testing::RunChild(script);
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    config_ = fs::path(TOLVANE_SOURCE_DIR) / "examples" / "demo" / "TOLVANE.CFG";
  }

  [[nodiscard]] fs::path Page() const { return www_ / "queue.html"; }

  testing::BbsSystem bbs_;
  fs::path www_;
  fs::path config_;
};

TEST_F(HtmlTest, TheExampleSystemsPageShowsItsBulletinsTable) {
  QueueTheExampleSystem();
  const ChildResult result = Run({"--html", Page().string()});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const std::string html = ReadWholeFile(Page());
  const ShownTable page = testing::ReadPage(html);
  ASSERT_EQ(page.Rows.size(), 14U);
  ExpectTheBulletinsTable(html, bbs_.Plain());
  // 2:250/100.0: a bundle and a file attach in the Xmail outbound, a packet in the other.
  EXPECT_EQ(page.Rows.at(8).at(0), "2:250/100.0");
  EXPECT_EQ(page.Rows.at(8).at(6), "3");
  EXPECT_EQ(page.Rows.at(8).at(7), "H-00206Y.02S");
  EXPECT_EQ(page.Rows.at(8).at(8), "16-Nov-2024 21:05");
  EXPECT_TRUE(page.Rows.at(8).at(9).ends_with(" days")) << page.Rows.at(8).at(9);
  EXPECT_NE(html.find("In all 28 files of 4413755 bytes."), std::string::npos);
  ExpectBrowserAndCheckerAgree(Page());
}

TEST_F(HtmlTest, AnEmptyQueuesPageSaysSo) {
  ASSERT_EQ(Run({"--html", Page().string()}).ExitCode, 0);
  const std::string html = ReadWholeFile(Page());
  ExpectTheBulletinsTable(html, bbs_.Plain());
  EXPECT_EQ(testing::ReadPage(html).Empty, "No Outbound Queue Entries Found");
  ExpectBrowserAndCheckerAgree(Page());
}

// D'Bridge names are DOS names: no "<", ">" or '"', but "&", "'" and the other marks DOS
// allows, and bytes from 0x80 up, which show as their code page 437 characters.
TEST_F(HtmlTest, NamesFromTheDiskShowAsText) {
  const std::vector<std::string> names = {"N-&'()@^.{}~", "H-#$%!_`.&&'",
                                          "C-\x81\x82\xE9\xFF\xA0\x9A.\x80\xC3\xA9"};
  for (const std::string& name : names) bbs_.Queue("OUT", name, 10);
  ASSERT_EQ(Run({"--html", Page().string()}).ExitCode, 0);
  const std::string html = ReadWholeFile(Page());
  std::vector<std::string> shown;
  for (const std::vector<std::string>& row : testing::ReadPage(html).Rows) {
    shown.push_back(row.at(7));
  }
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back(Cp437ToUtf8(name));
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  ExpectTheBulletinsTable(html, bbs_.Plain());
  ExpectBrowserAndCheckerAgree(Page());
}

TEST_F(HtmlTest, WithTheJsonBothAreWrittenAndAgree) {
  QueueTheExampleSystem();
  const fs::path json = www_ / "queue.json";
  ASSERT_EQ(Run({"--json", json.string(), "--html", Page().string()}).ExitCode, 0);
  const nlohmann::json doc = nlohmann::json::parse(ReadWholeFile(json));
  const ShownTable page = testing::ReadPage(ReadWholeFile(Page()));
  ASSERT_EQ(page.Rows.size(), doc["destinations"].size());
  for (std::size_t i = 0; i < page.Rows.size(); ++i) {
    EXPECT_EQ(page.Rows.at(i).at(0), doc["destinations"][i]["address"].get<std::string>());
    EXPECT_EQ(page.Rows.at(i).at(6), std::to_string(doc["destinations"][i]["files"].get<int>()));
  }
}

}  // namespace
}  // namespace tolvane
