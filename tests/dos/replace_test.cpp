#include "dos/replace.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <memory>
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
  std::uint16_t Replace(const std::string& directory = "C:\\BBS\\") {
    const std::array<ReplacementFile, 2> files = {
        {{directory + "Tolvane.Asc", "new plain"}, {directory + "Tolvane.Ans", "new ansi"}}};
    return ReplaceFiles(files, env, fs);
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
  ASSERT_EQ(fs.CreateNew(TemporaryPath("/dos/bbs/Tolvane.Asc", 1), &other_run), 0);
  ASSERT_EQ(other_run->Write("someone else's"), 0);
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents(TemporaryPath("/dos/bbs/Tolvane.Asc", 1)), "someone else's");
}

TEST_F(ReplaceFilesTest, WhatAKilledRunLeftBehindIsTakenOver) {
  for (const char* name : {"Tolvane.Asc", "Tolvane.Ans"}) {
    std::unique_ptr<HostWriter> killed_run;
    ASSERT_EQ(fs.CreateNew(TemporaryPath(std::string("/dos/bbs/") + name, 1), &killed_run), 0);
    ASSERT_EQ(killed_run->Write("half a bull"), 0);
  }
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "new ansi");
}

TEST_F(ReplaceFilesTest, FailuresLeaveThePreviousFilesAndNoTemporaryFile) {
  const std::string plain_temporary = TemporaryPath("/dos/bbs/Tolvane.Asc", 1);
  const std::string ansi_temporary = TemporaryPath("/dos/bbs/Tolvane.Ans", 1);
  struct Case {
    const char* what;
    FsOp op;
    std::string path;
    int error;
    std::uint16_t result;
  };
  for (const Case& c : {
           Case{"plain create", FsOp::kCreate, plain_temporary, EACCES, 5},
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
  ExpectUntouched();
}

TEST(TemporaryPathTest, HiddenBesideItsTarget) {
  EXPECT_EQ(TemporaryPath("/dos/bbs/Tolvane.Asc", 1), "/dos/bbs/.Tolvane.Asc.1.tmp");
  EXPECT_EQ(TemporaryPath("Tolvane.Ans", 12), ".Tolvane.Ans.12.tmp");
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
