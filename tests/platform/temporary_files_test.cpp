#include "platform/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/posix_host_fs.h"
#include "platform/signals.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

class TemporaryFilesTest : public ::testing::Test {
 protected:
  // The record belongs to the process: whatever an earlier test in it left is cleared.
  TemporaryFilesTest() { RemoveTemporaryFiles(); }
  ~TemporaryFilesTest() override { RemoveTemporaryFiles(); }
  TemporaryFilesTest(const TemporaryFilesTest&) = delete;
  TemporaryFilesTest& operator=(const TemporaryFilesTest&) = delete;

  [[nodiscard]] std::string Made(const std::string& name) const {
    const fs::path path = temp_.Path() / name;
    testing::WriteWholeFile(path, name);
    return path.string();
  }

  testing::TemporaryDirectory temp_;
};

TEST_F(TemporaryFilesTest, RemovesWhatIsRecordedAndNotForgotten) {
  const std::string kept = Made("kept");
  const std::string first = Made("first");
  const std::string second = Made("second");
  ASSERT_TRUE(RecordTemporaryFile(first));
  ASSERT_TRUE(RecordTemporaryFile(kept));
  ASSERT_TRUE(RecordTemporaryFile(second));
  ForgetTemporaryFile(kept);
  ForgetTemporaryFile((temp_.Path() / "never recorded").string());
  RemoveTemporaryFiles();
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  // Removed once: a file made of the same name since is not removed again.
  (void)Made("first");
  RemoveTemporaryFiles();
  EXPECT_TRUE(fs::exists(first));
}

TEST_F(TemporaryFilesTest, HoldsABoundedNumberOfPathsOfBoundedLength) {
  EXPECT_FALSE(RecordTemporaryFile(std::string(kLongestTemporaryPath + 1, 'x')));
  EXPECT_FALSE(RecordTemporaryFile(std::string("with\0nul", 8)));
  std::string longest(kLongestTemporaryPath, 'x');
  longest.replace(0, temp_.Path().string().size() + 1, temp_.Path().string() + "/");
  for (std::size_t i = 0; i < kMostTemporaryFiles; ++i) {
    ASSERT_TRUE(RecordTemporaryFile(i == 0 ? longest : Made(std::to_string(i))));
  }
  const std::string one_more = Made("one more");
  EXPECT_FALSE(RecordTemporaryFile(one_more));
  ForgetTemporaryFile(longest);
  EXPECT_TRUE(RecordTemporaryFile(one_more));
  RemoveTemporaryFiles();
  EXPECT_FALSE(fs::exists(one_more));
  EXPECT_FALSE(fs::exists(temp_.Path() / "7"));
}

// The host file system records what it creates, and forgets it just before the file is
// renamed or removed: once the name is free, another run may make a file of it.
TEST_F(TemporaryFilesTest, TheHostRecordsTheFilesItCreatesUntilRenamedOrRemoved) {
  PosixHostFs host;
  const std::string renamed = (temp_.Path() / ".renamed.1.tmp").string();
  const std::string removed = (temp_.Path() / ".removed.1.tmp").string();
  const std::string left = (temp_.Path() / ".left.1.tmp").string();
  std::unique_ptr<HostWriter> writers[3];
  ASSERT_EQ(host.CreateNew(renamed, &writers[0]), 0);
  ASSERT_EQ(host.CreateNew(removed, &writers[1]), 0);
  ASSERT_EQ(host.CreateNew(left, &writers[2]), 0);
  ASSERT_EQ(host.Rename(renamed, (temp_.Path() / "renamed").string()), 0);
  ASSERT_EQ(host.Remove(removed), 0);
  (void)Made(".renamed.1.tmp");  // another run's, made since
  (void)Made(".removed.1.tmp");
  RemoveTemporaryFiles();
  EXPECT_TRUE(fs::exists(temp_.Path() / "renamed"));
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_TRUE(fs::exists(removed));
  EXPECT_FALSE(fs::exists(left));
}

// The program's own handlers, in a child that makes a temporary file and gets SIGTERM: the
// file is removed, and the child ends by the signal itself, as its parent's waitpid tells
// (an exit with 128 + the number would look the same to a shell).
TEST_F(TemporaryFilesTest, TheProgramsSignalHandlerRemovesThem) {
  const std::string path = (temp_.Path() / ".bulletin.1.tmp").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallSignalHandlers();
    PosixHostFs host;
    std::unique_ptr<HostWriter> writer;
    if (host.CreateNew(path, &writer) != 0 || writer->Write("half a bull") != 0) ::_exit(1);
    (void)std::raise(SIGTERM);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace tolvane
