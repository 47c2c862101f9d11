// The binkd/husky example system of the repository (examples/bso-demo), built by its own
// script as `scripts/demo.sh bso` builds it: the bulletin row by row, and the state of its
// destinations in the JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/browser/page_checks.h"
#include "support/browser/shown_table.h"
#include "support/bso_tolvane.h"
#include "support/child_process.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildResult;
using testing::ChildRun;
using testing::JsonDestination;

// The outbound is made once for the tests of the suite; the runs only read it.
class BsoDemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = std::make_unique<testing::TemporaryDirectory>();
    drive_ = temp_->Path() / "c";
    fs::create_directories(drive_ / "BBS");
    ChildRun script;
    script.Args = {"/bin/bash",
                   std::string(TOLVANE_SOURCE_DIR) + "/examples/bso-demo/make-outbound.sh",
                   drive_.string()};
    script.Env = {"PATH=/usr/bin:/bin", "TZ=UTC0"};
    script.Directory = drive_;
    made_ = testing::RunChild(script);
  }
  static void TearDownTestSuite() { temp_.reset(); }

  void SetUp() override { ASSERT_EQ(made_.ExitCode, 0) << made_.Err; }

  [[nodiscard]] static ChildResult Run(const std::vector<std::string>& options = {"--json", "-"}) {
    ChildRun run;
    run.Args = {TOLVANE_BINARY};
    run.Args.insert(run.Args.end(), options.begin(), options.end());
    run.Env = {"TOL=" + std::string(TOLVANE_SOURCE_DIR) + "/examples/bso-demo/TOLVANE.CFG",
               "TOLVANE_DRIVE_C=" + drive_.string(), "TZ=UTC0", "TERM=dumb"};
    run.Directory = drive_;
    return testing::RunChild(run);
  }

  static std::unique_ptr<testing::TemporaryDirectory> temp_;
  static fs::path drive_;
  static ChildResult made_;
};

std::unique_ptr<testing::TemporaryDirectory> BsoDemoTest::temp_;
fs::path BsoDemoTest::drive_;
ChildResult BsoDemoTest::made_;

TEST_F(BsoDemoTest, BuildsTheBulletinsOfTheExampleSystem) {
  const ChildResult result = Run();
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Err.find(" Scanning BinkleyTerm-style Outbound C:\\FIDO\\OUTBOUND\\\n"
                            " 23 BSO Queue Entrie(s) Found\n"
                            " Scanning BinkleyTerm-style Outbound C:\\FIDO\\FSXNET\\\n"
                            " 3 BSO Queue Entrie(s) Found\n"),
            std::string::npos)
      << result.Err;

  const std::vector<std::string> lines =
      testing::SplitReportLinesAtAnyTime(testing::ReadWholeFile(drive_ / "BBS" / "Tolvane.Asc"));
  // Direct shows as D in the crash cell; polls (2:250/2107, 21:1/3) give their flavour and
  // the flow file's time; sent lines, a missing file, the request, the busy, hold and try
  // files add nothing to the sizes.
  const std::vector<std::string> expected = {
      "",
      "           Tolvane -  BinkleyTerm-style Outbound Queue Display v1.00",
      "           ═════════════════════════════════════════════════════════",
      "              System Report At 2:250/1.0 On Ddd DD-Mmm-YYYY hh:mm",
      "┌─────────────────────────────────────────────────────────────────────────────┐",
      "│ System Address        Netmail    Xmail   A/F     Size   Latest Entry Date   │",
      "└─────────────────────────────────────────────────────────────────────────────┘",
      "  1:120/302.0           - N - -   - N - -   -     55296   18-Nov-2024 01:02",
      "  2:250/0.0             - N - -   - N - -   A     66943   19-Nov-2024 02:10",
      "  2:250/1.1             H - - -   H - - -   A   2474358   18-Nov-2024 06:10",
      "  2:250/1.7             H - - -   - - - -   -      1302   18-Nov-2024 07:00",
      "  2:250/12.0            - - C -   - - C -   -      6654   18-Nov-2024 05:58",
      "  2:250/31.0            - - D -   - - D -   A     99840   18-Nov-2024 08:03",
      "  2:250/77.0            - N - -   - - - -   -      4096   19-Nov-2024 08:12",
      "  2:250/100.0           H - - -   H - - -   A    359342   17-Nov-2024 19:12",
      "  2:250/404.0           - - - I   - - - -   -       640   18-Nov-2024 07:46",
      "  2:250/2107.0          - - - -   - - - I   -         0   19-Nov-2024 07:30",
      "  2:2432/55.0           H - - -   - N - -   -     31930   17-Nov-2024 04:20",
      " 21:1/3.0               - - - -   - N - -   -         0   12-Nov-2024 10:15",
      " 21:1/100.0             - - C -   - - C -   -     12106   18-Nov-2024 03:10",
      "┌─────────────────────────────────────────────────────────────────────────────┐",
      "│ Total Entries :  13        11        10   4   3112507                       │",
      "└─────────────────────────────────────────────────────────────────────────────┘",
      "",
      "Please Press [ENTER] To Continue\x01",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i], testing::ToCp437(expected[i])) << "line " << i + 1;
  }
}

TEST_F(BsoDemoTest, TheJsonShowsTheStateOfItsDestinations) {
  const ChildResult result = Run();
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const json queue = json::parse(result.Out);
  const fs::path fido = drive_ / "fido";
  const auto at = [&](const std::string& address) {
    const json* destination = JsonDestination(queue, address);
    return destination != nullptr ? *destination : json();
  };
  EXPECT_EQ(at("2:250/77")["busy"]["pid"], 12345);
  EXPECT_EQ(at("2:2432/55")["hold"],
            (json{{"until", "2030-01-01T00:00:00+00:00"}, {"passed", false}}));
  EXPECT_EQ(at("2:250/12")["tries"],
            (json{{"ok", 3}, {"failed", 2}, {"comment", "Connection refused"}}));
  EXPECT_EQ(at("2:250/404")["requests"], json::array({"FILES", "NODELIST"}));
  EXPECT_EQ(at("2:2432/55")["notQueued"],
            json::array({json{{"path", (fido / "files" / "missing.zip").string()},
                              {"flowFile", (fido / "outbound" / "09800037.flo").string()},
                              {"reason", "missing"}}}));
  EXPECT_EQ(at("2:250/100")["notQueued"].size(), 2U);  // "~" and "!"
  // The attach named by a DOS path through drive C: is found case-blind.
  const json hub = at("2:250/0");
  ASSERT_EQ(hub["queue"].size(), 4U);
  EXPECT_EQ(hub["queue"][3]["path"], (fido / "files" / "nodediff.a22").string());
  EXPECT_EQ(hub["queue"][3]["kind"], "file");
  EXPECT_EQ(hub["queue"][3]["action"], "send");
  EXPECT_EQ(hub["queue"][1]["action"], "truncate");
  EXPECT_EQ(at("2:250/31")["queue"][1]["action"], "delete");  // "-"
  EXPECT_EQ(at("21:1/3")["queue"][0]["kind"], "poll");
  EXPECT_EQ(queue["warnings"], json::array());
  EXPECT_EQ(queue["totals"]["files"], 23);
}

// The page of a binkd system: the bulletin's table under its title, and in words what the
// JSON says of the busy, held and tried destinations.
TEST_F(BsoDemoTest, ThePageShowsTheBulletinsTableAndTheStateOfItsDestinations) {
  const fs::path page = temp_->Path() / "queue.html";
  const ChildResult result = Run({"--html", page.string()});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const std::string html = testing::ReadWholeFile(page);
  testing::ExpectTheBulletinsTable(html, testing::ReadWholeFile(drive_ / "BBS" / "Tolvane.Asc"));
  const testing::ShownTable view = testing::ReadPage(html);
  std::map<std::string, std::string> states;
  for (const std::vector<std::string>& row : view.Rows) states[row.front()] = row.back();
  EXPECT_TRUE(states["2:250/77.0"].starts_with("busy since ")) << states["2:250/77.0"];
  EXPECT_EQ(states["2:2432/55.0"], "on hold until 01-Jan-2030 00:00");
  EXPECT_EQ(states["2:250/12.0"], "2 failed tries");
  EXPECT_EQ(states["2:250/0.0"], "");
  EXPECT_NE(html.find("In all 23 files of "), std::string::npos);
  testing::ExpectBrowserAndCheckerAgree(page);
}

}  // namespace
}  // namespace tolvane
