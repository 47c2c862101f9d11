// Ctrl-C while an output is being made: the making stops at its next write, as making a
// large queue's output alone takes seconds, and the previous file stays. It runs in a child
// process: a break, once pressed, stays for the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "dos/error.h"
#include "dos/replace.h"
#include "platform/signals.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

// Makes an endless output and presses Ctrl-C after its tenth write; exits 0 when the
// making stopped right there and the replacement failed as a cut write, leaving the
// previous file alone. Endless making is ended by the alarm, which ends the child.
[[noreturn]] void MakeEndlessOutputAndBreak() {
  InstallSignalHandlers();
  ::alarm(10);
  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
  fs.AddFile("/bbs/queue.json", "previous");
  int writes = 0;
  const ReplacementFile file{"/bbs/queue.json",
                             [&writes](ByteSink& sink) {
                               for (;;) {
                                 sink.Write(std::string(1000, 'x'));
                                 if (++writes == 10) (void)std::raise(SIGINT);
                               }
                               return 0;
                             },
                             true};
  const std::uint16_t error = ReplaceFiles(std::span(&file, 1), env, fs);
  std::string wrong;
  if (writes != 10) wrong += "writes after the break: " + std::to_string(writes - 10) + "\n";
  if (error != dos_error::kDiskWriteError) wrong += "error " + std::to_string(error) + "\n";
  if (fs.List("/bbs") != std::vector<std::string>{"queue.json"}) wrong += "files left\n";
  if (fs.Find("/bbs/queue.json")->Data != "previous") wrong += "the file was replaced\n";
  std::fputs(wrong.c_str(), stderr);
  std::_Exit(wrong.empty() ? 0 : 1);
}

TEST(ReplaceBreakTest, CtrlCStopsTheMakingOfAnOutputAtItsNextWrite) {
  EXPECT_EXIT(MakeEndlessOutputAndBreak(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace tolvane
