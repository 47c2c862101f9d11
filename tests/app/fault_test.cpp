// The built program against faults on the real file system: a full disk or a file-size
// limit while the bulletins are written, SIGKILL and Ctrl-C at every system call of a
// run, and outbound directories that change or hold odd entries while they are listed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/replace.h"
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
using testing::SystemCall;
using testing::WriteWholeFile;

constexpr std::string_view kPreviousPlain = "the previous plain bulletin\r\n";
constexpr std::string_view kPreviousAnsi = "the previous ANSI bulletin\r\n";
constexpr std::string_view kWriteFailure = " IO Error 101 Detected - ABORTING !!!!!\n ****  ****\n";

bool IsPathLookup(std::uint64_t number) {
#ifdef SYS_statx
  if (number == SYS_statx) return true;
#endif
  return number == SYS_newfstatat || number == SYS_openat;
}

bool IsRename(std::uint64_t number) {
  return number == SYS_rename || number == SYS_renameat || number == SYS_renameat2;
}

// The call that installs the Ctrl-C handler; it is in place once the call has run.
bool IsBreakHandlerInstalled(const SystemCall& call) {
  return call.Number == SYS_rt_sigaction && call.Args[0] == SIGINT;
}

class FaultTest : public ::testing::Test {
 protected:
  FaultTest() {
    bbs_.Queue("OUT", "H-00206Y.064", 50);
    bbs_.Queue("PKT", "N-00206Y.064", 100);
    bbs_.Queue("PKT", "C-00Q01R.00A", 2000);
  }

  ChildRun Command(rlim_t file_size_limit = RLIM_INFINITY) const {
    return bbs_.Command(file_size_limit);
  }
  void PutPreviousBulletins() const {
    WriteWholeFile(bbs_.Bulletins() / "Tolvane.Asc", std::string(kPreviousPlain));
    WriteWholeFile(bbs_.Bulletins() / "Tolvane.Ans", std::string(kPreviousAnsi));
  }
  std::string Plain() const { return bbs_.Plain(); }
  std::string Ansi() const { return bbs_.Ansi(); }
  std::vector<std::string> BbsNames() const { return bbs_.BulletinNames(); }
  void ExpectPreviousBulletinsAlone(const std::string& when = "") const {
    EXPECT_EQ(BbsNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"})) << when;
    EXPECT_TRUE(Plain() == kPreviousPlain && Ansi() == kPreviousAnsi) << when;
  }

  // The bulletins of an undisturbed run, then the previous ones put back.
  void LearnNewBulletins() {
    const ChildResult result = testing::RunChild(Command());
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    new_plain_ = Plain();
    new_ansi_ = Ansi();
    PutPreviousBulletins();
  }
  bool IsNewPlain(const std::string& text) const {
    return SplitReportLinesAtAnyTime(text) == SplitReportLinesAtAnyTime(new_plain_);
  }
  bool IsNewAnsi(const std::string& text) const {
    return SplitReportLinesAtAnyTime(text) == SplitReportLinesAtAnyTime(new_ansi_);
  }

  // Where things happen in an undisturbed run, by the index of their system call.
  struct Landmarks {
    std::size_t Calls = 0;        // how many there are
    std::size_t MainStart = 0;    // the Ctrl-C handler is installed: main has begun
    std::size_t Lookup = 0;       // the first look for the configuration file
    std::size_t FirstCreate = 0;  // the first temporary bulletin is created
    std::size_t LastConsole = 0;  // the last console line goes out
    std::size_t FirstRename = 0;  // the first bulletin is put in place
  };
  Landmarks TraceWholeRun() {
    std::vector<SystemCall> calls;
    const ChildResult result = testing::RunChildTraced(Command(), [&](const SystemCall& call) {
      calls.push_back(call);
      return 0;
    });
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    PutPreviousBulletins();
    const auto index_of = [&](auto is) {
      const auto at = std::find_if(calls.begin(), calls.end(), is);
      EXPECT_NE(at, calls.end());
      return static_cast<std::size_t>(at - calls.begin());
    };
    Landmarks marks;
    marks.Calls = calls.size();
    marks.MainStart = index_of(IsBreakHandlerInstalled);
    marks.Lookup = index_of([&](const SystemCall& call) {
      return call.Index > marks.MainStart && IsPathLookup(call.Number);
    });
    marks.FirstCreate = index_of([](const SystemCall& call) {
      return call.Number == SYS_openat && (call.Args[2] & O_CREAT) != 0 &&
             (call.Args[2] & O_EXCL) != 0;
    });
    marks.FirstRename = index_of([](const SystemCall& call) { return IsRename(call.Number); });
    for (const SystemCall& call : calls) {
      if (call.Number == SYS_write && (call.Args[0] == 1 || call.Args[0] == 2)) {
        marks.LastConsole = call.Index;
      }
    }
    return marks;
  }
  // Every call from just before the bulletins are written, and a sample of those before.
  static std::vector<std::size_t> Moments(const Landmarks& marks) {
    std::vector<std::size_t> moments;
    const std::size_t dense = marks.FirstCreate > 2 ? marks.FirstCreate - 2 : 0;
    for (std::size_t at = marks.MainStart; at < dense; at += 5) moments.push_back(at);
    for (std::size_t at = dense; at < marks.Calls; ++at) moments.push_back(at);
    return moments;
  }

  testing::BbsSystem bbs_;
  std::string new_plain_;
  std::string new_ansi_;
};

TEST_F(FaultTest, AFileSizeLimitAtAnyPointOfTheBulletinsKeepsThePreviousOnes) {
  LearnNewBulletins();
  const rlim_t plain = new_plain_.size();
  const rlim_t ansi = new_ansi_.size();
  ASSERT_LT(plain, ansi);
  // Below 512 bytes the limit also cuts the program's own output files short.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{512}, plain - 1, plain, ansi - 1}) {
    PutPreviousBulletins();
    const ChildResult result = testing::RunChild(Command(limit));
    EXPECT_EQ(result.ExitCode, 101) << "limit " << limit;
    if (limit >= 512) {
      EXPECT_EQ(result.Err, kWriteFailure) << "limit " << limit;
    }
    ExpectPreviousBulletinsAlone("limit " + std::to_string(limit));
  }
  const ChildResult fits = testing::RunChild(Command(ansi));
  EXPECT_EQ(fits.ExitCode, 0) << fits.Err;
  EXPECT_TRUE(IsNewPlain(Plain()));
  EXPECT_TRUE(IsNewAnsi(Ansi()));
}

// A small tmpfs over the bulletin directory, unmounted again at the end.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const char* options) : where_(where) {
    mounted_ = ::mount("tolvane-test", where.c_str(), "tmpfs", 0, options) == 0;
    error_ = errno;
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] int Error() const { return error_; }

  // Fills the disk with one file and then frees `spare` bytes of it again.
  void Fill(std::size_t spare) const {
    const fs::path filler = where_ / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (std::size_t chunk = block.size(); chunk > 0; chunk /= 2) {
      ssize_t n = 0;
      while ((n = ::write(fd, block.data(), chunk)) > 0) size += n;
    }
    ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(spare)), 0);
    ::close(fd);
  }

 private:
  fs::path where_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST_F(FaultTest, AFullDiskKeepsThePreviousBulletins) {
  LearnNewBulletins();
  ASSERT_LT(new_plain_.size(), 4096U);
  struct Case {
    const char* what;
    const char* options;
    std::optional<std::size_t> spare;  // bytes left free after filling it, if filled
  };
  // The previous bulletins and the root directory take three inodes.
  for (const Case& c : {
           Case{"no byte free", "size=64k", 0},
           Case{"room for the plain one only", "size=64k", 4096},
           Case{"no inode free", "size=64k,nr_inodes=3", std::nullopt},
           Case{"an inode for the plain one only", "size=64k,nr_inodes=4", std::nullopt},
       }) {
    const SmallDisk disk(bbs_.Bulletins(), c.options);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Error();
    PutPreviousBulletins();
    if (c.spare) disk.Fill(*c.spare);
    const ChildResult result = testing::RunChild(Command());
    EXPECT_EQ(result.ExitCode, 101) << c.what;
    EXPECT_EQ(result.Err, kWriteFailure) << c.what;
    std::vector<std::string> names = BbsNames();
    std::erase(names, "filler");
    EXPECT_EQ(names, (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"})) << c.what;
    EXPECT_TRUE(Plain() == kPreviousPlain && Ansi() == kPreviousAnsi) << c.what;
  }
}

TEST_F(FaultTest, ATemporaryFileThatAnotherRunIsWritingIsLeftAlone) {
  PosixHostFs host;
  std::unique_ptr<HostWriter> other_run;
  const std::string temporary = TemporaryPath((bbs_.Bulletins() / "Tolvane.Asc").string(), "1");
  ASSERT_EQ(host.CreateNew(temporary, &other_run), 0);
  ASSERT_EQ(other_run->Write("being written"), 0);
  ASSERT_EQ(testing::RunChild(Command()).ExitCode, 0);
  EXPECT_EQ(ReadWholeFile(temporary), "being written");
  EXPECT_EQ(BbsNames(),
            (std::vector<std::string>{".Tolvane.Asc.1.tmp", "Tolvane.Ans", "Tolvane.Asc"}));
}

TEST_F(FaultTest, KilledAtAnySystemCallEachBulletinIsTheOldOrTheNewOne) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  LearnNewBulletins();
  std::set<std::pair<bool, bool>> seen;    // which of the two were new
  std::optional<std::size_t> both_staged;  // a kill that left both temporary files
  for (const std::size_t at : Moments(TraceWholeRun())) {
    const ChildResult result = testing::RunChildTraced(
        Command(), [&](const SystemCall& call) { return call.Index == at ? SIGKILL : 0; });
    ASSERT_EQ(result.Signal, SIGKILL) << "system call " << at;
    const std::string plain = Plain();
    const std::string ansi = Ansi();
    EXPECT_TRUE(plain == kPreviousPlain || IsNewPlain(plain)) << "system call " << at;
    EXPECT_TRUE(ansi == kPreviousAnsi || IsNewAnsi(ansi)) << "system call " << at;
    seen.insert({IsNewPlain(plain), IsNewAnsi(ansi)});
    // Each run starts from the same state, so that the same index is the same call.
    if (BbsNames().size() == 4 && !both_staged) both_staged = at;
    for (const std::string& name : BbsNames()) {
      if (name.ends_with(".tmp")) fs::remove(bbs_.Bulletins() / name);
    }
    PutPreviousBulletins();
  }
  // The kills fell before, between and after the two replacements.
  EXPECT_EQ(seen, (std::set<std::pair<bool, bool>>{{false, false}, {true, false}, {true, true}}));
  // What a killed run leaves behind does not stay for good: the next run clears it.
  ASSERT_TRUE(both_staged.has_value());
  (void)testing::RunChildTraced(
      Command(), [&](const SystemCall& call) { return call.Index == *both_staged ? SIGKILL : 0; });
  ASSERT_EQ(BbsNames().size(), 4U);
  EXPECT_EQ(testing::RunChild(Command()).ExitCode, 0);
  EXPECT_TRUE(IsNewPlain(Plain()));
  EXPECT_TRUE(IsNewAnsi(Ansi()));
  EXPECT_EQ(BbsNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

TEST_F(FaultTest, AnEndingSignalWhileTheBulletinsAreWrittenRemovesTheTemporaries) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  LearnNewBulletins();
  const Landmarks marks = TraceWholeRun();
  for (std::size_t at = marks.FirstCreate; at <= marks.FirstRename + 2; ++at) {
    const ChildResult result = testing::RunChildTraced(
        Command(), [&](const SystemCall& call) { return call.Index == at ? SIGTERM : 0; });
    const std::string when = "system call " + std::to_string(at);
    // The signal takes its course, as it would without the program's handler.
    EXPECT_EQ(result.Signal, SIGTERM) << when;
    EXPECT_EQ(BbsNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"})) << when;
    const std::string plain = Plain();
    EXPECT_TRUE(plain == kPreviousPlain || IsNewPlain(plain)) << when;
    EXPECT_TRUE(Ansi() == kPreviousAnsi || IsNewAnsi(Ansi())) << when;
    PutPreviousBulletins();
  }
}

TEST_F(FaultTest, CtrlCAtAnySystemCallBeforeTheBulletinsAreInPlaceEndsTheRun) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  LearnNewBulletins();
  const Landmarks marks = TraceWholeRun();
  // From just after the Ctrl-C handler is installed, every third call, and every call
  // from the last console line to the bulletins' renames.
  std::vector<std::size_t> moments;
  for (std::size_t at = marks.MainStart + 1; at < marks.Calls; ++at) {
    if ((at - marks.MainStart) % 3 == 1 ||
        (at + 2 >= marks.LastConsole && at <= marks.FirstRename + 2)) {
      moments.push_back(at);
    }
  }
  for (const std::size_t at : moments) {
    // What decides the outcome is seen in the run itself: its calls can shift by one
    // from the traced run's (a sanitizer's own mappings, for one).
    std::size_t target = at;
    bool handler_installed = false;  // by a call before this one
    bool renamed = false;
    bool before_rename = false;
    const ChildResult result = testing::RunChildTraced(Command(), [&](const SystemCall& call) {
      const bool rename = IsRename(call.Number);
      int signal = 0;
      if (call.Index == target && !handler_installed) {
        ++target;  // a Ctrl-C before the handler ends the process: take the next call
      } else if (call.Index == target) {
        signal = SIGINT;
        before_rename = !renamed && !rename;
      }
      renamed = renamed || rename;
      handler_installed = handler_installed || IsBreakHandlerInstalled(call);
      return signal;
    });
    const std::string when = "system call " + std::to_string(at);
    if (before_rename) {
      EXPECT_EQ(result.ExitCode, 255) << when;
      EXPECT_TRUE(result.Err.ends_with("^C\n")) << when << ": " << result.Err;
      EXPECT_EQ(result.Out.find("^C"), std::string::npos) << when;
      ExpectPreviousBulletinsAlone(when);
    } else {
      // Once the first bulletin is in place, the second follows: the two always match.
      EXPECT_EQ(result.ExitCode, 0) << when;
      EXPECT_EQ(result.Err, "") << when;
      EXPECT_TRUE(IsNewPlain(Plain()) && IsNewAnsi(Ansi())) << when;
      EXPECT_EQ(BbsNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"})) << when;
      PutPreviousBulletins();
    }
  }
}

}  // namespace
}  // namespace tolvane
