#include "dos/find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/text.h"
#include "dos/error.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

TEST(DosNameTest, OnlyValid83NamesAreShown) {
  for (const std::string_view name :
       {"N-00Q01R.00A", "n-00q01r.00a", "A", "ABCDEFGH.XYZ", "H-POINT.01A", "!#$%&'()",
        "@^_`{}~-.a", "\x82\xFF-X.\x80", "NOEXT"}) {
    EXPECT_TRUE(IsDosName(name)) << name;
  }
  for (const std::string_view name : {"",           ".",         "..",
                                      ".hidden",    "ABCDEFGHI", "NAME.",
                                      "NAME.ABCD",  "A.B.C",     "N-00Q01R.00A~1",
                                      "with space", "A+B",       "A,B",
                                      "A;B",        "A=B",       "A[B]",
                                      "TAB\t",      "A\"B",      "A*",
                                      "A?",         "a|b"}) {
    EXPECT_FALSE(IsDosName(name)) << name;
  }
}

TEST(DosMaskTest, MatchesTheWayMsDosDoes) {
  struct Case {
    std::string_view pattern;
    std::string_view name;
    bool matches;
  };
  for (const Case c : {
           Case{"?-*.*", "N-00Q01R.00A", true},
           Case{"?-*.*", "H-POINT.01A", true},
           Case{"?-*.*", "X-", true},  // with or without an extension
           Case{"?-*.*", "-", false},  // the second character must be "-"
           Case{"?-*.*", "NN-A.B", false},
           Case{"*.*", "ANY", true},
           Case{"*", "ANY", true},
           Case{"*", "ANY.TXT", false},  // no dot: the extension must be empty
           Case{"A?", "A", true},        // "?" matches nothing at the end of its field
           Case{"A?", "AB", true},
           Case{"A?", "ABC", false},
           Case{"A?C", "AC", false},  // but one character before a literal
           Case{"*.?", "X.A", true},
           Case{"*.?", "X", true},
           Case{"*.?", "X.AB", false},
           Case{"a*.txt", "ABC.TXT", true},      // the pattern is upper-cased too
           Case{"?-*.*", "n-00q01r.00a", true},  // and so is the name
           Case{"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
           Case{"AB*CD.*", "ABXYZ.Q", true},  // after "*" the field is done
           Case{"N-00Q01R.00A", "N-00Q01R.00A", true},
           Case{"N-00Q01R.00A", "N-00Q01R.00B", false},
       }) {
    EXPECT_EQ(MatchesDosMask(MakeDosMask(c.pattern), c.name), c.matches)
        << c.pattern << " " << c.name;
  }
}

TEST(PackDateTimeTest, PacksLocalTimeAndClampsTheYears) {
  struct Case {
    HostTime time;
    PackedDateTime packed;
  };
  for (const Case c : {
           Case{{1991, 1, 4, 22, 10, 30}, 0x1624B14FU},
           Case{{1980, 1, 1, 0, 0, 0}, 0x00210000U},
           Case{{1979, 12, 31, 23, 59, 59}, 0x00210000U},
           Case{{1970, 1, 1, 0, 0, 0}, 0x00210000U},
           Case{{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7DU},
           Case{{2108, 1, 1, 0, 0, 0}, 0xFF9FBF7DU},
           Case{{2024, 6, 30, 12, 0, 1}, (44U << 25U) | (6U << 21U) | (30U << 16U) | (12U << 11U)},
           Case{{2016, 12, 31, 23, 59, 60}, (36U << 25U) | (12U << 21U) | (31U << 16U) | 0xBF7DU},
       }) {
    EXPECT_EQ(PackDateTime(c.time), c.packed) << c.time.Year;
  }
}

class DosFindTest : public ::testing::Test {
 protected:
  DosFindTest() { env.Set("TOLVANE_DRIVE_C", "/dos"); }

  // Every entry of one listing, or the number that ended it when not 18.
  std::vector<DosDirEntry> List(std::string_view pattern, std::uint16_t* end = nullptr,
                                std::uint8_t attributes = dos_attribute::kAll) {
    DosFind find(env, fs);
    std::vector<DosDirEntry> entries;
    DosDirEntry entry;
    std::uint16_t result = find.First(pattern, attributes, &entry);
    while (result == 0) {
      entries.push_back(entry);
      result = find.Next(&entry);
    }
    if (end != nullptr) *end = result;
    EXPECT_EQ(find.Next(&entry), dos_error::kNoMoreFiles);
    return entries;
  }
  std::vector<std::string> Names(std::string_view pattern) {
    std::vector<std::string> names;
    for (const DosDirEntry& e : List(pattern)) names.push_back(e.Name.Str());
    return names;
  }

  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
};

TEST_F(DosFindTest, ShowsMatchingFilesAndDirectoriesUpperCased) {
  fs.AddFile("/dos/db/out/n-00q01r.00a", "12345", HostTime{1991, 1, 4, 22, 10, 30});
  fs.AddFile("/dos/db/out/N-00Q01R.00A", "");  // a second entry, differing only in case
  fs.AddDirectory("/dos/db/out/H-POINT.01A", HostTime{2001, 2, 3, 4, 5, 6});
  fs.AddFile("/dos/db/out/README.TXT", "");
  fs.AddFile("/dos/db/out/N-00Q01R.00A.tmp", "");  // not an 8.3 name: never shown
  fs.AddFile("/dos/db/out/X-LONGNAME1.TXT", "");
  fs.AddFile("/dos/db/out/I-", "");
  const std::vector<DosDirEntry> entries = List("C:\\DB\\OUT\\?-*.*");
  ASSERT_EQ(entries.size(), 4U);
  EXPECT_EQ(entries[0].Name.View(), "H-POINT.01A");
  EXPECT_EQ(entries[0].Time, PackDateTime(HostTime{2001, 2, 3, 4, 5, 6}));
  EXPECT_EQ(entries[1].Name.View(), "I-");
  EXPECT_EQ(entries[2].Name.View(), "N-00Q01R.00A");
  EXPECT_EQ(entries[2].Size, 0);
  EXPECT_EQ(entries[3].Name.View(), "N-00Q01R.00A");
  EXPECT_EQ(entries[3].Size, 5);
  EXPECT_EQ(entries[3].Time, 0x1624B14FU);
}

// A listing turns names away early by one character of the pattern: what it shows must
// still be exactly what the whole pattern takes.
TEST_F(DosFindTest, ShowsWhatTheWholePatternTakes) {
  const std::vector<std::string_view> names = {
      "N-00Q01R.00A", "n-00q01r.00a", "-",      "X-", "A.-", "AB",  "ab.c", "A.B", "abc", "A",
      "ABCDEFGH.TXT", "A-B.C",        "NN-A.B", "B",  "X.A", "xb.a"};
  for (const std::string_view name : names) fs.AddFile("/dos/out/" + std::string(name), "");
  for (const std::string_view pattern :
       {"?-*.*", "A*.*", "a*", "?B.*", "?B", "??C*.*", "*.A", "ABCDEFGH.TXT", "X?.*"}) {
    std::vector<std::string> expected;
    for (const std::string_view name : names) {
      if (MatchesDosMask(MakeDosMask(pattern), name)) {
        std::string upper(name);
        for (char& c : upper) c = UpperAscii(c);
        expected.push_back(upper);
      }
    }
    std::vector<std::string> shown = Names("C:\\OUT\\" + std::string(pattern));
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected) << pattern;
  }
}

TEST_F(DosFindTest, DirectoriesNeedTheirAttribute) {
  fs.AddDirectory("/dos/out/N-00Q01R.00A");
  fs.AddFile("/dos/out/N-00Q01R.00B", "");
  EXPECT_EQ(List("C:\\OUT\\*.*", nullptr, 0).size(), 1U);
  EXPECT_EQ(List("C:\\OUT\\*.*").size(), 2U);
}

TEST_F(DosFindTest, LinksAreFollowedAndBrokenOnesSkipped) {
  fs.AddFile("/data/real", "abc");
  fs.AddDirectory("/data/dir");
  fs.AddSymlink("/dos/out/N-00000A.001", "/data/real");
  fs.AddSymlink("/dos/out/N-00000A.002", "/data/dir");
  fs.AddSymlink("/dos/out/N-00000A.003", "/data/missing");
  fs.AddSymlink("/dos/out/N-00000A.004", "N-00000A.005");  // a loop
  fs.AddSymlink("/dos/out/N-00000A.005", "N-00000A.004");
  fs.AddOther("/dos/out/N-00000A.006");  // a fifo, socket or device
  fs.AddFile("/dos/out/N-00000A.007", "");
  fs.InjectError(FsOp::kStat, "/dos/out/N-00000A.007", ENOENT);  // vanished meanwhile
  const std::vector<DosDirEntry> entries = List("C:\\OUT\\?-*.*");
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].Name.View(), "N-00000A.001");
  EXPECT_EQ(entries[0].Size, 3);
  EXPECT_EQ(entries[1].Name.View(), "N-00000A.002");
}

// The fake's status read follows links and may fail on its own, while the entry itself,
// looked at without following it, is there: a link whose target is out of reach.
TEST_F(DosFindTest, LinksWhoseTargetIsOutOfReachArePassedOver) {
  fs.AddFile("/dos/out/N-00000A.001", "abc");
  fs.AddSymlink("/dos/out/N-00000A.002", "/data/" + std::string(300, 'x'));  // ENAMETOOLONG
  fs.AddSymlink("/dos/out/N-00000A.003", "/locked/file");
  fs.InjectError(FsOp::kStat, "/dos/out/N-00000A.003", EACCES);
  fs.AddSymlink("/dos/out/X-NOTQ.TXT", "/failing/file");  // matches, but is no queued mail
  fs.InjectError(FsOp::kStat, "/dos/out/X-NOTQ.TXT", EIO);
  fs.AddSymlink("/dos/out/N-00000A.004", "/gone");  // vanishes after its failed status read
  fs.InjectError(FsOp::kStat, "/dos/out/N-00000A.004", EACCES);
  fs.InjectError(FsOp::kExists, "/dos/out/N-00000A.004", ENOENT);
  fs.AddFile("/dos/out/N-00000A.005", "");
  EXPECT_EQ(Names("C:\\OUT\\?-*.*"), (std::vector<std::string>{"N-00000A.001", "N-00000A.005"}));
}

// A directory that can be read but not searched fails the status read of every entry,
// the entry itself included; that ends the listing as before. So does memory running out.
TEST_F(DosFindTest, ADirectoryThatCannotBeSearchedStillFails) {
  struct Case {
    int stat_error;
    int own_error;
    std::uint16_t result;
  };
  for (const Case c :
       {Case{EACCES, EACCES, 5}, Case{EPERM, EPERM, 5}, Case{EIO, EIO, 162}, Case{ENOMEM, 0, 8}}) {
    MemoryHostFs host{"/bbs"};
    host.AddFile("/dos/out/N-00000A.001", "");
    host.AddSymlink("/dos/out/N-00000A.002", "N-00000A.001");
    for (const char* entry : {"/dos/out/N-00000A.001", "/dos/out/N-00000A.002"}) {
      host.InjectError(FsOp::kStat, entry, c.stat_error);
      if (c.own_error != 0) host.InjectError(FsOp::kExists, entry, c.own_error);
    }
    DosFind find(env, host);
    DosDirEntry entry;
    EXPECT_EQ(find.First("C:\\OUT\\?-*.*", dos_attribute::kAll, &entry), c.result) << c.stat_error;
  }
}

TEST_F(DosFindTest, SizesAreClampedTo31Bits) {
  fs.AddFile("/dos/out/N-00000A.001", "");
  fs.SetReportedSize("/dos/out/N-00000A.001", 5'000'000'000);
  fs.AddFile("/dos/out/N-00000A.002", "");
  fs.SetReportedSize("/dos/out/N-00000A.002", 2'147'483'647);
  const std::vector<DosDirEntry> entries = List("C:\\OUT\\?-*.*");
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].Size, 2147483647);
  EXPECT_EQ(entries[1].Size, 2147483647);
}

TEST_F(DosFindTest, DirectoryTextsFollowThePathRules) {
  fs.AddFile("/dos/db/out/N-00000A.001", "");
  fs.AddFile("/bbs/out/N-00000A.002", "");
  fs.AddFile("/srv/out/N-00000A.003", "");
  fs.AddFile("/dos/N-00000A.004", "");
  fs.AddFile("/bbs/N-00000A.005", "");
  EXPECT_EQ(Names("c:/Db/oUT/?-*.*"), std::vector<std::string>{"N-00000A.001"});
  EXPECT_EQ(Names("OUT\\?-*.*"), std::vector<std::string>{"N-00000A.002"});
  EXPECT_EQ(Names("/SRV/OUT/?-*.*"), std::vector<std::string>{"N-00000A.003"});
  EXPECT_EQ(Names("C:?-*.*"), std::vector<std::string>{"N-00000A.004"});
  EXPECT_EQ(Names("?-*.*"), std::vector<std::string>{"N-00000A.005"});
  // The pattern is never cut, however long the directory text.
  const std::string deep = "/deep/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  fs.AddFile(deep + "/N-00000A.006", "");
  EXPECT_EQ(Names(deep + "/?-*.*"), std::vector<std::string>{"N-00000A.006"});
}

TEST_F(DosFindTest, NothingMatchingEndsWith18) {
  fs.AddDirectory("/dos/empty");
  fs.AddFile("/dos/other/README.TXT", "");
  std::uint16_t end = 0;
  EXPECT_TRUE(List("C:\\EMPTY\\?-*.*", &end).empty());
  EXPECT_EQ(end, dos_error::kNoMoreFiles);
  EXPECT_TRUE(List("C:\\OTHER\\?-*.*", &end).empty());
  EXPECT_EQ(end, dos_error::kNoMoreFiles);
}

TEST_F(DosFindTest, FailuresGiveDosNumbers) {
  fs.AddFile("/dos/file", "");
  fs.AddDirectory("/dos/locked");
  fs.AddDirectory("/dos/busy");
  fs.AddDirectory("/dos/short");
  fs.AddDirectory("/dos/broken");
  fs.AddDirectory("/dos/ejected");
  fs.AddFile("/dos/failing/N-00000A.001", "");
  fs.AddSymlink("/dos/loop", "loop");
  fs.InjectError(FsOp::kOpenDirectory, "/dos/locked", EACCES);
  fs.InjectError(FsOp::kOpenDirectory, "/dos/busy", EMFILE);
  fs.InjectError(FsOp::kOpenDirectory, "/dos/short", ENOMEM);
  fs.InjectError(FsOp::kOpenDirectory, "/dos/ejected", ENOMEDIUM);
  fs.InjectError(FsOp::kReadDirectory, "/dos/broken", EIO, 1);
  // An entry that fails on the host fails both through and without following links.
  fs.InjectError(FsOp::kStat, "/dos/failing/N-00000A.001", EIO);
  fs.InjectError(FsOp::kExists, "/dos/failing/N-00000A.001", EIO);
  struct Case {
    std::string_view pattern;
    std::uint16_t result;
  };
  for (const Case c : {Case{"C:\\MISSING\\?-*.*", 3}, Case{"C:\\MISSING\\DEEPER\\?-*.*", 3},
                       Case{"C:\\FILE\\?-*.*", 3}, Case{"D:\\?-*.*", 3}, Case{"C:\\LOOP\\?-*.*", 3},
                       Case{"C:\\LOCKED\\?-*.*", 5}, Case{"C:\\BUSY\\?-*.*", 4},
                       Case{"C:\\SHORT\\?-*.*", 8}, Case{"C:\\EJECTED\\?-*.*", 152},
                       Case{"C:\\BROKEN\\?-*.*", 162}, Case{"C:\\FAILING\\?-*.*", 162}}) {
    std::uint16_t end = 0;
    EXPECT_TRUE(List(c.pattern, &end).empty()) << c.pattern;
    EXPECT_EQ(end, c.result) << c.pattern;
  }
}

TEST(DosErrorTest, ListingErrorsWithoutAMessageOfTheirOwn) {
  struct Case {
    int host;
    std::uint16_t dos;
  };
  for (const Case c :
       {Case{ENOENT, 3}, Case{ENOTDIR, 3}, Case{ENAMETOOLONG, 3}, Case{ELOOP, 3}, Case{EACCES, 5},
        Case{EPERM, 5}, Case{EMFILE, 4}, Case{ENFILE, 4}, Case{ENOMEM, 8}, Case{EBADF, 162},
        Case{EROFS, 162}, Case{EIO, 162}, Case{ENODEV, 152}}) {
    EXPECT_EQ(DosErrorFromFind(c.host), c.dos) << c.host;
  }
}

}  // namespace
}  // namespace tolvane
