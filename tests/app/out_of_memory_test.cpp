// Heap exhaustion at any allocation of a run, the very first one included: the run ends
// with the one notice line and exit code 203, never with the C++ runtime's abort.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "app/run.h"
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

}  // namespace
}  // namespace tolvane
