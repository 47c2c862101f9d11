// Running a program the way cron would: in its own directory, with exactly the
// environment given, its output collected from files.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::testing {

struct ChildRun {
  std::vector<std::string> Args;  // Args[0] is the program's path
  std::vector<std::string> Env;   // "NAME=value"
  std::filesystem::path Directory;
  rlim_t FileSizeLimit = RLIM_INFINITY;  // SIGXFSZ keeps its default action
  bool OutputToClosedPipe = false;       // standard output: a pipe whose reader is gone
};

struct ChildResult {
  int ExitCode = -1;  // -1 when it did not exit normally
  int Signal = 0;     // the signal that ended it, 0 when it exited
  std::string Out;
  std::string Err;
};

ChildResult RunChild(const ChildRun& run);

// The built program in line mode on a system of its own: its configuration file, drive C:
// mapped to `drive` (also the working folder), UTC, a terminal that draws nothing.
ChildRun ProgramRun(const std::filesystem::path& config, const std::filesystem::path& drive,
                    const std::vector<std::string>& options);

// A child left running while the test acts on it; killed and reaped if the test leaves it.
class RunningChild {
 public:
  explicit RunningChild(const ChildRun& run);
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild();
  [[nodiscard]] pid_t Pid() const { return pid_; }
  // Waits, up to `seconds`, until the child sleeps in the system call `number`.
  [[nodiscard]] bool WaitUntilBlockedIn(long number, int seconds = 30) const;
  ChildResult Finish();

 private:
  pid_t pid_ = -1;
  std::string out_;
  std::string err_;
};

// A system call that the program entered, as a tracer sees it before the call runs.
struct SystemCall {
  pid_t Pid = 0;
  std::size_t Index = 0;  // counted from 0 after the program was started
  std::uint64_t Number = 0;
  std::array<std::uint64_t, 6> Args{};
};
// Called, with the program stopped, at the entry of each of its system calls (those of
// its main thread); gives the signal to send it right there, or 0. It may also change
// the file system under the program's feet.
using SystemCallHook = std::function<int(const SystemCall& call)>;

// The NUL-terminated text at `address` in a traced program's memory (a path that a
// system call is given), up to 4096 bytes.
std::string TraceeText(pid_t pid, std::uint64_t address);

// What /proc says of a process: its state ('R', 'S', 'T' stopped, 'Z' zombie...) and its
// process group; none once it is gone.
struct ProcessStat {
  char State = 0;
  pid_t Group = 0;
};
std::optional<ProcessStat> StatOf(pid_t pid);

// Whether a process of the group `group` is still alive; zombies (whose parent may be gone,
// reparented to an init that never reaps them) no longer count.
bool GroupAlive(pid_t group);

// False where the tests may not trace their children (ptrace is not permitted).
bool TracingAvailable();
// In a test that needs ptrace: skips it where ptrace is not permitted, saying so, but fails
// it in CI (CI set), which must run every test.
#define TOLVANE_SKIP_WITHOUT_PTRACE()                                                     \
  do {                                                                                    \
    if (!::tolvane::testing::TracingAvailable()) {                                        \
      const char* tolvane_ci = std::getenv("CI");                                         \
      if (tolvane_ci != nullptr && *tolvane_ci != '\0') FAIL() << "CI cannot use ptrace"; \
      GTEST_SKIP() << "ptrace is not permitted here";                                     \
    }                                                                                     \
  } while (false)

// In a test that needs root (to give files away, to run the program as another user, to
// mount): skips it for a user, saying why, but fails it in CI, which runs as root.
#define TOLVANE_SKIP_WITHOUT_ROOT(why)                                              \
  do {                                                                              \
    if (::geteuid() != 0) {                                                         \
      const char* tolvane_ci = std::getenv("CI");                                   \
      if (tolvane_ci != nullptr && *tolvane_ci != '\0') FAIL() << "CI is not root"; \
      GTEST_SKIP() << "needs root: " << (why);                                      \
    }                                                                               \
  } while (false)

// RunChild with the program traced (never under TOLVANE_TEST_WRAPPER, and without the
// leak checker, which needs ptrace itself).
ChildResult RunChildTraced(const ChildRun& run, const SystemCallHook& hook);

// Where the tests may make a program's system calls fail (ptrace, on x86-64).
bool FailingCallsAvailable();
// RunChildTraced where the hook's answer is an error number: the call fails with it without
// running (0: it runs). What no host makes fail on demand, such as fstat of an open file.
ChildResult RunChildFailingCalls(const ChildRun& run, const SystemCallHook& fail);

// Seizes a running program (any process the tests may trace, not only a child), holds it
// at the entry of its next system call `number`, calls `while_held` and lets it go on.
// False when it could not be traced or ended first.
bool HoldAtSystemCall(pid_t pid, long number, const std::function<void()>& while_held);

// A fresh directory under the system's temporary directory, removed with its contents.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A copy of the built program in `dir`, for a run as another user: the build folder may
// lie where only its owner can reach it (root's home, say).
std::filesystem::path CopyOfProgram(const std::filesystem::path& dir);

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tolvane::testing
