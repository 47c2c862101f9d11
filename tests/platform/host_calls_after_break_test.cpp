// The host's calls once Ctrl-C was pressed: whatever reads or makes something fails at
// once as interrupted, without reaching the disk, so that a run on a slow disk ends within
// the call under way; a read of a pipe that stays idle returns instead of waiting for
// ever; renames and removals still run, as they put staged files in place or clear them
// away. Each case runs in a child process: a break, once pressed, stays for the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/posix_host_fs.h"
#include "platform/signals.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// What the child found wrong, one line each, on standard error.
void Report(std::string* wrong, const std::string& call, int got, int wanted) {
  if (got != wanted) {
    *wrong += call + " gave " + std::to_string(got) + ", not " + std::to_string(wanted) + "\n";
  }
}

// In the child: presses Ctrl-C with the program's handlers in place, then tries the calls.
// A call that waits is ended by the alarm, which ends the child.
[[noreturn]] void TryCallsAfterBreak(const fs::path& dir) {
  InstallSignalHandlers();
  ::alarm(10);
  PosixHostFs host;
  const std::string fifo = (dir / "idle.fifo").string();
  const int writer = ::open(fifo.c_str(), O_RDWR);  // a writer that writes nothing
  std::unique_ptr<HostReader> idle;
  std::unique_ptr<HostDirectory> listing;
  std::unique_ptr<HostWriter> staged;
  std::string wrong;
  Report(&wrong, "opening the idle pipe", writer >= 0 && host.OpenRead(fifo, &idle) == 0, 1);
  Report(&wrong, "opening the folder", host.OpenDirectory(dir.string(), &listing), 0);
  Report(&wrong, "creating", host.CreateNew((dir / "staged").string(), &staged), 0);
  if (!wrong.empty() || std::raise(SIGINT) != 0 || !BreakRequested()) {
    std::fputs(("could not set up: " + wrong).c_str(), stderr);
    std::_Exit(2);
  }

  const std::string file = (dir / "file").string();
  HostStat status;
  std::unique_ptr<HostReader> reader;
  std::unique_ptr<HostWriter> made;
  std::unique_ptr<HostDirectory> other;
  std::string target;
  char byte = 0;
  std::size_t got = 0;
  std::string_view name;
  bool at_end = false;
  Report(&wrong, "Read of the idle pipe", idle->Read(&byte, 1, &got), EINTR);
  Report(&wrong, "Next", listing->Next(&name, &at_end), EINTR);
  Report(&wrong, "Exists", host.Exists(file), EINTR);
  Report(&wrong, "Stat", host.Stat(file, &status), EINTR);
  Report(&wrong, "LinkStat", host.LinkStat(file, &status), EINTR);
  Report(&wrong, "ReadLink", host.ReadLink((dir / "link").string(), &target), EINTR);
  Report(&wrong, "OpenRead", host.OpenRead(file, &reader), EINTR);
  Report(&wrong, "OpenRegular", host.OpenRegular(file, &reader, &status), EINTR);
  Report(&wrong, "OpenDirectory", host.OpenDirectory(dir.string(), &other), EINTR);
  Report(&wrong, "CreateNew", host.CreateNew((dir / "new").string(), &made), EINTR);
  Report(&wrong, "the file made", fs::exists(dir / "new"), false);
  Report(&wrong, "Write", staged->Write("bytes"), EINTR);
  Report(&wrong, "Close (no flush to the disk)", staged->Close(), EINTR);
  Report(&wrong, "Rename", host.Rename((dir / "staged").string(), (dir / "placed").string()), 0);
  Report(&wrong, "Remove", host.Remove(file), 0);
  std::fputs(wrong.c_str(), stderr);
  std::_Exit(wrong.empty() ? 0 : 1);
}

TEST(HostCallsAfterBreakTest, FailAtOnceButRenamesAndRemovalsStillRun) {
  const testing::TemporaryDirectory temp;
  testing::WriteWholeFile(temp.Path() / "file", "contents");
  fs::create_symlink("file", temp.Path() / "link");
  ASSERT_EQ(::mkfifo((temp.Path() / "idle.fifo").c_str(), 0600), 0);
  EXPECT_EXIT(TryCallsAfterBreak(temp.Path()), ::testing::ExitedWithCode(0), "^$");
  EXPECT_TRUE(fs::exists(temp.Path() / "placed"));
  EXPECT_FALSE(fs::exists(temp.Path() / "file"));
}

}  // namespace
}  // namespace tolvane
