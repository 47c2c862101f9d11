// Heap exhaustion at any allocation of a run, the very first one included, and before the
// run, while the options are read or answered: the program ends with the one notice line
// and exit code 203, never with the C++ runtime's abort.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "support/child_process.h"
#include "support/fake_platform.h"

namespace {

// The number of allocations still granted before the heap is "exhausted"; -1: no limit.
// Replacing the global allocator is allowed only in a program of its own: this test
// binary.
long granted_allocations = -1;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void* Allocate(std::size_t size) {
  if (granted_allocations == 0) throw std::bad_alloc();
  if (granted_allocations > 0) --granted_allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;  // NOLINT
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
// The library asks for temporary buffers (a stable sort's) with the nothrow forms; they
// must come from the same heap that the replaced delete hands back to.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept {
  std::free(memory);  // NOLINT
}
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept {
  std::free(memory);  // NOLINT
}
void operator delete(void* memory) noexcept {
  std::free(memory);  // NOLINT
}
void operator delete[](void* memory) noexcept {
  std::free(memory);  // NOLINT
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);  // NOLINT
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);  // NOLINT
}

namespace tolvane {
namespace {

constexpr std::string_view kNotice = "Tolvane: fatal error 203\n";

// Ends the heap after `granted` allocations of a run; the fakes' output has room made
// beforehand, so that recording the notice needs no allocation of its own.
int RunWithHeap(testing::FakePlatform& fake, long granted) {
  fake.terminal.out.reserve(4096);
  fake.terminal.err.reserve(4096);
  granted_allocations = granted;
  const int status = RunTolvane(fake.platform);
  granted_allocations = -1;
  return status;
}

void PrepareSystem(testing::FakePlatform& fake) {
  fake.fs.AddFile("/bbs/TOLVANE.CFG", testing::CompleteConfig());
  fake.fs.AddFile("/bbs/DB/OUT/N-00206Y.064", "x");
  fake.fs.AddFile("/bbs/DB/PKT/H-POINT.001", "y");
  fake.fs.AddDirectory("/bbs/BBS");
  fake.env.Set("TOLVANE_DRIVE_C", "/bbs");
}

TEST(OutOfMemoryTest, TheFirstAllocationFailing) {
  testing::FakePlatform fake;
  PrepareSystem(fake);
  EXPECT_EQ(RunWithHeap(fake, 0), 203);
  EXPECT_EQ(fake.terminal.out, kNotice);
  EXPECT_EQ(fake.terminal.err, "");
}

TEST(OutOfMemoryTest, TheHeapEndingAtAnyAllocationOfARun) {
  for (const bool terminal_mode : {false, true}) {
    for (long granted = 1;; ++granted) {
      testing::FakePlatform fake;
      PrepareSystem(fake);
      if (terminal_mode) {
        fake.terminal.is_terminal = true;
        fake.terminal.size = TerminalSize{80, 25};
        fake.env.Set("TERM", "xterm");
      }
      const int status = RunWithHeap(fake, granted);
      if (status == 0) break;  // the run needed no more
      ASSERT_EQ(status, 203) << granted;
      EXPECT_TRUE(fake.terminal.out.ends_with(kNotice)) << granted << ": " << fake.terminal.out;
      EXPECT_EQ(fake.display.is_open, false) << granted;
    }
  }
}

// The size of a process's data (heap and private writable mappings), in bytes: what
// RLIMIT_DATA limits.
std::uint64_t DataSize(pid_t pid) {
  const std::string status = testing::ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("\nVmData:");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + 8)) * 1024;
}

// The program itself, with memory gone from the moment its main starts (it installs its
// Ctrl-C handler first): from there on its data may grow by `room` bytes only (RLIMIT_DATA,
// set from outside; with no room not at all), and malloc keeps no room to spare (top_pad 0).
testing::ChildResult RunWithoutMemory(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& directory,
                                      std::uint64_t room = 0) {
  testing::ChildRun run;
  run.Args = {TOLVANE_BINARY};
  run.Args.insert(run.Args.end(), arguments.begin(), arguments.end());
  run.Env = {"GLIBC_TUNABLES=glibc.malloc.top_pad=0", "TERM=dumb"};
  run.Directory = directory;
  bool limited = false;
  testing::ChildResult result = testing::RunChildTraced(run, [&](const testing::SystemCall& call) {
    if (!limited && call.Number == SYS_rt_sigaction && call.Args[0] == SIGINT) {
      // At least one byte: with a limit of 0, mappings may still grow up to the hard limit.
      const rlim_t limit = room == 0 ? 1 : DataSize(call.Pid) + room;
      const struct rlimit none { limit, limit };
      limited = limit > room && ::prlimit(call.Pid, RLIMIT_DATA, &none, nullptr) == 0;
    }
    return 0;
  });
  if (!limited) result.Err += "(the memory limit was not set)";
  return result;
}

// Options that need memory to be read (an unknown option, a stray argument, a path) or
// answered (the help text), and a run: whatever the point memory runs out at, the program
// ends with the notice and 203, or does what it was asked.
TEST(OutOfMemoryTest, BeforeTheRunTheProgramEndsWith203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not run out of memory as the C library's does";
#endif
  TOLVANE_SKIP_WITHOUT_PTRACE();
  const testing::TemporaryDirectory temp;
  const std::string long_word(20000, 'x');
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--" + long_word}, {long_word}, {}}) {
    const testing::ChildResult result = RunWithoutMemory(arguments, temp.Path());
    const std::string shown = arguments.empty() ? "a run" : arguments[0].substr(0, 10);
    EXPECT_EQ(result.Signal, 0) << shown;
    EXPECT_EQ(result.ExitCode, 203) << shown;
    EXPECT_EQ(result.Out, kNotice) << shown;
    EXPECT_EQ(result.Err, "") << shown;
  }
  // The help with a path of growing length before it, which takes the room that is left:
  // first both fit, then the help text no longer does, then the path itself does not. The
  // room is a page more than the C and C++ runtimes leave over at the start, which differs
  // between their versions (on Debian 13 the help needs more than they leave).
  std::size_t answered = 0;
  std::size_t ended = 0;
  for (std::size_t length = 0; length <= 8192; length += 128) {
    const testing::ChildResult result =
        RunWithoutMemory({"--json", "/" + std::string(length, 'x'), "--help"}, temp.Path(), 4096);
    EXPECT_EQ(result.Signal, 0) << length;
    EXPECT_EQ(result.Err, "") << length;
    if (result.ExitCode == 0 && result.Out == HelpText()) {
      ++answered;
    } else {
      EXPECT_EQ(result.ExitCode, 203) << length;
      EXPECT_EQ(result.Out, kNotice) << length;
      ++ended;
    }
  }
  EXPECT_GT(answered, 0U);
  EXPECT_GT(ended, 0U);
}

}  // namespace
}  // namespace tolvane
