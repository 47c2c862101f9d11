#include "dos/replace.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/path.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

class ReplaceFilesTest : public ::testing::Test {
 protected:
  ReplaceFilesTest() {
    env.Set("TOLVANE_DRIVE_C", "/dos");
    fs.AddFile("/dos/bbs/Tolvane.Asc", "old plain");
    fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
  }
  static std::array<ReplacementFile, 2> Files(const std::string& directory = "C:\\BBS\\") {
    return {{{directory + "Tolvane.Asc", "new plain"}, {directory + "Tolvane.Ans", "new ansi"}}};
  }
  std::uint16_t Replace(const std::string& directory = "C:\\BBS\\") {
    return ReplaceFiles(Files(directory), env, fs);
  }
  std::string Contents(const std::string& path) {
    const auto* node = fs.Find(path);
    return node == nullptr ? "<missing>" : node->Data;
  }
  void ExpectUntouched() {
    EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "old plain");
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "old ansi");
  }

  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
};

TEST_F(ReplaceFilesTest, ReplacesBothAndLeavesNothingElse) {
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "new ansi");
}

TEST_F(ReplaceFilesTest, CreatesNewFilesWithTheGivenCase) {
  fs.AddDirectory("/dos/empty");
  EXPECT_EQ(Replace("C:\\EMPTY\\"), 0);
  EXPECT_EQ(fs.List("/dos/empty"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

TEST_F(ReplaceFilesTest, AnExistingNameInAnotherCaseIsTheOneReplaced) {
  fs.AddFile("/dos/upper/TOLVANE.ASC", "old");
  fs.AddFile("/dos/upper/tolvane.ans", "old");
  EXPECT_EQ(Replace("C:\\UPPER\\"), 0);
  EXPECT_EQ(fs.List("/dos/upper"), (std::vector<std::string>{"TOLVANE.ASC", "tolvane.ans"}));
  EXPECT_EQ(Contents("/dos/upper/TOLVANE.ASC"), "new plain");
  EXPECT_EQ(Contents("/dos/upper/tolvane.ans"), "new ansi");
}

TEST_F(ReplaceFilesTest, ATemporaryFileInUseIsSteppedOver) {
  std::unique_ptr<HostWriter> other_run;
  ASSERT_EQ(fs.CreateNew(TemporaryPath("/dos/bbs/Tolvane.Asc", "000001"), &other_run), 0);
  ASSERT_EQ(other_run->Write("someone else's"), 0);
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents(TemporaryPath("/dos/bbs/Tolvane.Asc", "000001")), "someone else's");
}

// Of the files named like temporary files, those a killed run of this user left go; one
// in use, another user's, one of another name and a link stay. (A file that one of the
// targets is stays too: "to a file named like the other's temporary file" below.)
TEST_F(ReplaceFilesTest, WhatKilledRunsLeftBehindIsRemoved) {
  fs.AddDirectory("/web");
  for (const char* path : {"/dos/bbs/.Tolvane.Asc.1.tmp", "/dos/bbs/.Tolvane.Asc.aB3xYz90QqWe.tmp",
                           "/dos/bbs/.Tolvane.Ans.7.tmp", "/web/.tolvane.asc.x1.tmp"}) {
    std::unique_ptr<HostWriter> killed_run;
    ASSERT_EQ(fs.CreateNew(path, &killed_run), 0);
    ASSERT_EQ(killed_run->Write("half a bull"), 0);
  }
  std::unique_ptr<HostWriter> running;
  ASSERT_EQ(fs.CreateNew("/dos/bbs/.Tolvane.Ans.running.tmp", &running), 0);
  fs.AddFile("/dos/bbs/.Tolvane.Asc.others.tmp", "another user's");
  fs.SetOwner("/dos/bbs/.Tolvane.Asc.others.tmp", 3000, 3000);
  fs.AddSymlink("/dos/bbs/.Tolvane.Asc.link.tmp", "/web/tolvane.asc");
  fs.AddFile("/dos/bbs/.Tolvane.Asc.not-ours.tmp", "");
  fs.AddFile("/dos/bbs/.Tolvane.Asc..tmp", "");
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(fs.List("/dos/bbs"),
            (std::vector<std::string>{".Tolvane.Ans.running.tmp", ".Tolvane.Asc..tmp",
                                      ".Tolvane.Asc.link.tmp", ".Tolvane.Asc.not-ours.tmp",
                                      ".Tolvane.Asc.others.tmp", "Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_NE(fs.Find("/web/.tolvane.asc.x1.tmp"), nullptr);  // no target's folder
}

TEST_F(ReplaceFilesTest, FailuresLeaveThePreviousFilesAndNoTemporaryFile) {
  // The fake's texts are counted: the plain one is made first.
  const std::string plain_temporary = TemporaryPath("/dos/bbs/Tolvane.Asc", "000001");
  const std::string ansi_temporary = TemporaryPath("/dos/bbs/Tolvane.Ans", "000002");
  struct Case {
    const char* what;
    FsOp op;
    std::string path;
    int error;
    std::uint16_t result;
  };
  for (const Case& c : {
           Case{"plain create", FsOp::kCreate, plain_temporary, EACCES, 5},
           Case{"plain owner and mode", FsOp::kIdentity, plain_temporary, EIO, 162},
           Case{"ansi owner and mode over quota", FsOp::kIdentity, ansi_temporary, EDQUOT, 101},
           Case{"ansi create", FsOp::kCreate, ansi_temporary, EIO, 162},
           Case{"ansi create on a full disk", FsOp::kCreate, ansi_temporary, ENOSPC, 101},
           Case{"plain write", FsOp::kWrite, plain_temporary, ENOSPC, 101},
           Case{"ansi write", FsOp::kWrite, ansi_temporary, EFBIG, 101},
           Case{"plain close", FsOp::kClose, plain_temporary, EIO, 101},
           Case{"ansi close", FsOp::kClose, ansi_temporary, EIO, 101},
           Case{"plain rename", FsOp::kRename, plain_temporary, EACCES, 5},
       }) {
    fs = MemoryHostFs{"/bbs"};
    fs.AddFile("/dos/bbs/Tolvane.Asc", "old plain");
    fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
    fs.InjectError(c.op, c.path, c.error, 3);
    EXPECT_EQ(Replace(), c.result) << c.what;
    ExpectUntouched();
  }
}

TEST_F(ReplaceFilesTest, PathsThatCannotHoldTheFiles) {
  fs.AddDirectory("/dos/dirs/Tolvane.Ans");
  fs.AddFile("/dos/plain", "");
  EXPECT_EQ(Replace("C:\\DIRS\\"), dos_error::kAccessDenied);
  EXPECT_EQ(fs.List("/dos/dirs"), std::vector<std::string>{"Tolvane.Ans"});
  EXPECT_EQ(Replace("C:\\MISSING\\"), dos_error::kPathNotFound);
  EXPECT_EQ(Replace("C:\\PLAIN\\"), dos_error::kPathNotFound);
  EXPECT_EQ(Replace("Q:\\"), dos_error::kInvalidDrive);
  fs.AddSymlink("/dos/linked/Tolvane.Asc", "../dirs");
  EXPECT_EQ(Replace("C:\\LINKED\\"), dos_error::kAccessDenied);
  EXPECT_EQ(fs.List("/dos/linked"), std::vector<std::string>{"Tolvane.Asc"});
  ExpectUntouched();
}

TEST_F(ReplaceFilesTest, StagedFilesAreCompleteAndOnlyCommittingPutsThemInPlace) {
  {
    StagedFiles staged;
    ASSERT_EQ(StageFiles(Files(), env, fs, &staged), 0);
    const std::vector<std::string> names = fs.List("/dos/bbs");
    ASSERT_EQ(names.size(), 4U);
    EXPECT_EQ(Contents("/dos/bbs/" + names[1]), "new plain");
    EXPECT_EQ(Contents("/dos/bbs/" + names[0]), "new ansi");
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "old plain");
  }
  ExpectUntouched();  // given up: nothing is left of them
  StagedFiles staged;
  ASSERT_EQ(StageFiles(Files(), env, fs, &staged), 0);
  EXPECT_EQ(CommitStagedFiles(staged, fs), 0);
  EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "new ansi");
}

TEST_F(ReplaceFilesTest, TheNewFileTakesTheModeAndWhatMayBeSetOfTheOwner) {
  struct Case {
    const char* what;
    std::uint32_t user;  // of the process
    std::uint32_t mode, owner, group;
  };
  for (const Case& c : {Case{"a user sets the group", 1000, 0640, 1000, 4000},
                        Case{"root sets the owner too", 0, 0604, 3000, 4000}}) {
    fs.SetProcessUser(c.user);
    fs.AddFile("/dos/bbs/Tolvane.Asc", "old plain");
    fs.SetMode("/dos/bbs/Tolvane.Asc", c.mode);
    fs.SetOwner("/dos/bbs/Tolvane.Asc", 3000, c.group);
    ASSERT_EQ(Replace(), 0) << c.what;
    const auto* replaced = fs.Find("/dos/bbs/Tolvane.Asc");
    EXPECT_EQ(replaced->Mode, c.mode) << c.what;
    EXPECT_EQ(replaced->Owner, c.owner) << c.what;
    EXPECT_EQ(replaced->Group, c.group) << c.what;
  }
  fs.SetProcessUser(1000);
  fs.AddDirectory("/dos/empty");
  ASSERT_EQ(Replace("C:\\EMPTY\\"), 0);
  const auto* created = fs.Find("/dos/empty/Tolvane.Asc");
  EXPECT_EQ(created->Mode, 0644U);
  EXPECT_EQ(created->Owner, 1000U);
}

// Every entry below `dir`: its kind and contents (a link's target).
using Snapshot = std::map<std::string, std::pair<MemoryHostFs::NodeKind, std::string>>;
void TakeSnapshot(const MemoryHostFs& fs, const std::string& dir, Snapshot* out) {
  for (const std::string& name : fs.List(dir)) {
    const std::string path = dir == "/" ? "/" + name : dir + "/" + name;
    const auto* node = fs.Find(path);
    (*out)[path] = {node->Kind, node->Data};
    if (node->Kind == MemoryHostFs::NodeKind::kDirectory) TakeSnapshot(fs, path, out);
  }
}

TEST_F(ReplaceFilesTest, ALinkIsFollowedOnlyWhereThatIsSafe) {
  using Fs = MemoryHostFs;
  const std::string own = "/dos/bbs/Tolvane.Asc";
  const std::string web = "/web/tolvane.asc";
  struct Case {
    const char* what;
    std::function<void(Fs&)> make;  // makes the plain bulletin a link
    std::string replaced;           // what ends up with the new plain bulletin
  };
  const Case cases[] = {
      {"a link of the process's user",
       [](Fs& f) { f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc"); }, web},
      {"relative", [](Fs& f) { f.AddSymlink("/dos/bbs/Tolvane.Asc", "../../web/./tolvane.asc"); },
       web},
      {"a link of the folder's owner",
       [](Fs& f) {
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc");
         f.SetOwner("/dos/bbs/Tolvane.Asc", 3000, 3000);
         f.SetOwner("/dos/bbs", 3000, 3000);
       },
       web},
      {"a link of another user",
       [](Fs& f) {
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc");
         f.SetOwner("/dos/bbs/Tolvane.Asc", 3000, 3000);
       },
       own},
      {"a chain",
       [](Fs& f) {
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/link");
         f.AddSymlink("/web/link", "tolvane.asc");
       },
       web},
      {"a chain through a link of another user",
       [](Fs& f) {
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/link");
         f.AddSymlink("/web/link", "tolvane.asc");
         f.SetOwner("/web/link", 3000, 3000);
       },
       own},
      {"dangling", [](Fs& f) { f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/missing"); }, own},
      {"a loop",
       [](Fs& f) {
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/a");
         f.AddSymlink("/web/a", "b");
         f.AddSymlink("/web/b", "a");
       },
       own},
      {"to a fifo, which is written into",
       [](Fs& f) {
         f.AddOther("/web/fifo");
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/fifo");
       },
       "/web/fifo"},
      {"to a fifo of another user in a sticky folder",
       [](Fs& f) {
         f.AddOther("/web/fifo");
         f.SetOwner("/web/fifo", 3000, 3000);
         f.SetMode("/web", 01777);
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/fifo");
       },
       own},
      {"to the other bulletin", [](Fs& f) { f.AddSymlink("/dos/bbs/Tolvane.Asc", "Tolvane.Ans"); },
       own},
      {"while the other bulletin is a link through it",
       [](Fs& f) {
         f.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc");
         f.AddSymlink("/dos/bbs/Tolvane.Ans", "Tolvane.Asc");
       },
       web},
      {"to a file named like the other's temporary file",
       [](Fs& f) {
         f.AddFile("/dos/bbs/.Tolvane.Ans.1.tmp", "left behind");
         f.AddSymlink("/dos/bbs/Tolvane.Asc", ".Tolvane.Ans.1.tmp");
       },
       "/dos/bbs/.Tolvane.Ans.1.tmp"},
  };
  for (const Case& c : cases) {
    fs = MemoryHostFs{"/bbs"};
    fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
    fs.AddFile(web, "old web");
    fs.SetMode(web, 0640);
    fs.SetOwner(web, 1000, 4000);
    c.make(fs);
    Snapshot before;
    TakeSnapshot(fs, "/", &before);
    ASSERT_EQ(Replace(), 0) << c.what;
    Snapshot after;
    TakeSnapshot(fs, "/", &after);
    // The same names, no temporary file among them, and only the two replaced changed.
    std::set<std::string> names;
    for (const auto& entry : before) names.insert(entry.first);
    for (const auto& entry : after) names.insert(entry.first);
    for (const std::string& name : names) {
      auto expected =
          before.contains(name) ? before.at(name) : std::pair{Fs::NodeKind::kOther, std::string()};
      if (name == c.replaced) {
        expected = {before.contains(name) && before.at(name).first == Fs::NodeKind::kOther
                        ? Fs::NodeKind::kOther
                        : Fs::NodeKind::kFile,
                    "new plain"};
      }
      if (name == "/dos/bbs/Tolvane.Ans") expected = {Fs::NodeKind::kFile, "new ansi"};
      EXPECT_TRUE(after.contains(name) && after.at(name) == expected) << c.what << ": " << name;
    }
    if (c.replaced == web) {
      EXPECT_EQ(fs.Find(web)->Mode, 0640U) << c.what;
      EXPECT_EQ(fs.Find(web)->Group, 4000U) << c.what;
    }
  }
}

TEST(TemporaryPathTest, HiddenBesideItsTarget) {
  EXPECT_EQ(TemporaryPath("/dos/bbs/Tolvane.Asc", "1"), "/dos/bbs/.Tolvane.Asc.1.tmp");
  EXPECT_EQ(TemporaryPath("Tolvane.Ans", "x9Z"), ".Tolvane.Ans.x9Z.tmp");
  for (const char* name : {".Tolvane.Asc.1.tmp", ".Tolvane.Asc.aB3xYz90QqWe.tmp"}) {
    EXPECT_TRUE(IsTemporaryName(name, "Tolvane.Asc")) << name;
  }
  for (const char* name :
       {"Tolvane.Asc.1.tmp", ".Tolvane.Asc..tmp", ".Tolvane.Asc.1.tmp~", ".Tolvane.Asc.a-b.tmp",
        ".Tolvane.Ans.1.tmp", ".Tolvane.Asc.tmp", ".TOLVANE.ASC.1.tmp", ".Tolvane.AscX1.tmp"}) {
    EXPECT_FALSE(IsTemporaryName(name, "Tolvane.Asc")) << name;
  }
}

TEST(CurrentDirectoryTextTest, DriveTextsInsideMappedDrivesOtherwiseTheHostPath) {
  struct Case {
    const char* cwd;
    const char* text;
  };
  MemoryEnvironment env;
  env.Set("TOLVANE_DRIVE_B", "/srv/dos/");
  env.Set("TOLVANE_DRIVE_C", "/srv/dos");
  env.Set("TOLVANE_DRIVE_D", "/srv/dos/bbs");
  env.Set("TOLVANE_DRIVE_E", "");
  for (const Case c : {Case{"/srv/dos", "B:\\"}, Case{"/srv/dos/bbs/files", "B:\\bbs\\files"},
                       Case{"/srv/dosx", "/srv/dosx"}, Case{"/home/sysop/bbs", "/home/sysop/bbs"},
                       Case{"/", "/"}}) {
    MemoryHostFs fs{c.cwd};
    EXPECT_EQ(CurrentDirectoryText(env, fs), c.text) << c.cwd;
  }
  env.Set("TOLVANE_DRIVE_R", "/");
  MemoryHostFs root{"/"};
  EXPECT_EQ(CurrentDirectoryText(env, root), "R:\\");
  MemoryHostFs home{"/home/sysop"};
  EXPECT_EQ(CurrentDirectoryText(env, home), "R:\\home\\sysop");
}

}  // namespace
}  // namespace tolvane
