// The built program replacing its bulletins on the real disk: while other runs do the
// same in the same directory or take over temporary files that look abandoned, and over
// bulletins whose mode, owner and links must survive the replacement.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
using testing::SplitReportLinesAtAnyTime;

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
    plain_ = SplitReportLinesAtAnyTime(bbs_.Plain());
    ansi_ = SplitReportLinesAtAnyTime(bbs_.Ansi());
  }
  // Both bulletins as a reader finds them are complete ones.
  [[nodiscard]] bool Complete() const {
    return SplitReportLinesAtAnyTime(bbs_.Plain()) == plain_ &&
           SplitReportLinesAtAnyTime(bbs_.Ansi()) == ansi_;
  }
  void ExpectComplete(const std::string& when) const {
    EXPECT_EQ(SplitReportLinesAtAnyTime(bbs_.Plain()), plain_) << when;
    EXPECT_EQ(SplitReportLinesAtAnyTime(bbs_.Ansi()), ansi_) << when;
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
  TOLVANE_SKIP_WITHOUT_PTRACE();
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
    return SplitReportLinesAtAnyTime(ReadWholeFile(path)) == plain_;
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
  TOLVANE_SKIP_WITHOUT_ROOT("only root may give files away");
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
  TOLVANE_SKIP_WITHOUT_ROOT("the test runs the program as another user");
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
  TOLVANE_SKIP_WITHOUT_ROOT("the test runs the program as another user");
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
  TOLVANE_SKIP_WITHOUT_ROOT("the test gives a link to another user");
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

// The command as another user (setpriv), its output apart from its errors.
ChildRun AsUser(const ChildRun& run, const RunAs& as, const fs::path& top) {
  ChildRun command = run;
  command.Args[0] = testing::CopyOfProgram(top).string();
  command.Args.insert(
      command.Args.begin(),
      {"/usr/bin/setpriv", "--reuid=" + std::to_string(as.User),
       "--regid=" + std::to_string(as.Group), "--groups=" + std::to_string(as.OtherGroup)});
  return command;
}

// A sysop's run that may not give the bulletin back to the BBS's user, nor keep its
// group: one warning line on standard error names the file and who lost it, and the exit
// code stays 0. Where the group is kept or others may read it, nothing is said.
TEST_F(BulletinIdentityTest, WhoLosesABulletinIsWarned_AsRootRunningAsAnotherUser) {
  TOLVANE_SKIP_WITHOUT_ROOT("the test runs the program as another user");
  const RunAs sysop = Sysop();
  const std::string file = Plain().string();
  struct Case {
    mode_t mode;
    gid_t group;
    std::string warning;
  };
  for (const Case& c : {
           Case{0600, 54321,
                " Warning : " + file +
                    " Now Belongs To User 12345, User 54321 Can No Longer Read It\n"},
           Case{0640, 54321,
                " Warning : " + file +
                    " Now Belongs To User 12345, User 54321 And Group 54321 Can No "
                    "Longer Read It\n"},
           Case{0640, sysop.OtherGroup, ""},  // kept: the BBS reads it through its group
           Case{0644, 54321, ""},
       }) {
    PutPrevious(Plain(), c.mode, 54321, c.group);
    PutPrevious(Ansi(), 0644, sysop.User, sysop.Group);
    const ChildResult result =
        testing::RunChild(AsUser(bbs_.Command(), sysop, bbs_.Config().parent_path()));
    EXPECT_EQ(result.ExitCode, 0) << std::oct << c.mode;
    EXPECT_EQ(result.Err, c.warning) << std::oct << c.mode;
    EXPECT_EQ(result.Out.find("Warning"), std::string::npos);
    EXPECT_EQ(StatusOf(Plain()).st_uid, sysop.User);
    EXPECT_TRUE(IsNewPlain(Plain()));
  }
}

// As the kernel does, a chain of up to 40 links is followed; one of 41 is not, and the
// bulletin's own link is replaced.
TEST_F(BulletinIdentityTest, AChainOfFortyLinksIsFollowedAndOneOfFortyOneIsNot) {
  for (const int links : {40, 41}) {
    const fs::path target = web_ / "tolvane.asc";
    PutPrevious(target, 0644, ::geteuid(), ::getegid());
    fs::remove(Plain());
    // Tolvane.Asc -> web/link2 -> ... -> web/link<links> -> web/tolvane.asc
    fs::create_symlink(links > 1 ? web_ / "link2" : target, Plain());
    for (int i = 2; i <= links; ++i) {
      const fs::path link = web_ / ("link" + std::to_string(i));
      fs::remove(link);
      fs::create_symlink(i < links ? "link" + std::to_string(i + 1) : "tolvane.asc", link);
    }
    Run();
    const std::string when = std::to_string(links) + " links";
    EXPECT_EQ(fs::is_symlink(Plain()), links == 40) << when;
    EXPECT_EQ(IsNewPlain(target), links == 40) << when;
    EXPECT_EQ(IsNewPlain(Plain()), true) << when;
  }
}

class LeftoversTest : public ReplacingBulletinsTest {
 protected:
  // A run killed with SIGKILL once its temporary files are written.
  void KillARun() const {
    const ChildResult result = testing::RunChildTraced(
        bbs_.Command(),
        [](const testing::SystemCall& call) { return call.Number == SYS_rename ? SIGKILL : 0; });
    ASSERT_EQ(result.Signal, SIGKILL);
  }
  [[nodiscard]] std::vector<std::string> Temporaries() const {
    std::vector<std::string> names = bbs_.BulletinNames();
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(".tmp"); });
    return names;
  }
};

// Runs killed while two others hold their temporary files: the next run removes what
// the killed runs left, whatever its names, and never a file that a running program
// holds; once the held runs are done, nothing is left. Each run is held by the test at
// its first rename, when its temporary files are written.
TEST_F(LeftoversTest, KilledRunsLeaveNothingForLongAndFilesInUseAreNeverTaken_NeedsPtrace) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  const auto at_first_rename = [](const std::function<void()>& action) {
    return [action, done = false](const testing::SystemCall& call) mutable {
      if (call.Number == SYS_rename && !done) {
        done = true;
        action();
      }
      return 0;
    };
  };
  const auto while_both_held = [&] {
    const std::vector<std::string> held = Temporaries();
    ASSERT_EQ(held.size(), 4U);
    const ChildResult run = testing::RunChild(bbs_.Command());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Temporaries(), held);  // in use: never taken
    for (int i = 0; i < 3; ++i) KillARun();
    EXPECT_GT(Temporaries().size(), held.size());
  };
  const ChildResult first =
      testing::RunChildTraced(bbs_.Command(), at_first_rename([&] {
                                const ChildResult second = testing::RunChildTraced(
                                    bbs_.Command(), at_first_rename(while_both_held));
                                EXPECT_EQ(second.ExitCode, 0) << second.Err;
                              }));
  EXPECT_EQ(first.ExitCode, 0) << first.Err;
  const ChildResult last = testing::RunChild(bbs_.Command());
  EXPECT_EQ(last.ExitCode, 0) << last.Err;
  ExpectComplete("after the killed runs");
  ExpectNoTemporaryFile("after the killed runs");
}

// A leftover that belongs to another user stays: a run removes only its own user's.
TEST_F(LeftoversTest, AnotherUsersLeftoverStays_AsRoot) {
  TOLVANE_SKIP_WITHOUT_ROOT("it gives a file to another user");
  const fs::path others = bbs_.Bulletins() / ".Tolvane.Asc.f00BAr.tmp";
  const fs::path ours = bbs_.Bulletins() / ".Tolvane.Ans.f00BAr.tmp";
  testing::WriteWholeFile(others, "another user's");
  testing::WriteWholeFile(ours, "a killed run's");
  ASSERT_EQ(::chown(others.c_str(), 12345, 12345), 0);
  const ChildResult result = testing::RunChild(bbs_.Command());
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(Temporaries(), std::vector<std::string>{".Tolvane.Asc.f00BAr.tmp"});
}

// Another user plants files and links under every name the old numbered scheme used,
// and more, in a world-writable sticky output folder: a run as root still writes both
// bulletins, follows none of the links and leaves the planted names alone.
TEST_F(LeftoversTest, NamesPlantedInASharedStickyFolderCannotStopARun_AsRoot) {
  TOLVANE_SKIP_WITHOUT_ROOT("it plants names as another user");
  fs::permissions(bbs_.Bulletins(), fs::perms::all | fs::perms::sticky_bit);
  const fs::path victim = bbs_.Config().parent_path() / "victim";
  testing::WriteWholeFile(victim, "root's own\n");
  std::vector<std::string> planted;
  for (int i = 1; i <= 100; ++i) {
    for (const char* bulletin : {"Tolvane.Asc", "Tolvane.Ans"}) {
      const std::string name = "." + std::string(bulletin) + "." + std::to_string(i) + ".tmp";
      const fs::path path = bbs_.Bulletins() / name;
      if (i % 10 == 0) {
        testing::WriteWholeFile(path, "planted");
        ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
      } else {
        fs::create_symlink(victim, path);
        ASSERT_EQ(::lchown(path.c_str(), 12345, 12345), 0);
      }
      planted.push_back(name);
    }
  }
  std::sort(planted.begin(), planted.end());
  const ChildResult result = testing::RunChild(bbs_.Command());
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  ExpectComplete("planted names");
  EXPECT_EQ(Temporaries(), planted);
  EXPECT_EQ(ReadWholeFile(victim), "root's own\n");
}

// A rename that fails after the first one succeeded, where the temporary files cannot be
// removed either (as on a file system turned read-only in the middle of the run; here the
// folder, as the run's user may no longer write it): 5, the plain bulletin new and the
// ANSI one the previous one, each whole; the next run removes the temporary file left.
TEST_F(ReplacingBulletinsTest, ARenameThatFailsLeavesEachFileWhole_AsRootNeedsPtrace) {
  TOLVANE_SKIP_WITHOUT_ROOT("it runs the program as another user");
  TOLVANE_SKIP_WITHOUT_PTRACE();
  const RunAs user{12345, 12345, 12345};
  const fs::path top = bbs_.Config().parent_path();
  const fs::path folder = bbs_.Bulletins();
  fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  testing::WriteWholeFile(folder / "Tolvane.Ans", "previous ANSI");
  for (const fs::path& path : {folder, folder / "Tolvane.Asc", folder / "Tolvane.Ans"}) {
    ASSERT_EQ(::chown(path.c_str(), user.User, user.Group), 0);
  }
  const ChildRun command = AsUser(bbs_.Command(), user, top);
  int renames = 0;
  const ChildResult failed = testing::RunChildTraced(command, [&](const testing::SystemCall& call) {
    if (call.Number == SYS_rename && ++renames == 2)
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    return 0;
  });
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(failed.ExitCode, 5);
  EXPECT_NE(failed.Err.find(" IO Error 5 Detected - ABORTING !!!!!\n"), std::string::npos)
      << failed.Err;
  EXPECT_EQ(SplitReportLinesAtAnyTime(bbs_.Plain()), plain_);
  EXPECT_EQ(bbs_.Ansi(), "previous ANSI");
  EXPECT_EQ(bbs_.BulletinNames().size(), 3U);  // the ANSI one's temporary file stayed
  const ChildResult next = testing::RunChild(command);
  EXPECT_EQ(next.ExitCode, 0) << next.Err;
  ExpectComplete("the next run");
  ExpectNoTemporaryFile("the next run");
}

// Where the system allows it, the temporary files are removed at once: here the second
// rename fails as its target has become a directory. The JSON on standard output, which
// would have followed the bulletins, is not written at all.
TEST_F(ReplacingBulletinsTest, ARenameThatFailsRemovesTheTemporaryFiles_NeedsPtrace) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  const fs::path ansi = bbs_.Bulletins() / "Tolvane.Ans";
  ChildRun command = bbs_.Command();
  command.Args.insert(command.Args.end(), {"--json", "-"});
  int renames = 0;
  const ChildResult failed = testing::RunChildTraced(command, [&](const testing::SystemCall& call) {
    if (call.Number == SYS_rename && ++renames == 2) {
      fs::remove(ansi);
      fs::create_directories(ansi / "in-the-way");
    }
    return 0;
  });
  EXPECT_EQ(failed.ExitCode, 5);
  EXPECT_EQ(failed.Out, "");
  EXPECT_EQ(SplitReportLinesAtAnyTime(bbs_.Plain()), plain_);
  EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_TRUE(fs::is_directory(ansi));
}

}  // namespace
}  // namespace tolvane
