#include "support/service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "support/child_process.h"

namespace tolvane::testing {

namespace fs = std::filesystem;

fs::path InstalledProgram(const std::string& name) {
  std::vector<fs::path> places = {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"};
  if (const char* path = std::getenv("PATH")) {
    std::istringstream split(path);
    for (std::string dir; std::getline(split, dir, ':');) places.emplace_back(dir);
  }
  for (const fs::path& dir : places) {
    if (::access((dir / name).c_str(), X_OK) == 0) return dir / name;
  }
  return {};
}

ServiceProcess::ServiceProcess(const fs::path& program, const std::vector<std::string>& args,
                               fs::path output)
    : output_(std::move(output)) {
  std::vector<std::string> texts = {program.string()};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string out = output_.string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::setpgid(0, 0);
    // Should the test itself be killed, the program does not outlive it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (out_fd < 0 || null_fd < 0) _exit(127);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(out_fd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::setpgid(pid_, pid_);  // either this or the child's own call makes the group
}

ServiceProcess::~ServiceProcess() {
  End();
}

std::optional<int> ServiceProcess::WaitForExit(int seconds) {
  if (reaped_) return std::nullopt;
  int status = 0;
  const auto ended = [this, &status] { return ::waitpid(pid_, &status, WNOHANG) == pid_; };
  // Debian 12's C library declares pidfd_open without C linkage for C++.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd ready{pidfd, POLLIN, 0};
    (void)::poll(&ready, 1, seconds * 1000);
    ::close(pidfd);
  }
  if (pidfd >= 0 ? !ended() : !PollUntil(seconds, ended)) return std::nullopt;
  reaped_ = true;
  return status;
}

void ServiceProcess::End() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  if (!reaped_ && !WaitForExit(10)) ::kill(-pid_, SIGKILL);
  if (!reaped_) {
    int status = 0;
    (void)::waitpid(pid_, &status, 0);
    reaped_ = true;
  }
  // Whatever it started and left behind (a session, a script it runs) goes too.
  if (!PollUntil(5, [this] { return !GroupAlive(pid_); })) ::kill(-pid_, SIGKILL);
}

bool ServiceProcess::GroupGone() const {
  return PollUntil(5, [this] { return !GroupAlive(pid_); });
}

std::string ServiceProcess::Output() const {
  return ReadWholeFile(output_);
}

}  // namespace tolvane::testing
