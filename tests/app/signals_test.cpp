// The built program and the signals a run meets from outside: a reader of its output
// that goes away, Ctrl-C while it waits for its configuration file or reads one that never
// ends, a signal it was started with ignored, and every signal that ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_system.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

using testing::ChildResult;
using testing::ChildRun;

// What a process has read so far, in bytes ("rchar" of /proc/PID/io); 0 once it is gone.
long long BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

// Whether a child has ended (a zombie not yet reaped), waiting for it up to `seconds`.
bool EndsWithin(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Writes `line` into a named pipe for ever, from a process of its own; ended by its pid.
class EndlessWriter {
 public:
  EndlessWriter(const std::string& fifo, const std::string& line) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    std::string block;
    while (block.size() < 65536) block += line;
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    ::_exit(0);
  }
  EndlessWriter(const EndlessWriter&) = delete;
  EndlessWriter& operator=(const EndlessWriter&) = delete;
  ~EndlessWriter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

TEST(SignalsTest, AReaderOfTheOutputThatIsGoneDoesNotStopTheRun) {
  const testing::BbsSystem bbs;
  bbs.Queue("OUT", "H-00206Y.064", 50);
  ChildRun run = bbs.Command();
  run.OutputToClosedPipe = true;
  const ChildResult result = testing::RunChild(run);
  EXPECT_EQ(result.Signal, 0);
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_TRUE(bbs.Plain().ends_with("Please Press [ENTER] To Continue\x01"));
  EXPECT_TRUE(bbs.Ansi().ends_with("To Continue\x01\x1b[0m"));
}

// The configuration comes through a named pipe that the test keeps open, so that the
// program waits for more of it: at the end test after the last line, or in the middle of
// a line.
TEST(SignalsTest, CtrlCWhileTheConfigurationIsReadEndsWith255) {
  struct Case {
    const char* name;
    std::string written;
  };
  const std::string complete =
      "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\nTOLX C:\\DB\\OUT\r\nTOLP C:\\DB\\PKT\r\n";
  for (const Case& c : {Case{"at the end test", complete}, Case{"mid-line", "MYZONE 2\r\nMYNE"}}) {
    const testing::BbsSystem bbs;
    const std::string fifo = (bbs.Config().parent_path() / "config.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, c.written.data(), c.written.size()),
              static_cast<ssize_t>(c.written.size()));
    ChildRun run = bbs.Command();
    run.Env[0] = "TOL=" + fifo;
    testing::RunningChild child(run);
    ASSERT_TRUE(child.WaitUntilBlockedIn(SYS_ppoll)) << c.name;
    ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
    const ChildResult result = child.Finish();
    ::close(writer);
    EXPECT_EQ(result.ExitCode, 255) << c.name;
    EXPECT_EQ(result.Err, "^C\n") << c.name;
    EXPECT_EQ(result.Out, " Reading Configuration File : " + fifo + "\n") << c.name;
  }
}

// A configuration with no end: one endless line (/dev/zero), or endless lines through a
// named pipe that is written for ever. Ctrl-C while it is read ends the run at once.
TEST(SignalsTest, CtrlCEndsTheReadingOfAConfigurationThatNeverEnds) {
  for (const std::string& line : {std::string(), std::string("MYZONE 2\r\n")}) {
    const testing::BbsSystem bbs;
    std::string path = "/dev/zero";
    int holder = -1;  // keeps the pipe open for writing, so that it never reads as ended
    std::unique_ptr<EndlessWriter> writer;
    if (!line.empty()) {
      path = (bbs.Config().parent_path() / "config.fifo").string();
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      holder = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      writer = std::make_unique<EndlessWriter>(path, line);
    }
    ChildRun run = bbs.Command();
    run.Env[0] = "TOL=" + path;
    testing::RunningChild child(run);
    // Well into the reading: a megabyte of it.
    for (int tries = 0; tries < 3000 && BytesRead(child.Pid()) < (1 << 20); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(BytesRead(child.Pid()), 1 << 20) << path;
    ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
    // Bounded, so that a run that goes on reading fails here instead of hanging.
    const bool ended = EndsWithin(child.Pid(), 10);
    if (holder >= 0) ::close(holder);
    if (!ended) {
      ADD_FAILURE() << path << (line.empty() ? "" : " (" + line.substr(0, 8) + "...)")
                    << ": Ctrl-C did not end the run";
      continue;  // the child is killed as it goes
    }
    const ChildResult result = child.Finish();
    EXPECT_EQ(result.ExitCode, 255) << path;
    EXPECT_EQ(result.Err, "^C\n") << path;
    EXPECT_EQ(result.Out, " Reading Configuration File : " + path + "\n") << path;
  }
}

// A named pipe that nobody writes to is opened without waiting for a writer, and reads
// as an empty file: the run ends by itself, there is no wait for Ctrl-C to cut short.
TEST(SignalsTest, AConfigurationPipeThatNobodyWritesIsReadAsEmpty) {
  const testing::BbsSystem bbs;
  const std::string fifo = (bbs.Config().parent_path() / "config.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ChildRun run = bbs.Command();
  run.Env[0] = "TOL=" + fifo;
  testing::RunningChild child(run);
  ASSERT_TRUE(EndsWithin(child.Pid(), 10)) << "the run waits for a writer";
  const ChildResult result = child.Finish();
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Err, " Error In Config File At Line No: 0 - Item : TOLX <d:>\\<path>\n");
}

// nohup and its kin start a program with a signal ignored, and it must stay so: the signal
// neither ends the run nor stops it. It comes while the program waits for the rest of its
// configuration from a named pipe.
TEST(SignalsTest, ASignalStartedAsIgnoredStaysIgnored) {
  struct Case {
    std::vector<std::string> launcher;
    int signal;
  };
  for (const Case& c :
       {Case{{"/usr/bin/nohup"}, SIGHUP}, Case{{"/usr/bin/env", "--ignore-signal=TERM"}, SIGTERM},
        Case{{"/usr/bin/env", "--ignore-signal=TSTP"}, SIGTSTP}}) {
    const testing::BbsSystem bbs;
    bbs.Queue("OUT", "H-00206Y.064", 50);
    const std::string fifo = (bbs.Config().parent_path() / "config.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string config = testing::ReadWholeFile(bbs.Config());
    ASSERT_EQ(::write(writer, config.data(), config.size()), static_cast<ssize_t>(config.size()));
    ChildRun run = bbs.Command();
    run.Env[0] = "TOL=" + fifo;
    run.Args.insert(run.Args.begin(), c.launcher.begin(), c.launcher.end());
    testing::RunningChild child(run);
    ASSERT_TRUE(child.WaitUntilBlockedIn(SYS_ppoll)) << c.launcher[0];
    ASSERT_EQ(::kill(child.Pid(), c.signal), 0);
    ::close(writer);  // the end of the configuration
    const bool ended = EndsWithin(child.Pid(), 10);
    ASSERT_TRUE(ended) << "signal " << c.signal << " stopped the program";
    const ChildResult result = child.Finish();
    EXPECT_EQ(result.Signal, 0) << "signal " << c.signal << " ended the program";
    EXPECT_EQ(result.ExitCode, 0) << c.signal << ": " << result.Err;
    EXPECT_TRUE(bbs.Plain().ends_with("Please Press [ENTER] To Continue\x01")) << c.signal;
  }
}

// The signals whose default action ends a process, but Ctrl-C (SIGINT), the ignored
// SIGPIPE and SIGXFSZ, and SIGKILL, which no process can catch.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                              SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

// No core files from the signals that would leave one.
class NoCoreFiles {
 public:
  NoCoreFiles() {
    ::getrlimit(RLIMIT_CORE, &previous_);
    const struct rlimit none { 0, previous_.rlim_max };
    ::setrlimit(RLIMIT_CORE, &none);
  }
  NoCoreFiles(const NoCoreFiles&) = delete;
  NoCoreFiles& operator=(const NoCoreFiles&) = delete;
  ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &previous_); }

 private:
  struct rlimit previous_ {};
};

// Each ending signal comes while the first temporary bulletin is being made durable: the
// run's temporaries are removed, the bulletins stay whole, and the program ends by that
// very signal (as waitpid sees it, not a shell's 128 + number, which an exit could fake).
TEST(SignalsTest, EveryEndingSignalRemovesTheTemporariesAndEndsTheRunByItself) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  const NoCoreFiles no_cores;
  constexpr std::string_view kPrevious = "the previous bulletin";
  for (const int signal : EndingSignals()) {
    const testing::BbsSystem bbs;
    bbs.Queue("OUT", "H-00206Y.064", 50);
    testing::WriteWholeFile(bbs.Bulletins() / "Tolvane.Asc", std::string(kPrevious));
    testing::WriteWholeFile(bbs.Bulletins() / "Tolvane.Ans", std::string(kPrevious));
    bool sent = false;
    const ChildResult result =
        testing::RunChildTraced(bbs.Command(), [&](const testing::SystemCall& call) {
          const bool flush = call.Number == SYS_fsync || call.Number == SYS_fdatasync;
          if (!flush || sent) return 0;
          sent = true;
          return signal;
        });
    ASSERT_TRUE(sent) << "the run made no file durable";
    EXPECT_EQ(result.Signal, signal) << "exit code " << result.ExitCode;
    EXPECT_EQ(bbs.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}))
        << "signal " << signal;
    for (const std::string& bulletin : {bbs.Plain(), bbs.Ansi()}) {
      EXPECT_TRUE(bulletin == kPrevious || bulletin.find("To Continue\x01") != std::string::npos)
          << "signal " << signal;
    }
  }
}

}  // namespace
}  // namespace tolvane
