#include "support/slow_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Whether the kernel's table of mounts holds `mountpoint` (without a look at the folder,
// which would be a slow request of its own).
bool IsMountPoint(const fs::path& mountpoint) {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string id;
    std::string parent;
    std::string device;
    std::string root;
    std::string point;
    fields >> id >> parent >> device >> root >> point;
    if (point == mountpoint.string()) return true;
  }
  return false;
}

// Whether `pid` ended within `seconds`; it is reaped if so.
bool Reaped(pid_t pid, int seconds) {
  const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
  while (steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

SlowDisk::SlowDisk(const std::string& program, const fs::path& source, const fs::path& mountpoint,
                   int milliseconds)
    : mountpoint_(fs::absolute(mountpoint)),
      log_(mountpoint_.parent_path() / (mountpoint_.filename().string() + ".log")) {
  const std::string delay = std::to_string(milliseconds);
  const std::string from = fs::absolute(source).string();
  const std::string at = mountpoint_.string();
  const std::string log = log_.string();
  pid_ = ::fork();
  if (pid_ == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
    }
    ::execl(program.c_str(), program.c_str(), from.c_str(), at.c_str(), delay.c_str(), nullptr);
    _exit(127);
  }
  if (pid_ < 0) return;
  const auto deadline = steady_clock::now() + std::chrono::seconds(30);
  while (!mounted_ && steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;  // it could not mount
      return;
    }
    mounted_ = IsMountPoint(mountpoint_);
    if (!mounted_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SlowDisk::~SlowDisk() {
  if (pid_ < 0) return;
  // SIGTERM makes it unmount and end once the request under way is answered.
  ::kill(pid_, SIGTERM);
  if (!Reaped(pid_, 30)) {
    ::kill(pid_, SIGKILL);
    (void)Reaped(pid_, 30);
  }
  if (IsMountPoint(mountpoint_)) ::umount2(mountpoint_.c_str(), MNT_DETACH);
}

std::string SlowDisk::Log() const {
  return ReadWholeFile(log_);
}

}  // namespace tolvane::testing
