#include "support/browser/bounded_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

extern char** environ;  // NOLINT: the C library's

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPoll{20};

// Kills what is left of the group and waits, a few seconds at most, until none of it runs.
void EndGroup(pid_t group) {
  ::kill(-group, SIGKILL);
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  while (GroupAlive(group) && Clock::now() < give_up) std::this_thread::sleep_for(kPoll);
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> Environment(const std::vector<std::string>& added) {
  std::vector<std::string> env;
  for (char** p = environ; *p != nullptr; ++p) env.emplace_back(*p);
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

}  // namespace

fs::path FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

BoundedResult RunBounded(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         std::chrono::seconds limit) {
  const TemporaryDirectory output;
  const fs::path out = output.Path() / "out";
  const fs::path err = output.Path() / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, named by its pid
  std::vector<std::string> words = args;
  std::vector<std::string> environment = Environment(env);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, words.at(0).c_str(), &actions, &attributes,
                                     Pointers(words).data(), Pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::runtime_error("cannot start " + args.at(0));

  BoundedResult result;
  int status = 0;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (Clock::now() >= deadline) {
      result.TimedOut = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  EndGroup(pid);
  if (!result.TimedOut && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  result.Out = ReadWholeFile(out);
  result.Err = ReadWholeFile(err);
  return result;
}

}  // namespace tolvane::testing
