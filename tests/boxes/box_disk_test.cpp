// The box reader on the real disk: a filebox root and a node box in a temporary folder,
// with the entries binkd passes over and those that must never be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boxes/reader.h"
#include "platform/clock.h"
#include "platform/posix_host_fs.h"
#include "support/child_process.h"
#include "support/recorded_read_status.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::WriteWholeFile;

void SetTime(const fs::path& path, std::time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof(address.sun_path));
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

// The names of the entries whose opening `watch` saw (the folder's own listing has none).
std::vector<std::string> EntriesOpened(int watch) {
  std::vector<std::string> names;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t got = ::read(watch, buffer.data(), buffer.size());
    if (got <= 0) return names;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      if (event->len > 0) names.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

TEST(BoxDiskTest, ReadsBoxesAndOpensNoEntryOfThem) {
  const testing::TemporaryDirectory temp;
  const fs::path box = temp.Path() / "boxes" / "2.5080.102.0.H";
  const fs::path node = temp.Path() / "to200";
  fs::create_directories(box / "sub");
  fs::create_directories(node);
  constexpr std::time_t kOlder = 1714564800;
  constexpr std::time_t kNewer = kOlder + 86400;
  WriteWholeFile(box / "0000fffe.we1", std::string(1000, 'b'));
  SetTime(box / "0000fffe.we1", kNewer);
  WriteWholeFile(temp.Path() / "real.pkt", std::string(58, 'p'));
  SetTime(temp.Path() / "real.pkt", kOlder);
  fs::create_symlink(temp.Path() / "real.pkt", box / "linked.pkt");
  fs::create_symlink(temp.Path() / "gone", box / "dangling");
  WriteWholeFile(box / ".busy", "x");
  WriteWholeFile(box / "sub" / "inner.txt", "x");
  ASSERT_EQ(::mkfifo((box / "pipe").c_str(), 0600), 0);
  MakeSocket(box / "socket");
  WriteWholeFile(node / "file.zip", std::string(7, 'z'));

  BoxSources sources;
  sources.Roots = {{(temp.Path() / "boxes").string(), BoxRootKind::kFilebox}};
  sources.Nodes = {{{2, 5080, 200, 0}, node.string(), Flavour::kCrash}};
  // Every open of an entry of the box, as the kernel sees it: the reader looks at them
  // and never opens one (a fifo would wait for a writer).
  const int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, box.c_str(), IN_OPEN), 0);
  PosixHostFs host;
  RecordedReadStatus status;
  std::vector<Destination> read;
  ReadBoxes(sources, host, read, nullptr, status);
  EXPECT_EQ(EntriesOpened(watch), std::vector<std::string>{});
  ::close(watch);

  ASSERT_EQ(read.size(), 2U);
  const Destination& crash = read[0];
  EXPECT_EQ(crash.Address, (FtnAddress{2, 5080, 200, 0}));
  EXPECT_EQ(crash.Xmail, FlavourBit(Flavour::kCrash));
  EXPECT_TRUE(crash.FileAttach);
  EXPECT_EQ(crash.Size, 7);
  const Destination& hold = read[1];
  EXPECT_EQ(hold.Address, (FtnAddress{2, 5080, 102, 0}));
  EXPECT_EQ(hold.Netmail, FlavourBit(Flavour::kHold));
  EXPECT_EQ(hold.Xmail, FlavourBit(Flavour::kHold));
  EXPECT_FALSE(hold.FileAttach);
  EXPECT_EQ(hold.Size, 1058);
  EXPECT_EQ(hold.Files, 2U);
  EXPECT_EQ(hold.Latest, PackDateTime(LocalHostTime(kNewer)));
  EXPECT_EQ(hold.Times.Oldest.Seconds, kOlder);
  ASSERT_EQ(status.warnings.size(), 2U);
  for (const ReadWarning& warning : status.warnings) {
    EXPECT_TRUE(warning.Path == (box / "pipe").string() ||
                warning.Path == (box / "socket").string())
        << warning.Path;
    EXPECT_EQ(warning.Problem, "Not A Regular File");
    EXPECT_TRUE(warning.Shown);
  }
}

}  // namespace
}  // namespace tolvane
