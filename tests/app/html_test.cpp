// The queue as a web page from the built program, on a real outbound: its table against
// the plain bulletin for the example system, an empty queue and names from the disk, read
// by headless Chromium and the HTML checker; and the rules it shares with the JSON.
#include <gtest/gtest.h>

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
using testing::ShownTable;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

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

TEST_F(HtmlTest, OnStandardOutputThePageIsAloneAndTheMessagesGoToStandardError) {
  bbs_.Queue("OUT", "N-00206Y.064", 100);
  const ChildResult result = Run({"--html", "-"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(result.Out.starts_with("<!DOCTYPE html>\n")) << result.Out;
  EXPECT_TRUE(result.Out.ends_with("</html>\n"));
  EXPECT_EQ(testing::ReadPage(result.Out).Rows.size(), 1U);
  EXPECT_NE(result.Err.find(" 1 Packet/Xmail Queue Entrie(s) Found\n"), std::string::npos);
  ExpectTheBulletinsTable(result.Out, bbs_.Plain());
}

// Together with the JSON: staged with the bulletins, put in place after them; when any of
// them cannot be written, or the run fails before, everything stays as it was.
TEST_F(HtmlTest, APageThatCannotBeWrittenLeavesEverythingAsItWas) {
  const fs::path json = www_ / "queue.json";
  WriteWholeFile(bbs_.Bulletins() / "Tolvane.Asc", "previous plain");
  WriteWholeFile(bbs_.Bulletins() / "Tolvane.Ans", "previous ANSI");
  WriteWholeFile(json, "previous JSON");
  WriteWholeFile(Page(), "previous page");
  for (const fs::path& path : {www_ / "missing" / "queue.html", www_}) {
    const ChildResult result = Run({"--json", json.string(), "--html", path.string()});
    EXPECT_NE(result.ExitCode, 0) << path;
    EXPECT_NE(result.Err.find(" IO Error "), std::string::npos) << path << result.Err;
    EXPECT_EQ(bbs_.Plain(), "previous plain");
    EXPECT_EQ(bbs_.Ansi(), "previous ANSI");
    EXPECT_EQ(ReadWholeFile(json), "previous JSON");
    EXPECT_EQ(ReadWholeFile(Page()), "previous page");
    EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(www_), fs::directory_iterator()), 2);
  }
}

TEST_F(HtmlTest, ARunThatFailsLeavesThePreviousPage) {
  WriteWholeFile(Page(), "previous page");
  fs::remove(bbs_.Outbound("PKT"));
  const ChildResult result = Run({"--html", Page().string()});
  EXPECT_EQ(result.ExitCode, 3) << result.Err;
  EXPECT_EQ(ReadWholeFile(Page()), "previous page");
  EXPECT_EQ(std::distance(fs::directory_iterator(www_), fs::directory_iterator()), 1);
}

// The page named as a bulletin, the JSON or the configuration file: refused with both
// names, before anything is written; given twice: refused as the JSON is.
TEST_F(HtmlTest, APageThatIsAnotherFileOfTheRunIsRefused) {
  const fs::path json = www_ / "queue.json";
  const fs::path asc = bbs_.Bulletins() / "Tolvane.Asc";
  struct Case {
    std::vector<std::string> options;
    std::string refused;
  };
  for (const Case& c : {
           Case{{"--html", asc.string()},
                " Output Refused : --html " + asc.string() + " Is C:\\BBS\\Tolvane.Asc\n"},
           Case{{"--json", json.string(), "--html", json.string()},
                " Output Refused : --json " + json.string() + " Is --html " + json.string() + "\n"},
           Case{{"--html", bbs_.Config().string()},
                " Output Refused : --html " + bbs_.Config().string() +
                    " Is The Configuration File " + bbs_.Config().string() + "\n"},
           Case{{"--html", Page().string(), "--html", Page().string()},
                "tolvane: option '--html' is given twice\n"},
       }) {
    const std::string config = ReadWholeFile(bbs_.Config());
    const ChildResult result = Run(c.options);
    EXPECT_EQ(result.ExitCode, 64) << c.refused;
    EXPECT_NE(result.Err.find(c.refused), std::string::npos) << result.Err;
    EXPECT_TRUE(bbs_.BulletinNames().empty()) << c.refused;
    EXPECT_EQ(std::distance(fs::directory_iterator(www_), fs::directory_iterator()), 0);
    EXPECT_EQ(ReadWholeFile(bbs_.Config()), config);
  }
}

// A target that is no regular file (a descriptor's link, here a pipe) is written into.
TEST_F(HtmlTest, APipeIsWrittenInto) {
  bbs_.Queue("PKT", "C-POINT.001", 10);
  ChildRun run = bbs_.Command();
  run.Args.insert(
      run.Args.begin(),
      {"/bin/bash", "-c", "\"$@\" --html /dev/stdout | cat; exit ${PIPESTATUS[0]}", "bash"});
  const ChildResult result = testing::RunChild(run);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const std::size_t start = result.Out.find("<!DOCTYPE html>\n");
  ASSERT_NE(start, std::string::npos) << result.Out;
  const std::string html = result.Out.substr(start);
  EXPECT_TRUE(html.ends_with("</html>\n"));
  ExpectTheBulletinsTable(html, bbs_.Plain());
}

}  // namespace
}  // namespace tolvane
