// Opening a file of the outbound on the real disk: only a regular file is opened for
// reading; a fifo, even one with a writer, a device or a directory is closed again
// unread, and the open never waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/posix_host_fs.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

TEST(OpenRegularTest, OnlyARegularFileIsOpened) {
  const testing::TemporaryDirectory temp;
  const fs::path file = temp.Path() / "00000001.flo";
  testing::WriteWholeFile(file, "/a/b.zip\n");
  const fs::path fifo = temp.Path() / "00000002.flo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a read would block
  ASSERT_GE(writer, 0);
  fs::create_symlink(file, temp.Path() / "00000003.flo");
  PosixHostFs host;
  std::unique_ptr<HostReader> reader;
  HostStat status;
  for (const std::string& path : {fifo.string(), temp.Path().string(), std::string("/dev/null")}) {
    EXPECT_EQ(host.OpenRegular(path, &reader, &status), EINVAL) << path;
    EXPECT_EQ(reader, nullptr) << path;
  }
  EXPECT_EQ(host.OpenRegular((temp.Path() / "none").string(), &reader, &status), ENOENT);
  ASSERT_EQ(host.OpenRegular((temp.Path() / "00000003.flo").string(), &reader, &status), 0);
  EXPECT_EQ(status.Kind, HostKind::kRegular);
  EXPECT_EQ(status.Size, 9);
  char buffer[16];
  std::size_t got = 0;
  ASSERT_EQ(reader->Read(buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "/a/b.zip\n");
  ::close(writer);
}

}  // namespace
}  // namespace tolvane
