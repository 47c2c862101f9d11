// The built program on real directories, run the way cron runs it (line mode).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/fake_platform.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Base36Text;
using testing::ChildResult;
using testing::ChildRun;
using testing::ReadWholeFile;
using testing::SplitReportLines;
using testing::SplitReportLinesAtAnyTime;
using testing::ToCp437;
using testing::WriteWholeFile;

// Seconds since 1970 of a UTC time; the runs use fixed zones, never the machine's.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second = 0) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return ::timegm(&t);
}

// The console lines from the configuration file's line on; anything a run may show
// before it (its windows' opening lines) is not this test's business.
std::string FromConfigurationLine(const std::string& out) {
  const std::size_t at = out.find(" Reading Configuration File : ");
  return at == std::string::npos ? out : out.substr(at);
}

class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() : drive_(temp_.Path() / "c") {
    fs::create_directories(drive_ / "DB" / "OUT");
    fs::create_directories(drive_ / "DB" / "PKT");
    fs::create_directories(drive_ / "BBS");
    config_ = temp_.Path() / "TOLVANE.CFG";
    WriteWholeFile(config_, testing::CompleteConfig());
  }

  ChildResult Run(const std::string& tz = "UTC0", rlim_t file_size_limit = RLIM_INFINITY) {
    ChildRun run;
    run.Args = {TOLVANE_BINARY};
    run.Env = {"TOL=" + config_.string(), "TOLVANE_DRIVE_C=" + drive_.string(), "TZ=" + tz,
               "TERM=dumb"};
    run.Directory = drive_;
    run.FileSizeLimit = file_size_limit;
    return testing::RunChild(run);
  }

  // A queued file of `size` bytes with its modification time.
  void Queue(const std::string& dir, const std::string& name, std::size_t size, std::time_t when) {
    const fs::path path = drive_ / "DB" / dir / name;
    WriteWholeFile(path, std::string(size, 'x'));
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  void QueueNodes(const std::string& dir, int first, int count) {
    for (int i = first; i < first + count; ++i) Queue(dir, "N-00206Y." + Base36Text(i), 1, 0);
  }

  std::string Plain() { return ReadWholeFile(drive_ / "BBS" / "Tolvane.Asc"); }
  std::string Ansi() { return ReadWholeFile(drive_ / "BBS" / "Tolvane.Ans"); }
  std::vector<std::string> BbsFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive_ / "BBS")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TemporaryDirectory temp_;
  fs::path drive_;
  fs::path config_;
};

TEST_F(EndToEndTest, AnEmptyQueueStillWritesBothBulletins) {
  const ChildResult result = Run();
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(FromConfigurationLine(result.Out), " Reading Configuration File : " + config_.string() +
                                                   "\n"
                                                   " Scanning Xmail Outbound Directory\n"
                                                   " No Outbounds In Directory C:\\DB\\OUT\\\n"
                                                   " Scanning Netmail Packets Outbound Directory\n"
                                                   " No Outbounds In Directory C:\\DB\\PKT\\\n"
                                                   " 0 Packet/Xmail Queue Entrie(s) Found\n"
                                                   " Creating C:\\BBS\\Tolvane.A?? Files\n");
  EXPECT_EQ(result.Err, "");
  const std::vector<std::string> lines = SplitReportLines(Plain());
  ASSERT_EQ(lines.size(), 15U);
  EXPECT_EQ(lines[8], "                        No Outbound Queue Entries Found");
  EXPECT_EQ(lines[11], ToCp437("│ Total Entries :   0         0         0   0         0") +
                           std::string(23, ' ') + ToCp437("│"));
  EXPECT_EQ(lines[14], "Please Press [ENTER] To Continue\x01");
  EXPECT_TRUE(Ansi().ends_with("To Continue\x01\x1b[0m"));
  EXPECT_EQ(BbsFiles(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

TEST_F(EndToEndTest, TwoFilesForOneAddressCountTwiceAndShowOneRow) {
  Queue("OUT", "H-00206Y.064", 50, Utc(1991, 1, 5, 8, 0));
  Queue("PKT", "n-00206y.064", 100, Utc(1991, 1, 4, 22, 10, 30));  // seen upper-cased
  Queue("PKT", "X-00206Y.064", 7, Utc(1991, 1, 6, 0, 0));          // no accepted prefix
  const ChildResult result = Run("EET-2");                         // local time is UTC + 2
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(FromConfigurationLine(result.Out), " Reading Configuration File : " + config_.string() +
                                                   "\n"
                                                   " Scanning Xmail Outbound Directory\n"
                                                   " Scanning Netmail Packets Outbound Directory\n"
                                                   " 2 Packet/Xmail Queue Entrie(s) Found\n"
                                                   " Sorting Queue Entries\n"
                                                   " Compressing Queue Array\n"
                                                   " Creating C:\\BBS\\Tolvane.A?? Files\n");
  const std::vector<std::string> lines = SplitReportLines(Plain());
  ASSERT_EQ(lines.size(), 13U);
  EXPECT_EQ(lines[7],
            "  2:250/220.0           - N - -   H - - -   -       150   05-Jan-1991 10:00");
  EXPECT_EQ(lines[9], ToCp437("│ Total Entries :   1         1         1   0       150") +
                          std::string(23, ' ') + ToCp437("│"));
}

TEST_F(EndToEndTest, FiveHundredElevenEntriesFit) {
  QueueNodes("OUT", 1, 400);
  QueueNodes("PKT", 401, 111);
  const ChildResult result = Run();
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_NE(result.Out.find("\n 511 Packet/Xmail Queue Entrie(s) Found\n"), std::string::npos);
  const std::vector<std::string> lines = SplitReportLines(Plain());
  ASSERT_EQ(lines.size(), 12U + 511U);
  EXPECT_EQ(lines[7].substr(0, 24), "  2:250/1.0             ");
  EXPECT_EQ(lines[517].substr(0, 24), "  2:250/511.0           ");
  EXPECT_TRUE(
      lines[519].starts_with(ToCp437("│ Total Entries : 511       111       400   0       511")));
}

TEST_F(EndToEndTest, FiveHundredTwelveEntriesEndTheRunWithoutBulletins) {
  QueueNodes("OUT", 1, 400);
  QueueNodes("PKT", 401, 112);
  const ChildResult result = Run();
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Err, " PROBLEM... Array Size To Small, Inform Author !\n");
  EXPECT_EQ(result.Out.find("Entrie(s) Found"), std::string::npos);
  EXPECT_TRUE(BbsFiles().empty());
}

TEST_F(EndToEndTest, AMissingOutboundDirectoryEndsWithExitCode3) {
  fs::remove(drive_ / "DB" / "OUT");
  const ChildResult result = Run();
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Err, " Path Not Found C:\\DB\\OUT\\\n");
  EXPECT_TRUE(result.Out.ends_with(" Scanning Xmail Outbound Directory\n"));
  EXPECT_TRUE(BbsFiles().empty());
}

TEST_F(EndToEndTest, AMissingOutputDirectoryIsAnIoFailure) {
  fs::remove(drive_ / "BBS");
  const ChildResult result = Run();
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Err, " IO Error 3 Detected - ABORTING !!!!!\n **** Path Not Found ****\n");
  EXPECT_TRUE(result.Out.ends_with(" Creating C:\\BBS\\Tolvane.A?? Files\n"));
}

TEST_F(EndToEndTest, AFailedWriteKeepsThePreviousBulletinsWhole) {
  const std::string previous_plain(3000, 'p');
  const std::string previous_ansi(3000, 'a');
  WriteWholeFile(drive_ / "BBS" / "Tolvane.Asc", previous_plain);
  WriteWholeFile(drive_ / "BBS" / "Tolvane.Ans", previous_ansi);
  Queue("OUT", "H-00206Y.064", 50, Utc(1991, 1, 5, 8, 0));
  const ChildResult result = Run("UTC0", 512);  // each bulletin needs more than 512 bytes
  EXPECT_EQ(result.ExitCode, 101);
  EXPECT_EQ(result.Err, " IO Error 101 Detected - ABORTING !!!!!\n ****  ****\n");
  EXPECT_EQ(BbsFiles(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Plain(), previous_plain);
  EXPECT_EQ(Ansi(), previous_ansi);
}

TEST_F(EndToEndTest, AnExistingBulletinInAnotherCaseIsReplaced) {
  WriteWholeFile(drive_ / "BBS" / "TOLVANE.ASC", "old");
  WriteWholeFile(drive_ / "BBS" / "tolvane.ans", "old");
  EXPECT_EQ(Run().ExitCode, 0);
  EXPECT_EQ(BbsFiles(), (std::vector<std::string>{"TOLVANE.ASC", "tolvane.ans"}));
  EXPECT_TRUE(ReadWholeFile(drive_ / "BBS" / "TOLVANE.ASC").ends_with("To Continue\x01"));
  EXPECT_TRUE(ReadWholeFile(drive_ / "BBS" / "tolvane.ans").ends_with("To Continue\x01\x1b[0m"));
}

// The example system of the repository, built by its own script, as the README's
// run command shows it.
class DemoTest : public EndToEndTest {};

std::string WithoutEscapes(const std::string& ansi) {
  std::string plain;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] != '\x1b') {
      plain.push_back(ansi[i]);
      continue;
    }
    while (i < ansi.size() && !std::isalpha(static_cast<unsigned char>(ansi[i]))) ++i;
  }
  return plain;
}

TEST_F(DemoTest, BuildsTheBulletinsOfTheExampleSystem) {
  ChildRun script;
  script.Args = {"/bin/bash", std::string(TOLVANE_SOURCE_DIR) + "/examples/demo/make-outbound.sh",
                 (drive_ / "DB").string()};
  script.Env = {"PATH=/usr/bin:/bin", "TZ=UTC0"};
  script.Directory = drive_;
  const ChildResult made = testing::RunChild(script);
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  config_ = fs::path(TOLVANE_SOURCE_DIR) / "examples" / "demo" / "TOLVANE.CFG";
  const ChildResult result = Run();
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find(" 28 Packet/Xmail Queue Entrie(s) Found\n"), std::string::npos);

  const std::vector<std::string> lines = SplitReportLinesAtAnyTime(Plain());
  ASSERT_EQ(lines.size(), 26U);
  ASSERT_EQ(lines[3].size(), 14U + 17U + 9U + 4U + 21U);
  const std::vector<std::string> expected = {
      "",
      "                Tolvane -  D'Bridge Outbound Queue Display v1.00",
      "                ════════════════════════════════════════════════",
      "              System Report At 2:250/1.0 On Ddd DD-Mmm-YYYY hh:mm",
      "┌─────────────────────────────────────────────────────────────────────────────┐",
      "│ System Address        Netmail    Xmail   A/F     Size   Latest Entry Date   │",
      "└─────────────────────────────────────────────────────────────────────────────┘",
      "  1:120/302.0           - N - -   - N - -   -     55296   18-Nov-2024 01:02",
      "  2:25/0.0              - - C -   - N C -   -    132426   18-Nov-2024 03:10",
      "  2:250/0.0             - N - -   - N - -   A   1227135   18-Nov-2024 06:02",
      "  2:250/1.1             H - - -   H - - -   A   2474358   18-Nov-2024 06:10",
      "  2:250/1.2             H - - -   H - - -   -      4608   13-Nov-2024 18:30",
      "  2:250/1.7             H - - -   - - - -   A     99606   18-Nov-2024 07:01",
      "  2:250/12.0            - - C -   - - C -   -      6654   18-Nov-2024 05:58",
      "  2:250/31.0            - - - I   - - - -   -      1536   18-Nov-2024 08:03",
      "  2:250/100.0           H - - -   H - - -   A    359342   17-Nov-2024 19:12",
      "  2:250/404.0           - N - -   - - - I   -      7808   18-Nov-2024 07:46",
      "  2:250/2107.0          - - - -   - N - -   -      2048   15-Nov-2024 12:00",
      "  2:2432/55.0           H - - -   - N - -   -     31930   17-Nov-2024 04:20",
      "  3:640/999.0           - - - -   H - - -   -     10240   12-Nov-2024 10:15",
      "  4:900/101.0           - N - -   - - - -   -       768   18-Nov-2024 06:30",
      "┌─────────────────────────────────────────────────────────────────────────────┐",
      "│ Total Entries :  14        12        12   4   4413755                       │",
      "└─────────────────────────────────────────────────────────────────────────────┘",
      "",
      "Please Press [ENTER] To Continue\x01",
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i], ToCp437(expected[i])) << "line " << i + 1;
  }
  // The ANSI bulletin holds the same text but for its first and last lines.
  const std::vector<std::string> ansi_lines = SplitReportLinesAtAnyTime(WithoutEscapes(Ansi()));
  ASSERT_EQ(ansi_lines.size(), lines.size());
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(ansi_lines[i], lines[i]);
  EXPECT_TRUE(Ansi().starts_with("\x1b[2J\r\n"));
  EXPECT_EQ(ansi_lines.back(), ToCp437("Please Press <─┘ To Continue\x01"));
}

}  // namespace
}  // namespace tolvane
