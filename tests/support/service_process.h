// A program the tests start and leave running beside them (a mailer, an exporter), in a
// process group of its own, ended by pid (with whatever it started) when the object goes,
// also when a test fails half-way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::testing {

// Calls `done` every 10 ms until it says yes or `seconds` have passed.
template <typename Done>
bool PollUntil(int seconds, Done done) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class ServiceProcess {
 public:
  // `args` follow the program's path; its output goes to `output`.
  ServiceProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 std::filesystem::path output);
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess();

  [[nodiscard]] pid_t Pid() const { return pid_; }
  // Waits, up to `seconds`, for it to end by itself: its wait status, or nothing (still
  // running, or waited for before).
  std::optional<int> WaitForExit(int seconds);
  // SIGTERM to its group, then SIGKILL to what is left of it; reaped.
  void End();
  // True when no process of its group is left.
  [[nodiscard]] bool GroupGone() const;
  [[nodiscard]] std::string Output() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::filesystem::path output_;
};

// The installed program `name` from the system's folders or PATH, or an empty path.
std::filesystem::path InstalledProgram(const std::string& name);

}  // namespace tolvane::testing
