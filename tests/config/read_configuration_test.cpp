#include "config/read_configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_end.h"
#include "support/fake_platform.h"
#include "support/printers.h"

namespace tolvane {
namespace {

using testing::CompleteConfig;
using testing::FakePlatform;

struct Outcome {
  int exit_code = 0;  // 0 when the configuration was taken
  std::string out;
  std::string err;
};

class ReadConfigurationTest : public ::testing::Test {
 protected:
  Outcome Read() {
    Console con;
    ConsoleStart(con, fake.terminal, fake.clock);
    con.Echo.Enabled = true;
    SetTextColor(con, kLightCyan);
    Outcome outcome;
    try {
      ReadConfiguration(config, con, fake.platform);
    } catch (const RunEnd& end) {
      outcome.exit_code = end.ExitCode;
      EXPECT_EQ(con.TextAttribute & 0x0F, kWhite);
    }
    outcome.out = fake.terminal.out;
    outcome.err = fake.terminal.err;
    return outcome;
  }
  // The file TOLVANE.CFG in the current directory.
  Outcome ReadText(const std::string& text) {
    fake.fs.AddFile("/bbs/TOLVANE.CFG", text);
    return Read();
  }
  FakePlatform fake;
  Configuration config;
};

std::string ErrorLine(int line, const std::string& item) {
  return " Error In Config File At Line No: " + std::to_string(line) + " - Item : " + item + "\n";
}

TEST_F(ReadConfigurationTest, CompleteFileIsAcceptedWithAnyLineEnd) {
  for (const std::string line_end : {"\r\n", "\n", "\r"}) {
    config = {};
    fake.terminal.out.clear();
    const Outcome outcome = ReadText(CompleteConfig(line_end));
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.out, " Reading Configuration File : TOLVANE.CFG\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(config.OwnAddress, (NodeAddress{2, 250, 1, 0}));
    EXPECT_EQ(config.XmailDir.View(), "C:\\DB\\OUT");
    EXPECT_EQ(config.NetmailDir.View(), "C:\\DB\\PKT");
    EXPECT_EQ(config.OutDir.View(), "C:\\BBS");
  }
}

TEST_F(ReadConfigurationTest, KeywordsAndValuesAreUpperCased) {
  const Outcome outcome =
      ReadText("myzone 2\nmynet 250\nmynode 1\nmypoint 0\ntolx c:\\db\\out\ntolp c:\\db\\pkt\n");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(config.XmailDir.View(), "C:\\DB\\OUT");
  EXPECT_TRUE(config.OutDir.Empty());
}

TEST_F(ReadConfigurationTest, ValuesTakeTheLastLineAndSkipOneCharacterAfterTheKeyword) {
  const Outcome outcome = ReadText(
      "MYZONE=7\r\nMYNET:5\r\nMYNODE  3\r\nMYPOINT 65536\r\nTOLX C:\\DB\\OUT \r\n"
      "TOLP A\r\nTOLP B\r\n; comment MYZONE 9\r\nMYZONE 40000\r\n");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(config.OwnAddress, (NodeAddress{-25536, 5, 3, 0}));
  EXPECT_EQ(config.XmailDir.View(), "C:\\DB\\OUT ");
  EXPECT_EQ(config.NetmailDir.View(), "B");
}

TEST_F(ReadConfigurationTest, FilesToReadAndTheStaleDaysAreTaken) {
  Outcome outcome = ReadText(
      "MYZONE 2\r\nMYNET 1\r\nMYNODE 1\r\nMYPOINT 0\r\nBINKD /etc/binkd/binkd.cfg\r\n"
      "NODELIST C:\\NL\\NODELIST\r\nPOINTLIST C:\\NL\\POINTS24\r\nSTALE 30\r\n");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(config.Binkd.View(), "/ETC/BINKD/BINKD.CFG");
  EXPECT_EQ(config.Nodelist.View(), "C:\\NL\\NODELIST");
  EXPECT_EQ(config.Pointlist.View(), "C:\\NL\\POINTS24");
  EXPECT_EQ(config.StaleDays, 30);
  EXPECT_TRUE(BsoOnly(config));
  config = {};
  outcome = ReadText("MYZONE 2\r\nMYNET 1\r\nMYNODE 1\r\nMYPOINT 0\r\nTOLX A\r\nTOLP B\r\n");
  EXPECT_EQ(config.StaleDays, kDefaultStaleDays);
  EXPECT_FALSE(BsoOnly(config));
}

TEST_F(ReadConfigurationTest, EachErrorNamesItsLineAndItem) {
  const std::string rest = "MYNET 1\r\nMYNODE 1\r\nMYPOINT 0\r\nTOLX X\r\nTOLP P\r\n";
  struct Case {
    std::string text;
    int line;
    std::string item;
  };
  const std::vector<Case> cases = {
      {"", 0, "TOLX <d:>\\<path>"},
      {"MYZONE 2 \r\n" + rest, 1, "MYZONE nn"},
      {rest + "MYZONE 2 ; own zone\r\n", 6, "MYZONE nn"},
      {"MYZONE\r\n" + rest, 1, "MYZONE nn"},
      {"MYZONE \r\n" + rest, 1, "MYZONE nn"},
      {" MYZONE 2\r\n" + rest, 0, "MYZONE nn"},
      {"MYZONE 2\r\nMYNETWORK 5\r\n", 2, "MYNET nn"},
      {"MYZONE 2\r\nMYNET 1\r\nMYNODE x\r\n", 3, "MYNODE nn"},
      {"MYZONE 2\r\nMYNET 1\r\nMYNODE 1\r\nMYPOINT $\r\n", 4, "MYPOINT nn"},
      {"MYZONE 2\r\nTOLX\r\nTOLP P\r\n", 0, "TOLX <d:>\\<path>"},
      {"TOLX X\r\n", 0, "TOLP <d:>\\<path>"},
      {"TOLX X\r\nTOLP P\r\n", 0, "MYZONE nn"},
      {"TOLX X\r\nTOLP P\r\nMYZONE 1\r\n", 0, "MYNET nn"},
      {"TOLX X\r\nTOLP P\r\nMYZONE 1\r\nMYNET 1\r\n", 0, "MYNODE nn"},
      {"TOLX X\r\nTOLP P\r\nMYZONE 1\r\nMYNET 1\r\nMYNODE 1\r\n", 0, "MYPOINT nn"},
      // Files to read must be named; the days of STALE are 1 to 36500, nothing more.
      {"MYZONE 2\r\n" + rest + "BINKD\r\n", 7, "BINKD <d:>\\<path>"},
      {"MYZONE 2\r\n" + rest + "NODELIST \r\n", 7, "NODELIST <d:>\\<path>"},
      {"MYZONE 2\r\n" + rest + "POINTLIST\r\n", 7, "POINTLIST <d:>\\<path>"},
      {"MYZONE 2\r\n" + rest + "STALE 0\r\n", 7, "STALE <days>"},
      {"MYZONE 2\r\n" + rest + "STALE 36501\r\n", 7, "STALE <days>"},
      {"MYZONE 2\r\n" + rest + "STALE 7 days\r\n", 7, "STALE <days>"},
      {"MYZONE 2\r\n" + rest + "STALE\r\n", 7, "STALE <days>"},
      {"MYZONE 2\r\n" + rest + "STALE 36500\r\n", 0, ""},
      // With binkd's configuration, TOLX and TOLP may both be left out.
      {"MYZONE 2\r\nMYNET 1\r\nMYNODE 1\r\nMYPOINT 0\r\nBINKD /B\r\n", 0, ""},
      // A bad value ends the run at its line even when a later line is good.
      {"MYZONE x\r\nMYZONE 2\r\n" + rest, 1, "MYZONE nn"},
      // 0x1A ends the file: the lines after it do not count.
      {
          "MYZONE 2\r\n" + rest + "\x1A" + "MYZONE x\r\n",
          0,
          "",
      },
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    fresh.fs.AddFile("/bbs/TOLVANE.CFG", c.text);
    config = {};
    Console con;
    ConsoleStart(con, fresh.terminal, fresh.clock);
    con.Echo.Enabled = true;
    int code = 0;
    try {
      ReadConfiguration(config, con, fresh.platform);
    } catch (const RunEnd& end) {
      code = end.ExitCode;
    }
    if (c.item.empty()) {
      EXPECT_EQ(code, 0) << c.text;
      EXPECT_EQ(fresh.terminal.err, "") << c.text;
    } else {
      EXPECT_EQ(code, 1) << c.text;
      EXPECT_EQ(fresh.terminal.err, ErrorLine(c.line, c.item)) << c.text;
    }
  }
}

TEST_F(ReadConfigurationTest, LongLinesKeepTheir255thCharacterAndTheNextLineCounts) {
  const std::string long_dir = "TOLX " + std::string(250, 'D') + std::string(45, 'E');
  const Outcome outcome = ReadText(long_dir + "\r\nMYZONE\r\n");
  EXPECT_EQ(outcome.err, ErrorLine(2, "MYZONE nn"));
  EXPECT_EQ(config.XmailDir.View(), std::string(250, 'D'));
}

TEST_F(ReadConfigurationTest, LineFeedThenCarriageReturnAreTwoLineEnds) {
  // Line 2 is empty, so the bad value is on line 3.
  const Outcome outcome = ReadText("MYZONE 1\n\rMYNET x\r\n");
  EXPECT_EQ(outcome.err, ErrorLine(3, "MYNET nn"));
}

TEST_F(ReadConfigurationTest, MissingFileReportsTheIoFailure) {
  const Outcome outcome = Read();
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            " Problem Locating/Using Config File\n"
            " IO Error 2 Detected - ABORTING !!!!!\n"
            " **** File Not Found ****\n");
}

TEST_F(ReadConfigurationTest, TolNamesTheFileAndEmptyTolMeansTheDefault) {
  fake.fs.AddFile("/srv/fido/tolvane.cfg", CompleteConfig());
  fake.fs.AddFile("/bbs/TOLVANE.CFG", "MYZONE x\r\n");
  fake.env.Set("TOL", "/SRV/FIDO/TOLVANE.CFG");
  EXPECT_EQ(Read().out, " Reading Configuration File : /SRV/FIDO/TOLVANE.CFG\n");
  EXPECT_EQ(config.OwnAddress.Net, 250);

  fake.env.Set("TOL", "");
  fake.terminal.out.clear();
  EXPECT_EQ(Read().exit_code, 1);
  EXPECT_EQ(fake.terminal.out, " Reading Configuration File : TOLVANE.CFG\n");
}

TEST_F(ReadConfigurationTest, DriveLettersMapThroughTheEnvironment) {
  fake.fs.AddFile("/srv/dos/fido/tolvane.cfg", CompleteConfig());
  fake.env.Set("TOL", "c:\\FIDO\\TOLVANE.CFG");
  EXPECT_EQ(Read().exit_code, 15);  // drive C is not mapped yet
  fake.env.Set("TOLVANE_DRIVE_C", "/srv/dos");
  fake.terminal.err.clear();
  EXPECT_EQ(Read().exit_code, 0);
}

TEST_F(ReadConfigurationTest, ReadFailureReportsDiskReadError) {
  fake.fs.AddFile("/bbs/TOLVANE.CFG", CompleteConfig());
  fake.fs.InjectError(FsOp::kRead, "/bbs/TOLVANE.CFG", EIO, 0);
  const Outcome outcome = Read();
  EXPECT_EQ(outcome.exit_code, 100);
  EXPECT_NE(outcome.err.find(" **** Disk Read Error ****"), std::string::npos);
}

TEST(ParseNumberTest, ValuesAsTheConfigurationKeepsThem) {
  struct Case {
    const char* text;
    std::int16_t kept;
  };
  for (const Case c :
       {Case{"2", 2}, Case{" 2", 2}, Case{"+7", 7}, Case{"-1", -1}, Case{"$1F", 31},
        Case{"$FFFF", -1}, Case{"65535", -1}, Case{"65537", 1}, Case{"40000", -25536},
        Case{"$00000000FF", 255}, Case{"-$10", -16}, Case{"2147483647", -1}}) {
    const auto value = ParseNumber(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(static_cast<std::int16_t>(*value), c.kept) << c.text;
  }
}

TEST(ParseNumberTest, Failures) {
  for (const char* text : {"", "   ", "2 ", "+", "-", "$", "+$", "1E3", "0X10", "2147483648",
                           "$100000000", "\t2", "--1", "$G", "1 2"}) {
    EXPECT_FALSE(ParseNumber(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tolvane
