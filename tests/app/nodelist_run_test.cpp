// The built program with NODELIST, POINTLIST and STALE lines, on a real outbound and real
// lists: what the JSON says of each destination, which list of a folder is read, the
// threshold, lists that cannot be read or are damaged, and the default run, which must not
// so much as look at the lists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/bso_tolvane.h"
#include "support/child_process.h"
#include "support/nodelist_fixture.h"
#include "support/nodelist_system.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildResult;
using testing::JsonDestination;

constexpr std::time_t kDay = 86400;

// {name, location, sysop, status, list, boss} as the JSON writes a nodelist entry.
json Entry(const char* name, const char* location, const char* sysop, const json& status,
           const char* list = "nodelist", bool boss = false) {
  return {{"name", name},     {"location", location}, {"sysop", sysop},
          {"status", status}, {"list", list},         {"boss", boss}};
}

class NodelistRunTest : public ::testing::Test {
 protected:
  // The run with its JSON in a file: the console's lines on standard output, its
  // warnings on standard error. Fails the test unless the JSON is whole.
  json RunForJson() {
    const fs::path path = system_.Drive() / "queue.json";
    last_ = system_.Run({"--json", path.string()});
    EXPECT_EQ(last_.ExitCode, 0) << last_.Err;
    json doc = json::parse(testing::ReadWholeFile(path), nullptr, false);
    EXPECT_FALSE(doc.is_discarded());
    return doc;
  }

  testing::NodelistSystem system_;
  ChildResult last_;
  std::time_t now_ = std::time(nullptr);
};

TEST_F(NodelistRunTest, EachDestinationHasWhatTheListsSayOfIt) {
  const std::vector<std::pair<std::string, json>> cases = {
      {"1:340/101", Entry("Plain Node", "Surrey BC", "Pat Plain", nullptr)},
      {"1:340/100", Entry("Hub Hundred", "Burnaby BC", "Hub Person", "Hub")},
      {"1:340/103", Entry("Holiday BBS", "Delta BC", "Hol Day", "Hold")},
      {"1:340/104", Entry("Broken BBS", "Langley BC", "Dee Own", "Down")},
      {"1:17/0", Entry("Pacific Northwest", "Seattle WA", "Reg Seventeen", "Region")},
      // Code page 437 in the list, UTF-8 in the JSON.
      {"2:2448/1", Entry("M\u00fcnchner Kindl", "Z\u00fcrich", "J\u00f6rg M\u00fcller", nullptr)},
      {"3:633/384", Entry("Last Node", "Geelong", "Last Sysop", nullptr)},
      {"2:5020/1042.1", Entry("Point One", "Moscow", "Pointy One", nullptr, "pointlist")},
      {"2:5020/1042.2", Entry("Point Two", "Moscow", "Pointy Two", "Hold", "pointlist")},
      {"1:340/101.7", Entry("Seven", "Surrey BC", "Sev En", nullptr, "pointlist")},
      // A point the pointlist does not list: its boss node's entry, marked so.
      {"2:5020/1042.5", Entry("Point Boss", "Moscow", "Boss Sysop", nullptr, "nodelist", true)},
      // Mail for systems the lists do not know.
      {"2:5020/9999", nullptr},
      {"1:340/101.8", Entry("Plain Node", "Surrey BC", "Pat Plain", nullptr, "nodelist", true)},
      {"4:1/1", nullptr},
  };
  for (const auto& [address, entry] : cases) system_.Queue(address, 100, now_ - 3600);
  const json doc = RunForJson();
  // NODELIST.003 follows last year's NODELIST.360, which was modified later.
  EXPECT_EQ(doc["nodelist"], (system_.Lists() / "NODELIST.003").string());
  EXPECT_EQ(doc["pointlist"], (system_.Lists() / "POINTS.003").string());
  EXPECT_EQ(last_.Err, "");
  for (const auto& [address, entry] : cases) {
    const json* destination = JsonDestination(doc, address);
    ASSERT_NE(destination, nullptr) << address;
    EXPECT_EQ((*destination)["nodelistEntry"], entry) << address;
  }
  EXPECT_EQ(doc["warnings"], json::array());
}

TEST_F(NodelistRunTest, TheConsoleNamesTheListsRead) {
  system_.Queue("1:340/101", 100, now_);
  const ChildResult result = system_.Run({"--json", "queue.json"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find(" 1 BSO Queue Entrie(s) Found\n Names From " +
                            (system_.Lists() / "NODELIST.003").string() + "\n Names From " +
                            (system_.Lists() / "POINTS.003").string() + "\n Creating "),
            std::string::npos)
      << result.Out;
  EXPECT_EQ(result.Err, "");
}

TEST_F(NodelistRunTest, StaleIsWaitingLongerThanTheThreshold) {
  system_.Queue("1:340/104", 10, now_ - 20 * kDay);
  system_.Queue("2:5020/9999", 20, now_ - 5 * kDay);
  system_.Queue("1:340/101", 30, now_ - 3600);
  struct Case {
    std::string line;
    int days;
    std::vector<bool> stale;  // of the three, in the order above
  };
  for (const Case& c :
       {Case{"", 14, {true, false, false}}, Case{"STALE 1\r\n", 1, {true, true, false}},
        Case{"STALE 30\r\n", 30, {false, false, false}}}) {
    system_.Configure(testing::NodelistSystem::StandardLines() + c.line);
    const json doc = RunForJson();
    EXPECT_EQ(doc["staleDays"], c.days) << c.line;
    const char* addresses[] = {"1:340/104", "2:5020/9999", "1:340/101"};
    for (std::size_t i = 0; i < 3; ++i) {
      const json* destination = JsonDestination(doc, addresses[i]);
      ASSERT_NE(destination, nullptr);
      EXPECT_EQ((*destination)["stale"], c.stale[i]) << c.line << addresses[i];
    }
  }
  // Days that are no number from 1 to 36500 end the run before anything is read.
  for (const char* days : {"0", "36501", "7 days", "2w"}) {
    system_.Configure(testing::NodelistSystem::StandardLines() + "STALE " + days + "\r\n");
    const ChildResult result = system_.Run({"--json", "-"});
    EXPECT_EQ(result.ExitCode, 1) << days;
    EXPECT_TRUE(
        result.Err.ends_with("\n Error In Config File At Line No: 9 - Item : STALE <days>\n"))
        << result.Err;
    EXPECT_EQ(result.Out, "") << days;
  }
}

// Each list that cannot be used is one warning, on standard error and in the JSON, and
// the run writes everything as it would without it.
TEST_F(NodelistRunTest, AListThatCannotBeReadIsOneWarning) {
  const fs::path lists = system_.Lists();
  fs::create_directories(system_.Drive() / "FIDO" / "EMPTY");
  testing::WriteWholeFile(system_.Drive() / "FIDO" / "EMPTY" / "NODELIST.ZIP", "PK");
  ASSERT_EQ(::mkfifo((lists / "FIFO.003").c_str(), 0600), 0);
  struct Case {
    std::string line;
    std::string path;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"NODELIST C:\\FIDO\\NL\\NODELIST.001", (lists / "NODELIST.001").string(), "File Not Found"},
      // No host path to name: the line's own.
      {"NODELIST C:\\FIDO\\NOWHERE\\NODELIST", "C:\\FIDO\\NOWHERE\\NODELIST", "Path Not Found"},
      {"NODELIST C:\\FIDO\\EMPTY\\NODELIST",
       (system_.Drive() / "FIDO" / "EMPTY" / "NODELIST").string(), "No NODELIST.nnn Found"},
      // Opened for reading, a fifo would wait for a writer for ever.
      {"NODELIST C:\\FIDO\\NL\\FIFO.003", (lists / "FIFO.003").string(), "Not A Regular File"},
      {"NODELIST C:\\FIDO\\NL\\FIFO", (lists / "FIFO").string(), "No FIFO.nnn Found"},
  };
  system_.Queue("1:340/101", 100, now_);
  for (const Case& c : cases) {
    system_.Configure("BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n" + c.line + "\r\n");
    const json doc = RunForJson();
    EXPECT_EQ(last_.Err, " Cannot Read " + c.path + " : " + c.problem + "\n") << c.line;
    EXPECT_EQ(doc["warnings"], json::array({{{"path", c.path}, {"problem", c.problem}}})) << c.line;
    EXPECT_EQ(doc["nodelist"], nullptr) << c.line;
    EXPECT_EQ(doc["destinations"][0]["nodelistEntry"], nullptr) << c.line;
    EXPECT_TRUE(fs::exists(system_.Bulletins() / "Tolvane.Asc")) << c.line;
  }
}

// A damaged list is used for what it says: a wrong CRC is a warning, and the lines that
// are no list lines are passed over and counted, a warning the console leaves out.
TEST_F(NodelistRunTest, ADamagedListIsStillUsed) {
  const fs::path list = system_.Lists() / "NODELIST.003";
  std::vector<std::string> body = testing::kNodelistBody;
  body.insert(body.begin() + 8, "this is no nodelist line");
  body.insert(body.begin() + 3, "Bogus,1,x,y,z,-,300,");
  testing::WriteWholeFile(list, testing::ListText(testing::kNodelistHeader, body));
  system_.Queue("1:340/101", 100, now_);
  system_.Queue("1:340/104", 100, now_);
  const json doc = RunForJson();
  ASSERT_FALSE(doc["warnings"].is_null());
  ASSERT_EQ(doc["warnings"].size(), 2U) << doc["warnings"];
  EXPECT_EQ(doc["warnings"][0]["path"], list.string());
  EXPECT_TRUE(doc["warnings"][0]["problem"].get<std::string>().starts_with("Wrong CRC "))
      << doc["warnings"][0];
  EXPECT_TRUE(
      doc["warnings"][0]["problem"].get<std::string>().ends_with(", The First Line Says 2272"));
  EXPECT_EQ(doc["warnings"][1], json({{"path", list.string()},
                                      {"problem", "2 Lines Passed Over: Not Nodelist Lines"}}));
  EXPECT_EQ(last_.Err, " Cannot Read " + list.string() + " : " +
                           doc["warnings"][0]["problem"].get<std::string>() + "\n");
  EXPECT_EQ(JsonDestination(doc, "1:340/101")->at("nodelistEntry").at("name"), "Plain Node");
  EXPECT_EQ(JsonDestination(doc, "1:340/104")->at("nodelistEntry").at("status"), "Down");
}

// With D'Bridge's outbound alone, whose JSON has no mailer members, the lists' warnings are
// still there.
TEST_F(NodelistRunTest, ADbridgeSystemsJsonHasTheListsWarnings) {
  fs::create_directories(system_.Drive() / "DB" / "OUT");
  fs::create_directories(system_.Drive() / "DB" / "PKT");
  testing::WriteWholeFile(system_.Drive() / "DB" / "OUT" / "H-00206Y.064", "x");
  const std::string dbridge = "TOLX C:\\DB\\OUT\r\nTOLP C:\\DB\\PKT\r\nOUTDIR C:\\BBS\r\n";
  system_.Configure(dbridge + "NODELIST C:\\FIDO\\NL\\NODELIST.001\r\n");
  json doc = RunForJson();
  EXPECT_EQ(last_.Err,
            " Cannot Read " + (system_.Lists() / "NODELIST.001").string() + " : File Not Found\n");
  EXPECT_EQ(doc["warnings"], json::array({{{"path", (system_.Lists() / "NODELIST.001").string()},
                                           {"problem", "File Not Found"}}}));
  EXPECT_EQ(doc["destinations"][0]["nodelistEntry"], nullptr);
  // Without the lists' warnings, D'Bridge's JSON is as it was.
  system_.Configure(dbridge + "NODELIST C:\\FIDO\\NL\\NODELIST\r\n");
  doc = RunForJson();
  EXPECT_FALSE(doc.contains("warnings")) << doc;
  ASSERT_EQ(doc["destinations"].size(), 1U);
  EXPECT_EQ(doc["nodelist"], (system_.Lists() / "NODELIST.003").string());
}

// The paths a traced run names in the calls that open or look at files.
std::vector<std::string> NamedPaths(const testing::ChildRun& run, ChildResult* result) {
  std::vector<std::string> paths;
  *result = testing::RunChildTraced(run, [&paths](const testing::SystemCall& call) {
    switch (call.Number) {
      case SYS_open:
      case SYS_stat:
      case SYS_lstat:
      case SYS_access:
        paths.push_back(testing::TraceeText(call.Pid, call.Args[0]));
        break;
      case SYS_openat:
      case SYS_newfstatat:
      case SYS_statx:
      case SYS_faccessat:
        paths.push_back(testing::TraceeText(call.Pid, call.Args[1]));
        break;
      default:
        break;
    }
    return 0;
  });
  return paths;
}

bool NamesTheLists(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
    return path.find("/NL") != std::string::npos || path.starts_with("NODELIST") ||
           path.starts_with("POINTS");
  });
}

// The bulletins alone show no names: a run without an output beside them neither looks
// for the lists nor writes anything other than it would without them.
TEST_F(NodelistRunTest, TheDefaultRunLeavesTheListsAlone) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  system_.Queue("1:340/101", 100, now_ - 20 * kDay);
  system_.Queue("2:5020/1042.1", 200, now_ - 3600);
  ChildResult with_lists;
  ASSERT_TRUE(NamesTheLists(NamedPaths(system_.Command({"--json", "q.json"}), &with_lists)));
  ASSERT_EQ(with_lists.ExitCode, 0) << with_lists.Err;

  // Twice if a minute passes between the runs: the bulletins show the minute.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::time_t start = std::time(nullptr);
    ChildResult named;
    system_.Configure(testing::NodelistSystem::StandardLines() + "STALE 1\r\n");
    const std::vector<std::string> paths = NamedPaths(system_.Command(), &named);
    const std::string plain = testing::ReadWholeFile(system_.Bulletins() / "Tolvane.Asc");
    const std::string ansi = testing::ReadWholeFile(system_.Bulletins() / "Tolvane.Ans");
    system_.Configure("BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n");
    const ChildResult plain_run = system_.Run();
    if (start / 60 != std::time(nullptr) / 60 && attempt == 0) continue;
    EXPECT_FALSE(NamesTheLists(paths));
    EXPECT_EQ(named.ExitCode, 0);
    EXPECT_EQ(named.Out, plain_run.Out);
    EXPECT_EQ(named.Err, "");
    EXPECT_EQ(plain, testing::ReadWholeFile(system_.Bulletins() / "Tolvane.Asc"));
    EXPECT_EQ(ansi, testing::ReadWholeFile(system_.Bulletins() / "Tolvane.Ans"));
    break;
  }
}

}  // namespace
}  // namespace tolvane
