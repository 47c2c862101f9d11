// The built program replacing its bulletins on the real disk: while other runs do the
// same in the same directory or take over temporary files that look abandoned, and over
// bulletins whose mode, owner and links must survive the replacement.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix_host_fs.h"
#include "support/bbs_system.h"
#include "support/child_process.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::ChildRun;
using testing::ReadWholeFile;

// The lines of a bulletin but the system line, which holds the minute of the run.
std::vector<std::string> WithoutClock(const std::string& bulletin) {
  std::vector<std::string> lines = testing::SplitReportLines(bulletin);
  if (lines.size() > 3) lines.erase(lines.begin() + 3);
  return lines;
}

// Who a run is started as, when not as the test itself (which must be root then).
struct RunAs {
  uid_t User = 0;
  gid_t Group = 0;
  gid_t OtherGroup = 0;  // the one supplementary group
};

// A run started and not yet waited for, with its output in a file.
class StartedRun {
 public:
  StartedRun(const ChildRun& run, const fs::path& output, std::optional<RunAs> as = std::nullopt)
      : out_(output.string() + ".out") {
    std::vector<std::string> args = run.Args;
    std::vector<std::string> env = run.Env;
    const auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> list;
      for (std::string& text : texts) list.push_back(text.data());
      list.push_back(nullptr);
      return list;
    };
    const std::vector<char*> argv = pointers(args);
    const std::vector<char*> envp = pointers(env);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::chdir(run.Directory.c_str()) != 0) ::_exit(127);
      if (as && (::setgroups(1, &as->OtherGroup) != 0 || ::setgid(as->Group) != 0 ||
                 ::setuid(as->User) != 0)) {
        ::_exit(126);
      }
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;
  StartedRun(StartedRun&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)), out_(std::move(other.out_)) {}
  StartedRun& operator=(StartedRun&&) = delete;
  ~StartedRun() { (void)Wait(); }

  // True once it has ended.
  bool Done() {
    if (pid_ < 0) return true;
    if (::waitpid(pid_, &status_, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }
  // Its exit code (-1 when a signal ended it) and its output.
  std::pair<int, std::string> Wait() {
    if (pid_ >= 0 && ::waitpid(pid_, &status_, 0) == pid_) pid_ = -1;
    return {WIFEXITED(status_) ? WEXITSTATUS(status_) : -1, ReadWholeFile(out_)};
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  std::string out_;
};

// A BBS on the disk, with the bulletins of a first run learned.
class ReplacingBulletinsTest : public ::testing::Test {
 protected:
  ReplacingBulletinsTest() {
    bbs_.Queue("OUT", "H-00206Y.064", 50);
    bbs_.Queue("PKT", "N-00206Y.064", 100);
    bbs_.Queue("PKT", "C-00Q01R.00A", 2000);
    const ChildResult first = testing::RunChild(bbs_.Command());
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    plain_ = WithoutClock(bbs_.Plain());
    ansi_ = WithoutClock(bbs_.Ansi());
  }
  // Both bulletins as a reader finds them are complete ones.
  [[nodiscard]] bool Complete() const {
    return WithoutClock(bbs_.Plain()) == plain_ && WithoutClock(bbs_.Ansi()) == ansi_;
  }
  void ExpectComplete(const std::string& when) const {
    EXPECT_EQ(WithoutClock(bbs_.Plain()), plain_) << when;
    EXPECT_EQ(WithoutClock(bbs_.Ansi()), ansi_) << when;
  }
  void ExpectNoTemporaryFile(const std::string& when) const {
    EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}))
        << when;
  }

  testing::BbsSystem bbs_;
  std::vector<std::string> plain_;
  std::vector<std::string> ansi_;
};

class OverlappingRunsTest : public ReplacingBulletinsTest {};

// Runs that overlap (cron jobs, a manual run during a scheduled one) each find their own
// temporary files and never take over one that another run is still writing. Before each
// run locked the file it had created, about one run in twenty failed here, within the
// first few rounds.
TEST_F(OverlappingRunsTest, ManyRunsAtOnceAllSucceedAndLeaveCompleteBulletins) {
  constexpr int kRounds = 20;
  constexpr int kRunsAtOnce = 8;
  const fs::path outputs = bbs_.Config().parent_path();
  for (int round = 0; round < kRounds; ++round) {
    const std::string when = "round " + std::to_string(round);
    std::vector<StartedRun> runs;
    for (int i = 0; i < kRunsAtOnce; ++i) {
      runs.emplace_back(bbs_.Command(), outputs / ("run-" + std::to_string(i)));
    }
    // A BBS that shows the bulletins meanwhile never finds one half written.
    bool always_complete = true;
    while (!std::all_of(runs.begin(), runs.end(), [](StartedRun& run) { return run.Done(); })) {
      always_complete = always_complete && Complete();
    }
    EXPECT_TRUE(always_complete) << when << ": a bulletin was found incomplete";
    for (StartedRun& run : runs) {
      const auto [exit_code, output] = run.Wait();
      EXPECT_EQ(exit_code, 0) << when << ":\n" << output;
    }
    ExpectComplete(when);
    ExpectNoTemporaryFile(when);
    if (HasFailure()) break;
  }
}

// Another run may take over a temporary file that looks abandoned at any moment of this
// run: the one this run is writing is never taken from it.
TEST_F(OverlappingRunsTest, ATakeOverAtAnySystemCallNeverTakesTheFileThatIsBeingWritten) {
  if (!testing::TracingAvailable()) GTEST_SKIP() << "ptrace is not permitted here";
  // From the first temporary file on: before it there is nothing to take.
  std::optional<std::size_t> first_create;
  std::size_t calls = 0;
  (void)testing::RunChildTraced(bbs_.Command(), [&](const testing::SystemCall& call) {
    const bool creates =
        call.Number == SYS_openat && (call.Args[2] & O_CREAT) != 0 && (call.Args[2] & O_EXCL) != 0;
    if (creates && !first_create) first_create = call.Index;
    ++calls;
    return 0;
  });
  ASSERT_TRUE(first_create.has_value());
  PosixHostFs host;
  const auto take_over_every_temporary = [&] {
    for (const std::string& name : bbs_.BulletinNames()) {
      if (name.ends_with(".tmp")) (void)host.RemoveAbandoned((bbs_.Bulletins() / name).string());
    }
  };
  for (std::size_t at = *first_create; at < calls; ++at) {
    const ChildResult result =
        testing::RunChildTraced(bbs_.Command(), [&](const testing::SystemCall& call) {
          if (call.Index == at) take_over_every_temporary();
          return 0;
        });
    const std::string when = "system call " + std::to_string(at);
    EXPECT_EQ(result.ExitCode, 0) << when << ": " << result.Err;
    ExpectComplete(when);
    ExpectNoTemporaryFile(when);
  }
}

// The process's file mode mask for a test's lifetime.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

struct stat StatusOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool IsRoot() {
  return ::geteuid() == 0;
}

class BulletinIdentityTest : public ReplacingBulletinsTest {
 protected:
  BulletinIdentityTest() : web_(bbs_.Config().parent_path() / "web") {
    fs::create_directory(web_);
    for (const char* name : {"Tolvane.Asc", "Tolvane.Ans"}) fs::remove(bbs_.Bulletins() / name);
  }
  [[nodiscard]] fs::path Plain() const { return bbs_.Bulletins() / "Tolvane.Asc"; }
  [[nodiscard]] fs::path Ansi() const { return bbs_.Bulletins() / "Tolvane.Ans"; }
  void PutPrevious(const fs::path& path, mode_t mode, uid_t owner, gid_t group) const {
    testing::WriteWholeFile(path, "the previous one\r\n");
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
  void Run(std::optional<RunAs> as = std::nullopt) const {
    ChildRun command = bbs_.Command();
    if (as) command.Args[0] = testing::CopyOfProgram(bbs_.Config().parent_path()).string();
    StartedRun run(command, bbs_.Config().parent_path() / "run", as);
    const auto [exit_code, output] = run.Wait();
    ASSERT_EQ(exit_code, 0) << output;
  }
  // A user who may not give files away, with the bulletin folder as their own.
  [[nodiscard]] RunAs Sysop() const {
    const RunAs sysop{12345, 12345, 23456};
    fs::permissions(bbs_.Config().parent_path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(::chown(bbs_.Bulletins().c_str(), sysop.User, sysop.Group), 0);
    return sysop;
  }
  [[nodiscard]] bool IsNewPlain(const fs::path& path) const {
    return WithoutClock(ReadWholeFile(path)) == plain_;
  }

  fs::path web_;  // a folder beside drive C:, as a web server's might be
};

TEST_F(BulletinIdentityTest, TheModeIsKeptWhateverTheUmaskButNeverSetIdOrSticky) {
  const Umask cron_like(077);
  struct Case {
    mode_t previous;
    mode_t kept;
  };
  for (const Case c : {Case{0640, 0640}, Case{0664, 0664}, Case{07751, 0751}}) {
    PutPrevious(Plain(), c.previous, ::geteuid(), ::getegid());
    PutPrevious(Ansi(), c.previous, ::geteuid(), ::getegid());
    Run();
    EXPECT_EQ(StatusOf(Plain()).st_mode & 07777, c.kept) << std::oct << c.previous;
    EXPECT_EQ(StatusOf(Ansi()).st_mode & 07777, c.kept) << std::oct << c.previous;
    EXPECT_TRUE(IsNewPlain(Plain()));
  }
  // A first bulletin is made as it always was: 0644 less the umask.
  fs::remove(Plain());
  Run();
  EXPECT_EQ(StatusOf(Plain()).st_mode & 07777, 0600U);
}

TEST_F(BulletinIdentityTest, RootKeepsTheOwnerAndTheGroup) {
  if (!IsRoot()) GTEST_SKIP() << "only root may give files away";
  PutPrevious(Plain(), 0640, 12345, 23456);
  Run();
  const struct stat st = StatusOf(Plain());
  EXPECT_EQ(st.st_uid, 12345U);
  EXPECT_EQ(st.st_gid, 23456U);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  EXPECT_TRUE(IsNewPlain(Plain()));
}

// A sysop's cron job, run as a member of the BBS's group, keeps the bulletin readable to
// that group although the file becomes the sysop's.
TEST_F(BulletinIdentityTest, AUserWhoMayNotGiveFilesAwayKeepsTheGroup) {
  if (!IsRoot()) GTEST_SKIP() << "the test runs the program as another user";
  const RunAs sysop = Sysop();
  PutPrevious(Plain(), 0640, 54321, 23456);
  Run(sysop);
  const struct stat st = StatusOf(Plain());
  EXPECT_EQ(st.st_uid, sysop.User);
  EXPECT_EQ(st.st_gid, sysop.OtherGroup);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  EXPECT_TRUE(IsNewPlain(Plain()));
}

// A run killed after its temporary file took the mode of a read-only bulletin leaves a
// file that its user may not open for writing; the next run takes it over all the same.
TEST_F(BulletinIdentityTest, ALeftoverOfAReadOnlyBulletinIsTakenOver) {
  if (!IsRoot()) GTEST_SKIP() << "the test runs the program as another user";
  const RunAs sysop = Sysop();
  PutPrevious(Plain(), 0444, sysop.User, sysop.Group);
  PutPrevious(bbs_.Bulletins() / ".Tolvane.Asc.1.tmp", 0444, sysop.User, sysop.Group);
  Run(sysop);
  EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(StatusOf(Plain()).st_mode & 07777, 0444U);
  EXPECT_TRUE(IsNewPlain(Plain()));
}

TEST_F(BulletinIdentityTest, ALinkedBulletinReplacesItsTargetInTheTargetsFolder) {
  const fs::path target = web_ / "tolvane.asc";
  PutPrevious(target, 0640, ::geteuid(), ::getegid());
  fs::create_symlink("../../web/tolvane.asc", Plain());
  Run();
  ASSERT_TRUE(fs::is_symlink(Plain()));
  EXPECT_EQ(fs::read_symlink(Plain()), "../../web/tolvane.asc");
  EXPECT_TRUE(IsNewPlain(target));
  EXPECT_EQ(StatusOf(target).st_mode & 07777, 0640U);
  EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(web_), fs::directory_iterator()), 1);
}

// A link that another user planted in a shared sticky folder never makes a run as root
// write elsewhere: the link itself is replaced.
TEST_F(BulletinIdentityTest, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
  if (!IsRoot()) GTEST_SKIP() << "the test gives a link to another user";
  const fs::path target = web_ / "passwd";
  testing::WriteWholeFile(target, "root:x:0:0::/root:/bin/sh\n");
  fs::permissions(bbs_.Bulletins(), fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(target, Plain());
  ASSERT_EQ(::lchown(Plain().c_str(), 12345, 12345), 0);
  Run();
  EXPECT_FALSE(fs::is_symlink(Plain()));
  EXPECT_TRUE(IsNewPlain(Plain()));
  EXPECT_EQ(ReadWholeFile(target), "root:x:0:0::/root:/bin/sh\n");
}

}  // namespace
}  // namespace tolvane
