// The built program listing real outbound directories that hold odd entries, or that
// change under it while it lists them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/bbs_system.h"
#include "support/child_process.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::SystemCall;

// The rows of a plain bulletin, without their dates.
std::vector<std::string> Rows(const std::string& plain) {
  const std::vector<std::string> lines = testing::SplitReportLines(plain);
  std::vector<std::string> rows;
  for (std::size_t i = 7; i + 5 < lines.size(); ++i) rows.push_back(lines[i].substr(0, 58));
  return rows;
}

std::string Row(const std::string& address, const std::string& flags, std::int64_t size) {
  std::string row = address + std::string(24 - address.size(), ' ') + flags;
  const std::string digits = std::to_string(size);
  return row + std::string(7 - digits.size(), ' ') + digits + "   ";
}

// What a listing reports as the size of a directory depends on the file system.
std::int64_t DirectorySize(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_size;
}

std::string CountLine(int count) {
  return "\n " + std::to_string(count) + " Packet/Xmail Queue Entrie(s) Found\n";
}

class ScanFaultTest : public ::testing::Test {
 protected:
  testing::BbsSystem bbs_;
};

TEST_F(ScanFaultTest, OddEntriesArePassedOverOrTakenAsTheirBytesSay) {
  const fs::path out = bbs_.Outbound("OUT");
  bbs_.Queue("OUT", "N-00206Y.064", 50);
  bbs_.Queue("OUT", "c-00206y.065", 60);  // seen upper-cased
  // Not 8.3: never seen, however many.
  for (int i = 0; i < 300; ++i) bbs_.Queue("OUT", "N-00206Y.064." + std::to_string(i), 1);
  bbs_.Queue("OUT", "queued mail.txt", 1);
  // Bytes that are no UTF-8: an 8.3 name of DOS characters, and one that is not 8.3.
  bbs_.Queue("OUT", "N-\xE9\xE9\xE9\xE9\xE9\xE9.\xE9\xE9\xE9", 70);
  bbs_.Queue("OUT", "N-\xFF\xFE long \x80", 1);
  // Links: dangling, in a loop, to a file, to a directory; a fifo; a directory.
  fs::create_symlink("nowhere", out / "N-00206Y.066");
  fs::create_symlink("N-00206Y.068", out / "N-00206Y.067");
  fs::create_symlink("N-00206Y.067", out / "N-00206Y.068");
  bbs_.Queue("PKT", "README", 80);
  fs::create_symlink("../PKT/README", out / "H-00206Y.069");
  fs::create_directory(bbs_.Outbound("PKT") / "SUB");
  fs::create_symlink("../PKT/SUB", out / "I-00206Y.06A");
  ASSERT_EQ(::mkfifo((out / "N-00206Y.06B").c_str(), 0644), 0);
  fs::create_directory(out / "H-POINT.001");
  const std::int64_t directory = DirectorySize(out / "H-POINT.001");

  const ChildResult result = testing::RunChild(bbs_.Command());
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find(CountLine(6)), std::string::npos) << result.Out;
  EXPECT_EQ(Rows(bbs_.Plain()), (std::vector<std::string>{
                                    Row("-17091:-17091/-17091.0", "- - - -   - N - -   -   ", 70),
                                    Row("  2:250/1.1", "- - - -   H - - -   -   ", directory),
                                    Row("  2:250/220.0", "- - - -   - N - -   -   ", 50),
                                    Row("  2:250/221.0", "- - - -   - - C -   -   ", 60),
                                    Row("  2:250/225.0", "- - - -   H - - -   -   ", 80),
                                    Row("  2:250/226.0", "- - - -   - - - I   -   ", directory),
                                }));
}

// A busy outbound is read from the kernel in many blocks; entries at every place in them,
// the first and the last included, are seen once each.
TEST_F(ScanFaultTest, ABusyOutboundIsSeenWholeAcrossManyReadBlocks) {
  const std::string long_tail(60, 'x');
  int queued = 0;
  for (int i = 0; i < 4000; ++i) {
    if (i % 100 == 0 || i == 3999) {
      char name[16];
      std::snprintf(name, sizeof name, "N-%03X06Y.0%02X", i / 100, queued++ % 256);
      bbs_.Queue("OUT", name, 1);
    } else {
      bbs_.Queue("OUT", "bundle" + std::to_string(i) + long_tail, 0);
    }
  }
  const ChildResult result = testing::RunChild(bbs_.Command());
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find(CountLine(queued)), std::string::npos) << result.Out;
}

TEST_F(ScanFaultTest, AnOutboundPathThatIsNoDirectoryEndsWithPathNotFound) {
  const fs::path pkt = bbs_.Outbound("PKT");
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a file", [&] { testing::WriteWholeFile(pkt, "a file"); }},
      {"a dangling link", [&] { fs::create_symlink("nowhere", pkt); }},
      {"a link to itself", [&] { fs::create_symlink("PKT", pkt); }},
  };
  for (const auto& [what, make] : cases) {
    fs::remove_all(pkt);
    make();
    const ChildResult result = testing::RunChild(bbs_.Command());
    EXPECT_EQ(result.ExitCode, 3) << what;
    EXPECT_EQ(result.Err, " Path Not Found C:\\DB\\PKT\\\n") << what;
    EXPECT_TRUE(bbs_.BulletinNames().empty()) << what;
  }
}

// A link is passed over, like a dangling one, when what it points to cannot be looked at,
// whatever its name.
TEST_F(ScanFaultTest, LinksWhoseTargetNameIsTooLongArePassedOver) {
  const fs::path out = bbs_.Outbound("OUT");
  bbs_.Queue("OUT", "N-00206Y.064", 50);
  const std::string too_long = "../" + std::string(300, 'x') + "/N-00206Y.065";
  fs::create_symlink(too_long, out / "N-00206Y.065");
  fs::create_symlink(too_long, out / "X-NOTQ.TXT");  // matches the listing, is no mail
  fs::create_symlink(too_long, bbs_.Outbound("PKT") / "N-00206Y.066");
  const ChildResult result = testing::RunChild(bbs_.Command());
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find(CountLine(1)), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find(" No Outbounds In Directory C:\\DB\\PKT\\\n"), std::string::npos)
      << result.Out;
}

// Permissions hold for the program only when it does not run as root: as root the run is
// made as the user nobody.
class ScanPermissionTest : public ScanFaultTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) return;
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || !fs::exists(kSetpriv)) {
      GTEST_SKIP() << "running as root, with no user nobody or no setpriv to become it";
    }
    user_ = *nobody;
    // The run's files, readable by all, and a bulletin folder that the user may write.
    const fs::path top = bbs_.Config().parent_path();
    fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(bbs_.Bulletins(), fs::perms::all);
  }
  [[nodiscard]] testing::ChildRun Command() const {
    testing::ChildRun run = bbs_.Command();
    if (user_) {
      run.Args[0] = testing::CopyOfProgram(bbs_.Config().parent_path()).string();
      run.Args.insert(run.Args.begin(),
                      {kSetpriv, "--reuid=" + std::to_string(user_->pw_uid),
                       "--regid=" + std::to_string(user_->pw_gid), "--clear-groups"});
    }
    return run;
  }

 private:
  static constexpr const char* kSetpriv = "/usr/bin/setpriv";
  std::optional<struct passwd> user_;
};

TEST_F(ScanPermissionTest, ALinkIntoAFolderThatCannotBeSearchedIsPassedOver) {
  const fs::path out = bbs_.Outbound("OUT");
  const fs::path locked = bbs_.Outbound("LOCKED");
  fs::create_directory(locked);
  testing::WriteWholeFile(locked / "N-00206Y.065", "locked away");
  fs::permissions(locked, fs::perms::none);
  bbs_.Queue("OUT", "N-00206Y.064", 50);
  fs::create_symlink("../LOCKED/N-00206Y.065", out / "N-00206Y.065");
  fs::create_symlink("../LOCKED/N-00206Y.065", out / "X-NOTQ.TXT");
  const ChildResult result = testing::RunChild(Command());
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find(CountLine(1)), std::string::npos) << result.Out;
  EXPECT_EQ(Rows(bbs_.Plain()), (std::vector<std::string>{
                                    Row("  2:250/220.0", "- - - -   - N - -   -   ", 50),
                                }));
}

// Readable but not searchable: the names are there, and not one of them can be looked
// at, links or not. Not readable at all: not even the names.
TEST_F(ScanPermissionTest, AnOutboundThatCannotBeSearchedOrReadIsAccessDenied) {
  const fs::path pkt = bbs_.Outbound("PKT");
  bbs_.Queue("PKT", "N-00206Y.064", 50);
  fs::create_symlink("N-00206Y.064", pkt / "N-00206Y.065");
  for (const fs::perms mode :
       {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, fs::perms::none}) {
    fs::permissions(pkt, mode);
    const ChildResult result = testing::RunChild(Command());
    fs::permissions(pkt, fs::perms::owner_all);
    EXPECT_EQ(result.ExitCode, 3) << static_cast<int>(mode);
    EXPECT_EQ(result.Err, " Access Denied\n") << static_cast<int>(mode);
    EXPECT_TRUE(bbs_.BulletinNames().empty()) << static_cast<int>(mode);
  }
}

TEST_F(ScanFaultTest, EntriesThatVanishOrChangeWhileTheDirectoryIsRead) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  const fs::path out = bbs_.Outbound("OUT");
  for (const char* name : {"N-00206Y.001", "N-00206Y.002", "N-00206Y.003", "N-00206Y.004",
                           "N-00206Y.005", "N-00206Y.006"}) {
    bbs_.Queue("OUT", name, 10);
  }
  // Once the names are read, before the first of them is looked at: whatever the order of
  // the listing, every entry has changed by the time it is looked at.
  bool changed = false;
  const auto change = [&](const SystemCall& call) {
    const bool entry_status = call.Number == SYS_newfstatat &&
                              call.Args[0] != static_cast<std::uint64_t>(AT_FDCWD) &&
                              call.Args[3] == 0;
    if (!entry_status || changed) return 0;
    changed = true;
    fs::remove(out / "N-00206Y.001");
    fs::remove(out / "N-00206Y.002");
    testing::WriteWholeFile(out / "N-00206Y.003", std::string(7777, 'y'));
    fs::remove(out / "N-00206Y.004");
    ::mkfifo((out / "N-00206Y.004").c_str(), 0644);
    fs::remove(out / "N-00206Y.005");
    fs::create_symlink("gone", out / "N-00206Y.005");
    fs::remove(out / "N-00206Y.006");
    fs::create_directory(out / "N-00206Y.006");
    return 0;
  };
  const ChildResult result = testing::RunChildTraced(bbs_.Command(), change);
  ASSERT_TRUE(changed);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_NE(result.Out.find(CountLine(2)), std::string::npos) << result.Out;
  EXPECT_EQ(Rows(bbs_.Plain()),
            (std::vector<std::string>{
                Row("  2:250/3.0", "- - - -   - N - -   -   ", 7777),
                Row("  2:250/6.0", "- - - -   - N - -   -   ", DirectorySize(out / "N-00206Y.006")),
            }));
}

}  // namespace
}  // namespace tolvane
