// The built program with BinkleyTerm-style outbound bases, run the way cron runs it:
// the bulletins, the console lines, the configuration's BSO lines, the JSON, and what an
// outbound may hold that must not stop or hang a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/browser/page_checks.h"
#include "support/browser/shown_table.h"
#include "support/child_process.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildResult;
using testing::ChildRun;
using testing::ReadWholeFile;
using testing::SplitReportLines;
using testing::ToCp437;
using testing::WriteWholeFile;

constexpr std::time_t kWhen = 1796083200;  // 2026-12-01 00:00 UTC

constexpr const char* kOwnAddress = "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\n";
constexpr const char* kDbridge = "TOLX C:\\DB\\OUT\r\nTOLP C:\\DB\\PKT\r\n";

// The console lines from the configuration file's line on.
std::string FromConfigurationLine(const std::string& out) {
  const std::size_t at = out.find(" Reading Configuration File : ");
  return at == std::string::npos ? out : out.substr(at);
}

// The rows of a plain bulletin.
std::vector<std::string> Rows(const std::string& plain) {
  const std::vector<std::string> lines = SplitReportLines(plain);
  std::vector<std::string> rows;
  for (std::size_t i = 7; i + 5 < lines.size(); ++i) rows.push_back(lines[i]);
  return rows;
}

class BsoProgramTest : public ::testing::Test {
 protected:
  BsoProgramTest() : drive_(temp_.Path() / "c"), config_(temp_.Path() / "TOLVANE.CFG") {
    for (const char* dir : {"DB/OUT", "DB/PKT", "BBS", "FTN/OUTB", "FILES"}) {
      fs::create_directories(drive_ / dir);
    }
    Configure(std::string("BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n"));
  }

  void Configure(const std::string& lines) const {
    WriteWholeFile(config_, std::string(kOwnAddress) + lines);
  }
  [[nodiscard]] fs::path Outb() const { return drive_ / "FTN" / "OUTB"; }
  fs::path Put(const fs::path& path, const std::string& contents, std::time_t when = kWhen) const {
    fs::create_directories(path.parent_path());
    WriteWholeFile(path, contents);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }

  [[nodiscard]] ChildRun Command(const std::vector<std::string>& options = {}) const {
    return testing::ProgramRun(config_, drive_, options);
  }
  [[nodiscard]] ChildResult Run(const std::vector<std::string>& options = {}) const {
    return testing::RunChild(Command(options));
  }
  [[nodiscard]] std::string Plain() const { return ReadWholeFile(drive_ / "BBS" / "Tolvane.Asc"); }
  [[nodiscard]] std::string Ansi() const { return ReadWholeFile(drive_ / "BBS" / "Tolvane.Ans"); }
  [[nodiscard]] bool Bulletins() const { return fs::exists(drive_ / "BBS" / "Tolvane.Asc"); }

  testing::TemporaryDirectory temp_;
  fs::path drive_;
  fs::path config_;
};

TEST_F(BsoProgramTest, WithOnlyABsoBaseTheBulletinsNameTheBinkleyTermStyleOutbound) {
  Put(Outb() / "00fa0064.cut", std::string(100, 'p'));
  Put(drive_ / "FILES" / "0000fffe.mo0", std::string(1000, 'b'), kWhen + 60);
  Put(drive_ / "FILES" / "report.txt", std::string(20, 'r'), kWhen + 120);
  Put(Outb() / "00fa0064.flo", "^C:\\FILES\\0000FFFE.MO0\r\n~C:\\FILES\\SENT.ZIP\r\n" +
                                   (drive_ / "FILES" / "report.txt").string() + "\r\n");
  Put(Outb() / "00fa0065.dlo", "", kWhen + 3600);  // a direct poll
  Put(drive_ / "FTN" / "OUTB.003" / "00010002.hut", "hold");
  Put(Outb() / "00fa0001.pnt" / "00000002.iut", "immediate");
  const ChildResult result = Run();
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(FromConfigurationLine(result.Out), " Reading Configuration File : " + config_.string() +
                                                   "\n"
                                                   " Scanning BinkleyTerm-style Outbound "
                                                   "C:\\FTN\\OUTB\\\n"
                                                   " 6 BSO Queue Entrie(s) Found\n"
                                                   " Creating C:\\BBS\\Tolvane.A?? Files\n");
  EXPECT_EQ(result.Err, "");
  const std::vector<std::string> lines = SplitReportLines(Plain());
  ASSERT_EQ(lines.size(), 16U);
  const std::string title = "Tolvane -  BinkleyTerm-style Outbound Queue Display v1.00";
  EXPECT_EQ(lines[1], std::string(11, ' ') + title);
  EXPECT_EQ(lines[2], std::string(11, ' ') + std::string(title.size(), '\xCD'));
  EXPECT_EQ(Rows(Plain()), (std::vector<std::string>{
                               "  2:250/1.2             - - - I   - - - -   -         9   "
                               "01-Dec-2026 00:00",
                               "  2:250/100.0           - - C -   - N - -   A      1120   "
                               "01-Dec-2026 00:02",
                               "  2:250/101.0           - - - -   - - D -   -         0   "
                               "01-Dec-2026 01:00",
                               "  3:1/2.0               H - - -   - - - -   -         4   "
                               "01-Dec-2026 00:00",
                           }));
  EXPECT_EQ(lines[12], ToCp437("│ Total Entries :   4         3         2   1      1133") +
                           std::string(23, ' ') + ToCp437("│"));
  EXPECT_NE(Ansi().find("\x1b[1m\x1b[32m" + title + "\r\n"), std::string::npos);
}

// The same four values in both outbounds are one row. Rows then stand in the order of the
// values read unsigned: a D'Bridge name that decodes to a negative zone comes last.
TEST_F(BsoProgramTest, BothOutbouldsMergeByAddressInUnsignedOrder) {
  Configure(std::string(kDbridge) + "BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n");
  Put(drive_ / "DB" / "OUT" / "H-00206Y.064", std::string(50, 'x'));  // 2:250/220
  Put(drive_ / "DB" / "PKT" / "N-Q0006Y.001", std::string(7, 'x'));   // zone -31840
  Put(Outb() / "00fa00dc.cut", std::string(100, 'p'), kWhen + 60);    // 2:250/220
  Put(Outb() / "fffffffe.out", std::string(3, 'p'));                  // 2:65535/65534
  const ChildResult result = Run();
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(FromConfigurationLine(result.Out), " Reading Configuration File : " + config_.string() +
                                                   "\n"
                                                   " Scanning Xmail Outbound Directory\n"
                                                   " Scanning Netmail Packets Outbound Directory\n"
                                                   " 2 Packet/Xmail Queue Entrie(s) Found\n"
                                                   " Sorting Queue Entries\n"
                                                   " Compressing Queue Array\n"
                                                   " Scanning BinkleyTerm-style Outbound "
                                                   "C:\\FTN\\OUTB\\\n"
                                                   " 2 BSO Queue Entrie(s) Found\n"
                                                   " Creating C:\\BBS\\Tolvane.A?? Files\n");
  const std::vector<std::string> lines = SplitReportLines(Plain());
  EXPECT_EQ(lines[1], std::string(16, ' ') + "Tolvane -  D'Bridge Outbound Queue Display v1.00");
  EXPECT_EQ(Rows(Plain()), (std::vector<std::string>{
                               "  2:250/220.0           - - C -   H - - -   -       150   "
                               "01-Dec-2026 00:01",
                               "  2:65535/65534.0       - N - -   - - - -   -         3   "
                               "01-Dec-2026 00:00",
                               "-31840:250/1.0          - N - -   - - - -   -         7   "
                               "01-Dec-2026 00:00",
                           }));
}

TEST_F(BsoProgramTest, BsoLinesOfTheConfiguration) {
  struct Case {
    std::string lines;
    int exit_code;
    std::string err;  // the error line, or the scanning line's directory
  };
  const std::string bad = " Error In Config File At Line No: ";
  const std::string item = " - Item : BSO [zone] <d:>\\<path>\n";
  const std::vector<Case> cases = {
      {"BSO C:\\FTN\\OUTB\r\n", 0, "C:\\FTN\\OUTB\\"},
      {"bso=c:/ftn/outb\r\n", 0, "C:/FTN/OUTB/"},
      {"BSO 2 " + (drive_ / "FTN" / "OUTB").string() + "\r\n", 0, ""},
      {"BSO 65535 C:\\FTN\\OUTB\r\n", 0, "C:\\FTN\\OUTB\\"},
      {"BSO\r\n", 1, bad + "5" + item},
      {"BSO \r\n", 1, bad + "5" + item},
      {"BSO 2 \r\n", 1, bad + "5" + item},
      {"BSO 0 C:\\FTN\\OUTB\r\n", 1, bad + "5" + item},
      {"BSO 65536 C:\\FTN\\OUTB\r\n", 1, bad + "5" + item},
      {"BSO 99999999999999999999 C:\\FTN\\OUTB\r\n", 1, bad + "5" + item},
      // TOLX or TOLP alone keeps its error, BSO or not.
      {"BSO C:\\FTN\\OUTB\r\nTOLX C:\\DB\\OUT\r\n", 1,
       " Error In Config File At Line No: 0 - Item : TOLP <d:>\\<path>\n"},
      {"TOLP C:\\DB\\PKT\r\nBSO C:\\FTN\\OUTB\r\n", 1,
       " Error In Config File At Line No: 0 - Item : TOLX <d:>\\<path>\n"},
      {"", 1, " Error In Config File At Line No: 0 - Item : TOLX <d:>\\<path>\n"},
  };
  Put(Outb() / "00fa0064.out", "p");
  for (const Case& c : cases) {
    Configure(c.lines + "OUTDIR C:\\BBS\r\n");
    fs::remove(drive_ / "BBS" / "Tolvane.Asc");
    const ChildResult result = Run();
    EXPECT_EQ(result.ExitCode, c.exit_code) << c.lines;
    if (c.exit_code != 0) {
      EXPECT_EQ(result.Err, c.err) << c.lines;
      EXPECT_FALSE(Bulletins()) << c.lines;
      continue;
    }
    EXPECT_NE(result.Out.find(" Scanning BinkleyTerm-style Outbound " + c.err), std::string::npos)
        << result.Out;
    EXPECT_EQ(Rows(Plain()).size(), 1U) << c.lines;
  }
}

TEST_F(BsoProgramTest, TheZoneOfABaseIsMyzonesUnlessTheLineGivesOne) {
  Put(Outb() / "00010002.out", "p");
  Put(drive_ / "FTN" / "OUTB.007" / "00010002.out", "p");
  Configure("BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n");
  ASSERT_EQ(Run().ExitCode, 0);
  EXPECT_EQ(Rows(Plain()).at(0).substr(0, 10), "  2:1/2.0 ");
  Configure("BSO 5 C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n");
  ASSERT_EQ(Run().ExitCode, 0);
  EXPECT_EQ(Rows(Plain()).at(0).substr(0, 10), "  5:1/2.0 ");
  EXPECT_EQ(Rows(Plain()).at(1).substr(0, 10), "  7:1/2.0 ");
}

TEST_F(BsoProgramTest, ABaseThatCannotBeListedFailsAsADbridgeDirectoryDoes) {
  Put(drive_ / "FTN" / "FILE", "not a folder");
  for (const std::string base : {"C:\\FTN\\NOPE", "C:\\FTN\\FILE", "Q:\\FTN"}) {
    Configure("BSO " + base + "\r\nOUTDIR C:\\BBS\r\n");
    const ChildResult result = Run();
    EXPECT_EQ(result.ExitCode, 3) << base;
    // An unmapped drive also says which variable to set.
    EXPECT_EQ(result.Err, " Path Not Found " + base + "\\\n" +
                              (base[0] == 'Q' ? " TOLVANE_DRIVE_Q is not set\n" : ""))
        << base;
    EXPECT_FALSE(Bulletins());
  }
}

// A fifo where a flow file, a control file or a referenced file should be is never
// opened; the run neither waits for a writer nor stops.
TEST_F(BsoProgramTest, FifosAreNeverOpened) {
  ASSERT_EQ(::mkfifo((Outb() / "00fa0064.flo").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((Outb() / "00fa0065.bsy").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((drive_ / "FILES" / "fifo.zip").c_str(), 0644), 0);
  Put(Outb() / "00fa0065.flo", (drive_ / "FILES" / "fifo.zip").string() + "\n");
  // A writer that holds the fifo open: a read from it would block for good.
  const int writer = ::open((Outb() / "00fa0064.flo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const ChildResult result = Run({"--json", "-"});
  ::close(writer);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Err.find(" Cannot Read " + (Outb() / "00fa0064.flo").string() +
                            " : Not A Regular File\n"),
            std::string::npos)
      << result.Err;
  const json doc = json::parse(result.Out);
  ASSERT_EQ(doc["destinations"].size(), 2U);
  EXPECT_EQ(doc["destinations"][0]["xmail"], json::array({"N"}));
  EXPECT_EQ(doc["destinations"][1]["busy"]["pid"], nullptr);
  EXPECT_EQ(doc["destinations"][1]["notQueued"][0]["reason"], "notRegularFile");
  EXPECT_EQ(doc["warnings"].size(), 1U);
}

// Binkd marks a line as sent by writing "~" over its first character while the flow file
// is open. Between two blocks of a read, lines in both blocks change: each counts as it
// was when its block was read.
TEST_F(BsoProgramTest, ALineRewrittenWhileTheFlowFileIsReadCountsAsRead) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  const fs::path first = Put(drive_ / "FILES" / "first.zip", std::string(10, 'a'));
  const fs::path second = Put(drive_ / "FILES" / "second.zip", std::string(20, 'b'));
  const std::string head = first.string() + "\n";
  const std::string padding = "~" + std::string(70000, 'p') + "\n";  // past the first block
  const fs::path flow = Put(Outb() / "00fa0064.flo", head + padding + second.string() + "\n");
  int blocks = 0;
  const auto rewrite = [&](const testing::SystemCall& call) {
    if (call.Number != SYS_read || call.Args[2] != 65536 || ++blocks != 2) return 0;
    const int fd = ::open(flow.c_str(), O_WRONLY);
    EXPECT_EQ(::pwrite(fd, "~", 1, 0), 1);
    EXPECT_EQ(::pwrite(fd, "~", 1, static_cast<off_t>(head.size() + padding.size())), 1);
    ::close(fd);
    return 0;
  };
  ChildRun run = Command({"--json", "-"});
  const ChildResult result = testing::RunChildTraced(run, rewrite);
  ASSERT_GE(blocks, 2);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const json destination = json::parse(result.Out)["destinations"][0];
  EXPECT_EQ(destination["size"], 10);  // the first line as read, before its "~"
  ASSERT_EQ(destination["queue"].size(), 1U);
  EXPECT_EQ(destination["queue"][0]["path"], first.string());
  ASSERT_EQ(destination["notQueued"].size(), 2U);
  // "~" took the place of the path's first character.
  EXPECT_EQ(destination["notQueued"][1]["path"], second.string().substr(1));
  EXPECT_EQ(destination["notQueued"][1]["reason"], "sent");
}

// A flow file that opens but whose status cannot be read (no host fails that on demand:
// the test fails the call) is warned of with that error, never as "not a regular file";
// memory running out there ends the run.
TEST_F(BsoProgramTest, AFlowFileWhoseStatusFailsAfterItsOpenIsWarnedOfWithThatError) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  if (!testing::FailingCallsAvailable()) GTEST_SKIP() << "failing a call is written for x86-64";
  const fs::path flow = Put(Outb() / "00fa0064.flo", "/nowhere/a.zip\n");
  struct Case {
    int error;
    int exit_code;
    std::string warning;
  };
  for (const Case& c : {Case{EIO, 0, " Cannot Read " + flow.string() + " : Hardware Failure\n"},
                        Case{ENOMEM, 203, ""}}) {
    bool opened = false;
    int failed = 0;
    const auto fail_its_status = [&](const testing::SystemCall& call) {
      if (call.Number == SYS_openat) opened = testing::TraceeText(call.Pid, call.Args[1]) == flow;
      const bool by_descriptor = call.Number == SYS_fstat || (call.Number == SYS_newfstatat &&
                                                              (call.Args[3] & AT_EMPTY_PATH) != 0);
      if (!opened || !by_descriptor) return 0;
      opened = false;
      ++failed;
      return c.error;
    };
    const ChildResult result = testing::RunChildFailingCalls(Command({}), fail_its_status);
    ASSERT_EQ(failed, 1) << c.error;
    EXPECT_EQ(result.ExitCode, c.exit_code) << result.Err;
    if (c.exit_code == 0) {
      EXPECT_EQ(result.Err, c.warning);
    }
  }
}

TEST_F(BsoProgramTest, HugeFlowFilesLongLinesNulBytesAndNoLastLineEnd) {
  const fs::path file = Put(drive_ / "FILES" / "a.zip", std::string(10, 'a'));
  std::string huge;
  for (int i = 0; i < 200000; ++i) huge += "~" + file.string() + "\n";  // about 14 MB
  huge += std::string(3'000'000, 'L') + "\n";                           // one line of 3 MB
  huge += "#" + file.string();                                          // no line end
  Put(Outb() / "00fa0064.flo", huge);
  const std::string odd = std::string("/FILES/\0.zip\n", 13) + "\xff\xfe\n" + file.string();
  Put(Outb() / "00fa0065.flo", odd);
  ASSERT_EQ(Run().ExitCode, 0);
  EXPECT_EQ(Rows(Plain()).at(0).substr(0, 58),
            "  2:250/100.0           - - - -   - N - -   A        10   ");
  fs::remove(Outb() / "00fa0064.flo");
  const ChildResult result = Run({"--json", "-"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const json destination = json::parse(result.Out)["destinations"][0];
  EXPECT_EQ(destination["files"], 1);
  EXPECT_EQ(destination["queue"][0]["path"], file.string());
  const json& skipped = destination["notQueued"];
  ASSERT_EQ(skipped.size(), 2U);
  EXPECT_EQ(skipped[0]["path"], std::string("/FILES/\0.zip", 12));
  EXPECT_EQ(skipped[0]["reason"], "badPath");
  EXPECT_EQ(skipped[1]["path"], "\u00a0\u25a0");  // not UTF-8: code page 437
  EXPECT_EQ(skipped[1]["reason"], "missing");
}

// Permissions hold for the program only when it does not run as root: as root the run is
// made as the user nobody.
TEST_F(BsoProgramTest, AFlowFileOrFolderThatCannotBeReadIsAWarning) {
  std::vector<std::string> as_user;
  if (::geteuid() == 0) {
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || !fs::exists("/usr/bin/setpriv")) {
      GTEST_SKIP() << "running as root, with no user nobody or no setpriv to become it";
    }
    as_user = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
               "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    fs::permissions(temp_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    fs::permissions(drive_ / "BBS", fs::perms::all);
  }
  const fs::path flow = Put(Outb() / "00fa0064.hlo", "/etc/hostname\n");
  const fs::path points = Outb() / "00fa0065.pnt";
  Put(points / "00000001.out", "p");
  Put(Outb() / "00fa0065.out", "p");
  fs::permissions(flow, fs::perms::none);
  fs::permissions(points, fs::perms::none);
  ChildRun run = Command();
  if (!as_user.empty()) {
    run.Args[0] = testing::CopyOfProgram(temp_.Path()).string();
    run.Args.insert(run.Args.begin(), as_user.begin(), as_user.end());
  }
  const ChildResult result = testing::RunChild(run);
  fs::permissions(points, fs::perms::owner_all);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err, " Cannot Read " + points.string() + " : File Access Denied\n Cannot Read " +
                            flow.string() + " : File Access Denied\n");
  EXPECT_EQ(Rows(Plain()).size(), 2U);
  EXPECT_EQ(Rows(Plain()).at(0).substr(0, 46), "  2:250/100.0           - - - -   H - - -   - ");
}

// The page: the bulletin's table, each destination's files and oldest one from both
// outbounds, what the control files say, and a name from a flow file shown as text.
TEST_F(BsoProgramTest, ThePageShowsBothOutboundsFilesAndWhatTheControlFilesSay) {
  Configure(std::string(kDbridge) + "BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n");
  Put(drive_ / "DB" / "OUT" / "H-00206Y.064", std::string(50, 'x'), kWhen - 86400);  // 2:250/220
  Put(Outb() / "00fa00dc.cut", std::string(100, 'p'), kWhen + 60);
  Put(Outb() / "00fa00dc.bsy", "", kWhen + 120);
  Put(Outb() / "00fa00dc.try", std::string("\x01\x00\x03\x00\x02ok", 7));
  const std::string hostile = "<script>alert(1)<\\script>&\"'.txt";
  const fs::path file = Put(drive_ / "FILES" / hostile, std::string(30, 'f'), kWhen - 7200);
  Put(Outb() / "00fa00dd.hlo", file.string() + "\n");  // 2:250/221
  Put(Outb() / "00fa00dd.hld", "4102444800\n");        // 2100-01-01 00:00 UTC
  const fs::path page = temp_.Path() / "queue.html";
  const ChildResult result = Run({"--html", page.string()});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const std::string html = ReadWholeFile(page);
  testing::ExpectTheBulletinsTable(html, Plain());
  const testing::ShownTable view = testing::ReadPage(html);
  ASSERT_EQ(view.Headings.size(), 11U);
  EXPECT_EQ(view.Headings.back(), "State");
  ASSERT_EQ(view.Rows.size(), 2U);
  const std::vector<std::string>& both = view.Rows.at(0);
  EXPECT_EQ(both.at(0), "2:250/220.0");
  EXPECT_EQ(both.at(6), "2");
  EXPECT_EQ(both.at(7), "H-00206Y.064");
  EXPECT_EQ(both.at(8), "30-Nov-2026 00:00");
  EXPECT_TRUE(both.at(9).ends_with(" days")) << both.at(9);
  EXPECT_EQ(both.at(10), "busy since 01-Dec-2026 00:02, 3 failed tries");
  const std::vector<std::string>& held = view.Rows.at(1);
  EXPECT_EQ(held.at(6), "1");
  EXPECT_EQ(held.at(7), hostile);
  EXPECT_EQ(held.at(10), "on hold until 01-Jan-2100 00:00");
  EXPECT_EQ(view.Totals.at(6), "3");
  EXPECT_NE(html.find("In all 3 files of 180 bytes."), std::string::npos);
  testing::ExpectBrowserAndCheckerAgree(page);
}

// One folder configured as two bases is read once, as its first zone, with a warning; the
// same address in two domains is one row, and the JSON says which domains it holds.
TEST_F(BsoProgramTest, AFolderConfiguredTwiceIsReadOnceAndDomainsAreNamed) {
  Put(Outb() / "00fa0064.out", "p");
  Put(drive_ / "FTN" / "FSXNET" / "00fa0064.hut", "q");
  Configure(
      "BSO C:\\FTN\\OUTB\r\nBSO 21 c:\\ftn\\outb\\\r\nBSO C:\\FTN\\FSXNET\r\nOUTDIR C:\\BBS\r\n");
  const fs::path path = temp_.Path() / "queue.json";
  const ChildResult result = Run({"--json", path.string()});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err,
            " Warning : " + Outb().string() + " : Configured Twice, Read Once As Zone 2\n");
  EXPECT_NE(result.Out.find(" Scanning BinkleyTerm-style Outbound C:\\FTN\\OUTB\\\n 0 BSO Queue"),
            std::string::npos)
      << result.Out;
  ASSERT_EQ(Rows(Plain()).size(), 1U);
  EXPECT_EQ(Rows(Plain()).at(0).substr(0, 34), "  2:250/100.0           H N - -   ");
  const json doc = json::parse(ReadWholeFile(path));
  ASSERT_EQ(doc["destinations"].size(), 1U);
  EXPECT_EQ(doc["destinations"][0]["domains"], json::array({"OUTB", "FSXNET"}));
  EXPECT_EQ(doc["warnings"][0]["problem"], "Configured Twice, Read Once As Zone 2");
}

TEST_F(BsoProgramTest, TheJsonOfABsoRunMeetsItsSchema) {
  if (std::system("python3 -c 'import jsonschema' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-jsonschema is not installed";
  }
  Configure(std::string(kDbridge) + "BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n");
  Put(drive_ / "DB" / "OUT" / "H-00206Y.064", "x");
  Put(Outb() / "00fa00dc.cut", "p");
  Put(Outb() / "00fa00dc.bsy", "77");
  Put(Outb() / "00fa00dc.csy", "");
  Put(Outb() / "00fa00dc.hld", "1796083260");
  Put(Outb() / "00fa00dc.try", std::string("\x01\x00\x02\x00\x02ok", 7));
  Put(Outb() / "00fa00dc.req", "FILES !pass\r\nNODELIST\r\n");
  Put(Outb() / "00fa00dd.hld", "garbage");
  Put(Outb() / "00fa00dd.try", "x");
  Put(Outb() / "00fa00dd.flo", "~/sent\n/missing\n");
  Put(Outb() / "00fa00de.pnt", "a file");
  // Flow files that cannot be read: their destinations have rows and no items.
  ASSERT_EQ(::mkfifo((Outb() / "00fa00df.flo").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", Outb() / "00fa00e0.clo");
  const fs::path path = temp_.Path() / "queue.json";
  ASSERT_EQ(Run({"--json", path.string()}).ExitCode, 0);
  const json doc = json::parse(ReadWholeFile(path));
  const json& both = doc["destinations"][0];
  EXPECT_EQ(both["outbounds"], json::array({"dbridge", "bso"}));
  EXPECT_EQ(both["busy"]["pid"], 77);
  EXPECT_EQ(both["calling"]["since"], "2026-12-01T00:00:00+00:00");
  EXPECT_EQ(both["hold"], (json{{"until", "2026-12-01T00:01:00+00:00"}, {"passed", true}}));
  EXPECT_EQ(both["tries"], (json{{"ok", 1}, {"failed", 2}, {"comment", "ok"}}));
  EXPECT_EQ(both["requests"], json::array({"FILES", "NODELIST"}));
  EXPECT_EQ(both["files"], 2);  // a request is no file to send
  const json& odd = doc["destinations"][1];
  EXPECT_EQ(odd["hold"], (json{{"until", nullptr}, {"passed", nullptr}}));
  EXPECT_EQ(odd["tries"], (json{{"ok", nullptr}, {"failed", nullptr}, {"comment", nullptr}}));
  EXPECT_EQ(odd["queue"][0]["kind"], "poll");
  EXPECT_EQ(doc["warnings"][0]["problem"], "Not A Folder");
  ASSERT_EQ(doc["destinations"].size(), 4U);
  EXPECT_EQ(doc["destinations"][2]["queue"], json::array());
  EXPECT_EQ(doc["destinations"][3]["queue"], json::array());
  const std::string schema = std::string(TOLVANE_SOURCE_DIR) + "/docs/tolvane-queue.schema.json";
  const std::string check =
      "python3 -c 'import json, sys, jsonschema; "
      "jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))' " +
      path.string() + " " + schema;
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
}  // namespace tolvane
