#include "nodelist/read_nodelists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "nodelist/list_file.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"
#include "support/nodelist_fixture.h"
#include "support/recorded_read_status.h"

namespace tolvane {
namespace {

using testing::kNodelistBody;
using testing::kNodelistHeader;
using testing::kPointlistBody;
using testing::kPointlistHeader;
using testing::ListText;

// "Status|Name|Location|Sysop|list", "+boss" for a boss node's entry; "-" for none.
std::string Describe(const std::optional<NodeInfo>& node) {
  if (!node) return "-";
  std::string text(NodeStatusKeyword(node->Status));
  text.append("|").append(node->Name()).append("|").append(node->Location());
  text.append("|").append(node->Sysop()).append("|");
  text.append(node->From == NodeListKind::kNodelist ? "nodelist" : "pointlist");
  return node->Boss ? text + "+boss" : text;
}

std::string Describe(const ReadWarning& warning) {
  return warning.Path + " : " + std::to_string(warning.Error) + " " + warning.Problem +
         (warning.Shown ? "" : " (unshown)");
}

std::vector<std::string> Describe(const std::vector<ReadWarning>& warnings) {
  std::vector<std::string> texts;
  for (const ReadWarning& warning : warnings) texts.push_back(Describe(warning));
  return texts;
}

class NodelistTest : public ::testing::Test {
 protected:
  NodelistTest() { env_.Set("TOLVANE_DRIVE_C", "/dos/c"); }

  // Reads for `wanted`, sorted here; the descriptions in the order given.
  std::vector<std::string> Names(std::string_view nodelist, std::string_view pointlist,
                                 std::vector<FtnAddress> wanted, std::uint16_t zone = 0) {
    std::vector<FtnAddress> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    result_ = ReadNodelists({nodelist, pointlist, zone}, sorted, status_, host_);
    std::vector<std::string> names;
    for (const FtnAddress& address : wanted) {
      const auto at = std::lower_bound(sorted.begin(), sorted.end(), address) - sorted.begin();
      names.push_back(Describe(result_.Nodes[static_cast<std::size_t>(at)]));
    }
    return names;
  }

  void AddLists() {
    fs_.AddFile("/dos/c/fido/nodelist.003", ListText(kNodelistHeader, kNodelistBody));
    fs_.AddFile("/dos/c/fido/points.003", ListText(kPointlistHeader, kPointlistBody));
  }

  MemoryEnvironment env_;
  MemoryHostFs fs_{"/bbs"};
  FixedClock clock_;
  RecordedTerminal terminal_;
  Host host_{env_, fs_, clock_, terminal_};
  RecordedReadStatus status_;
  NodelistResult result_;
};

TEST_F(NodelistTest, NamesEachDestinationFromTheEntryThatListsIt) {
  AddLists();
  const std::vector<std::pair<FtnAddress, std::string>> cases = {
      {{1, 1, 0, 0}, "Zone|Zone One Coordinator|North America|Zed One|nodelist"},
      {{1, 1, 10, 0}, "|Zone Level Node|Toronto ON|Ann Ten|nodelist"},
      {{1, 17, 0, 0}, "Region|Pacific Northwest|Seattle WA|Reg Seventeen|nodelist"},
      {{1, 17, 5, 0}, "|Independent Five|Tacoma WA|Ind Five|nodelist"},
      {{1, 340, 0, 0}, "Host|Net 340 Host|Vancouver BC|Hal Host|nodelist"},
      {{1, 340, 100, 0}, "Hub|Hub Hundred|Burnaby BC|Hub Person|nodelist"},
      {{1, 340, 101, 0}, "|Plain Node|Surrey BC|Pat Plain|nodelist"},
      {{1, 340, 102, 0}, "Pvt|Private Node|Richmond BC|Pri Vate|nodelist"},
      {{1, 340, 103, 0}, "Hold|Holiday BBS|Delta BC|Hol Day|nodelist"},
      {{1, 340, 104, 0}, "Down|Broken BBS|Langley BC|Dee Own|nodelist"},
      // Code page 437 bytes stay as they are.
      {{2, 2448, 1, 0}, "|M\x81nchner Kindl|Z\x81rich|J\x94rg M\x81ller|nodelist"},
      {{3, 633, 384, 0}, "|Last Node|Geelong|Last Sysop|nodelist"},
      // Points: their own entries, and their boss node's where the pointlist has none.
      {{2, 5020, 1042, 1}, "|Point One|Moscow|Pointy One|pointlist"},
      {{2, 5020, 1042, 2}, "Hold|Point Two|Moscow|Pointy Two|pointlist"},
      {{2, 5020, 1042, 3}, "|Point Boss|Moscow|Boss Sysop|nodelist+boss"},
      {{2, 5020, 1042, 0}, "|Point Boss|Moscow|Boss Sysop|nodelist"},
      {{1, 340, 101, 7}, "|Seven|Surrey BC|Sev En|pointlist"},
      // Not listed: a node, a zone, and a point whose boss is not listed either.
      {{1, 340, 999, 0}, "-"},
      {{4, 1, 1, 0}, "-"},
      {{2, 2448, 2, 5}, "-"},
      // The same number in another net or zone is another system.
      {{2, 340, 101, 0}, "-"},
  };
  std::vector<FtnAddress> wanted;
  std::vector<std::string> expected;
  for (const auto& [address, description] : cases) {
    wanted.push_back(address);
    expected.push_back(description);
  }
  EXPECT_EQ(Names("C:\\FIDO\\NODELIST", "C:\\FIDO\\POINTS", wanted), expected);
  EXPECT_EQ(result_.NodelistPath, "/dos/c/fido/nodelist.003");
  EXPECT_EQ(result_.PointlistPath, "/dos/c/fido/points.003");
  EXPECT_EQ(result_.PassedOver, 0U);
  EXPECT_EQ(Describe(status_.warnings), std::vector<std::string>{});
}

TEST_F(NodelistTest, ANetSegmentWithoutZoneLinesIsInTheOwnZone) {
  fs_.AddFile("/bbs/net340.txt",
              "Host,340,Net_340_Host,Vancouver_BC,Hal_Host,-Unpublished-,300,CM\r\n"
              ",101,Plain_Node,Surrey_BC,Pat_Plain,-Unpublished-,300,CM\r\n");
  EXPECT_EQ(Names("NET340.TXT", "", {{1, 340, 101, 0}, {2, 340, 101, 0}}, 1),
            (std::vector<std::string>{"|Plain Node|Surrey BC|Pat Plain|nodelist", "-"}));
  EXPECT_EQ(Describe(status_.warnings), std::vector<std::string>{});
}

TEST_F(NodelistTest, LinesThatAreNoListLinesArePassedOverAndCountedOnce) {
  fs_.AddFile("/bbs/nodelist.txt",
              ",1,Before_Any_Host,Nowhere,No_One,-Unpublished-,300,\r\n"  // no net yet
              "Zone,2,Zone_Two,Europe,Zed,-Unpublished-,300,CM\r\n"
              "Host,2448,Berlin_Net,Berlin,Host_Berlin,-Unpublished-,300,CM\r\n"
              "this is no nodelist line\r\n"
              "Leaf,5,Unknown_Keyword,Berlin,Someone,-Unpublished-,300,CM\r\n"
              ",x7,Bad_Number,Berlin,Someone,-Unpublished-,300,CM\r\n"
              ",70000,Number_Too_Big,Berlin,Someone,-Unpublished-,300,CM\r\n"
              ",8,Too_Few_Fields,Berlin\r\n"
              "Boss,2:2448/1\r\n"  // a pointlist's line
              "," +
                  std::string(2000, 'x') +
                  "\r\n"
                  "\r\n"
                  "   \r\n"
                  ";S comments and blank lines are no fault\r\n"
                  ",1,Still_Read,Berlin,Kept,-Unpublished-,300,CM\r\n");
  fs_.AddFile("/bbs/points.txt",
              ",3,Before_Any_Boss,Nowhere,No_One,-Unpublished-,300,\r\n"
              "Host,2448,Not_In_A_Pointlist,Berlin,Host_Berlin,-Unpublished-,300,CM\r\n"
              "Boss,2:2448/1\r\n"
              "Down,5,Point_Five,Berlin,Funf,-Unpublished-,300,\r\n"
              "Boss,2448/1\r\n"  // no zone: the points after it have no boss
              ",4,Under_A_Bad_Boss,Nowhere,No_One,-Unpublished-,300,\r\n");
  EXPECT_EQ(
      Names("NODELIST.TXT", "POINTS.TXT", {{2, 2448, 1, 0}, {2, 2448, 1, 5}, {2, 2448, 1, 4}}),
      (std::vector<std::string>{"|Still Read|Berlin|Kept|nodelist",
                                "Down|Point Five|Berlin|Funf|pointlist",
                                "|Still Read|Berlin|Kept|nodelist+boss"}));
  EXPECT_EQ(result_.PassedOver, 12U);
  EXPECT_EQ(Describe(status_.warnings),
            (std::vector<std::string>{
                "nodelist.txt : 0 8 Lines Passed Over: Not Nodelist Lines (unshown)",
                "points.txt : 0 4 Lines Passed Over: Not Pointlist Lines (unshown)"}));
}

TEST_F(NodelistTest, AWrongCrcIsAWarningAndTheListIsStillUsed) {
  struct Case {
    std::string Text;
    std::vector<std::string> Warnings;
  };
  const std::string header(kNodelistHeader);
  const std::vector<Case> cases = {
      {ListText(header, kNodelistBody), {}},
      // The end-of-file byte ends the list: what follows is neither read nor summed.
      {ListText(header, kNodelistBody) + "Zone,9,After_The_End,X,Y,-,300,\r\n", {}},
      {ListText(header.substr(0, header.size() - 5) + "02273", kNodelistBody),
       {"nodelist.txt : 0 Wrong CRC 2272, The First Line Says 2273"}},
      // A line changed after the list was made.
      {ListText(header, {kNodelistBody.begin(), kNodelistBody.end() - 1}),
       {"nodelist.txt : 0 Wrong CRC 40095, The First Line Says 2272"}},
      // Line ends changed to LF alone: the sum counts the CR LF of every line.
      {ListText(header, kNodelistBody, "\n"),
       {"nodelist.txt : 0 Wrong CRC 44211, The First Line Says 2272"}},
      // A first line without a CRC: nothing to check.
      {ListText(";A A list of our own", kNodelistBody), {}},
  };
  for (const Case& c : cases) {
    status_.warnings.clear();
    fs_.AddFile("/bbs/nodelist.txt", c.Text);
    EXPECT_EQ(Names("NODELIST.TXT", "", {{1, 340, 103, 0}}),
              std::vector<std::string>{"Hold|Holiday BBS|Delta BC|Hol Day|nodelist"});
    EXPECT_EQ(Describe(status_.warnings), c.Warnings) << c.Text.substr(0, 80);
  }
}

TEST(ListCrc, IsTheCrc16OfXmodem) {
  // The check value of the CRC catalogues for CRC-16/XMODEM.
  EXPECT_EQ(UpdateListCrc(0, "123456789"), 0x31C3);
  // Carried on in pieces, the same.
  EXPECT_EQ(UpdateListCrc(UpdateListCrc(0, "1234"), "56789"), 0x31C3);
}

TEST(ListCrc, IsReadFromTheFirstLine) {
  const std::vector<std::pair<std::string_view, std::optional<std::uint16_t>>> cases = {
      {";A Testnet Nodelist for Friday, November 27, 2015 -- Day number 331 : 09723", 9723},
      {";A Nodelist -- Day number 3 :65535", 65535},
      {";A Nodelist -- Day number 3 : 65536", std::nullopt},
      {";A Nodelist -- Day number 3 : 12a45", std::nullopt},
      {";A Nodelist -- Day number 3 : ", std::nullopt},
      {";A Nodelist without a number", std::nullopt},
      {"Zone,1,Not_A_Comment,X,Y,-,300,CM : 12345", std::nullopt},
  };
  for (const auto& [line, crc] : cases) EXPECT_EQ(NamedListCrc(line), crc) << line;
}

TEST_F(NodelistTest, TheNewestNumberedListIsRead) {
  struct Case {
    std::vector<std::string> Names;  // in the folder /dos/c/nl
    std::string Read;
  };
  const std::vector<Case> cases = {
      {{"NODELIST.100", "NODELIST.107"}, "NODELIST.107"},
      {{"NODELIST.107", "NODELIST.100"}, "NODELIST.107"},
      // Over New Year: day 3 follows day 360.
      {{"NODELIST.353", "NODELIST.360", "NODELIST.003"}, "NODELIST.003"},
      {{"NODELIST.360", "NODELIST.003", "NODELIST.010"}, "NODELIST.010"},
      // Last year's stray list does not count as newer.
      {{"NODELIST.200", "NODELIST.010", "NODELIST.017"}, "NODELIST.017"},
      {{"NODELIST.366", "NODELIST.001"}, "NODELIST.001"},
      // Case-blind; names that are no day numbers are not lists.
      {{"nodelist.050", "NODELIST.043", "NODELIST.Z57", "NODELIST.0570", "NODELIST.000",
        "NODELIST.367", "NODEDIFF.057", "XNODELIST.057"},
       "nodelist.050"},
  };
  for (const Case& c : cases) {
    fs_ = MemoryHostFs("/bbs");
    for (const std::string& name : c.Names) {
      fs_.AddFile("/dos/c/nl/" + name,
                  "Zone,1,Z,X,Y,-,300,\r\n,1,From_" + name + ",Here,Sysop,-,300,\r\n");
    }
    // A folder with a day number is no list.
    fs_.AddDirectory("/dos/c/nl/NODELIST.060");
    EXPECT_EQ(Names("C:\\NL\\NODELIST", "", {{1, 1, 1, 0}}),
              std::vector<std::string>{"|From " + c.Read + "|Here|Sysop|nodelist"})
        << c.Names[0];
    EXPECT_EQ(result_.NodelistPath, "/dos/c/nl/" + c.Read);
  }
}

TEST_F(NodelistTest, OfOneDayNumberTheLaterFileIsRead) {
  HostTime older;
  older.Seconds = 1000;
  HostTime later;
  later.Seconds = 2000;
  fs_.AddFile("/dos/c/nl/NODELIST.050", "Zone,1,Z,X,Y,-,300,\r\n,1,Upper,H,S,-,300,\r\n", older);
  fs_.AddFile("/dos/c/nl/nodelist.050", "Zone,1,Z,X,Y,-,300,\r\n,1,Lower,H,S,-,300,\r\n", later);
  EXPECT_EQ(Names("C:\\NL\\NODELIST", "", {{1, 1, 1, 0}}),
            std::vector<std::string>{"|Lower|H|S|nodelist"});
}

TEST_F(NodelistTest, AListThatCannotBeReadIsOneWarningAndTheRunGoesOn) {
  struct Case {
    std::string Name;
    std::string Nodelist;  // as configured
    std::function<void(MemoryHostFs&)> Make;
    std::string Warning;
  };
  const std::vector<Case> cases = {
      {"missing folder", "C:\\NONE\\NODELIST", [](MemoryHostFs&) {},
       "C:\\NONE\\NODELIST : 3 Path Not Found"},
      {"unmapped drive", "Q:\\NL\\NODELIST", [](MemoryHostFs&) {},
       "Q:\\NL\\NODELIST : 15 Invalid Drive Number"},
      {"folder without a match", "C:\\NL\\NODELIST",
       [](MemoryHostFs& fs) { fs.AddFile("/dos/c/nl/NODELIST.ZIP", "PK"); },
       "/dos/c/nl/NODELIST : 0 No NODELIST.nnn Found"},
      {"a fifo", "C:\\NL\\NODELIST.003",
       [](MemoryHostFs& fs) { fs.AddOther("/dos/c/nl/NODELIST.003"); },
       "/dos/c/nl/NODELIST.003 : 0 Not A Regular File"},
      {"unreadable", "C:\\NL\\NODELIST",
       [](MemoryHostFs& fs) {
         fs.AddFile("/dos/c/nl/NODELIST.003", ListText(kNodelistHeader, kNodelistBody));
         fs.InjectError(FsOp::kOpenRead, "/dos/c/nl/NODELIST.003", EACCES);
       },
       "/dos/c/nl/NODELIST.003 : 5 File Access Denied"},
      {"folder unreadable", "C:\\NL\\NODELIST",
       [](MemoryHostFs& fs) {
         fs.AddFile("/dos/c/nl/NODELIST.003", ListText(kNodelistHeader, kNodelistBody));
         fs.InjectError(FsOp::kOpenDirectory, "/dos/c/nl", EACCES);
       },
       "C:\\NL\\NODELIST : 5 File Access Denied"},
  };
  for (const Case& c : cases) {
    fs_ = MemoryHostFs("/bbs");
    c.Make(fs_);
    fs_.AddFile("/bbs/points.txt", ListText(kPointlistHeader, kPointlistBody));
    status_.warnings.clear();
    EXPECT_EQ(Names(c.Nodelist, "POINTS.TXT", {{1, 340, 103, 0}, {2, 5020, 1042, 1}}),
              (std::vector<std::string>{"-", "|Point One|Moscow|Pointy One|pointlist"}))
        << c.Name;
    EXPECT_EQ(Describe(status_.warnings), std::vector<std::string>{c.Warning}) << c.Name;
    EXPECT_EQ(result_.NodelistPath, "") << c.Name;
  }
}

TEST_F(NodelistTest, AListThatFailsPartWayKeepsWhatWasRead) {
  const std::string text = ListText(kNodelistHeader, kNodelistBody);
  fs_.AddFile("/bbs/nodelist.txt", text);
  // The read fails past the Hold line of net 340, before zone 2.
  fs_.InjectError(FsOp::kRead, "/bbs/nodelist.txt", EIO, text.find("Zone,2"));
  EXPECT_EQ(Names("NODELIST.TXT", "", {{1, 340, 103, 0}, {2, 2448, 1, 0}}),
            (std::vector<std::string>{"Hold|Holiday BBS|Delta BC|Hol Day|nodelist", "-"}));
  EXPECT_EQ(Describe(status_.warnings),
            std::vector<std::string>{"nodelist.txt : 100 Disk Read Error"});
}

TEST_F(NodelistTest, AStopAskedForWhileALongListIsReadEndsTheRead) {
  // Three blocks' worth of lines: the reader looks for Ctrl-C before each block.
  std::vector<std::string> body = {"Zone,1,Z,X,Y,-,300,", "Host,1,H,X,Y,-,300,"};
  for (int node = 1; node < 6000; ++node) {
    body.push_back("," + std::to_string(node) + ",A_System_Name,Somewhere,A_Sysop,-,300,CM");
  }
  fs_.AddFile("/bbs/nodelist.txt", ListText(";A", body));
  status_.break_at_check = 3;
  EXPECT_THROW((void)Names("NODELIST.TXT", "", {{1, 1, 5999, 0}}), RunEnd);
  status_.break_at_check = 0;
  status_.checks = 0;
  EXPECT_EQ(Names("NODELIST.TXT", "", {{1, 1, 5999, 0}}),
            std::vector<std::string>{"|A System Name|Somewhere|A Sysop|nodelist"});
  EXPECT_GE(status_.checks, 3);
}

TEST_F(NodelistTest, WithAnEmptyQueueTheListsAreOnlyLookedFor) {
  fs_.AddFile("/bbs/nodelist.txt", ListText(";A Day number 3 : 1", kNodelistBody));
  (void)Names("NODELIST.TXT", "POINTS.TXT", {});
  // The missing pointlist is told; the nodelist's wrong CRC is not found, as it is not read.
  EXPECT_EQ(Describe(status_.warnings), std::vector<std::string>{"POINTS.TXT : 2 File Not Found"});
}

}  // namespace
}  // namespace tolvane
