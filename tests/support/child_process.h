// Running a program the way cron would: in its own directory, with exactly the
// environment given, its output collected from files.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::testing {

struct ChildRun {
  std::vector<std::string> Args;  // Args[0] is the program's path
  std::vector<std::string> Env;   // "NAME=value"
  std::filesystem::path Directory;
  rlim_t FileSizeLimit = RLIM_INFINITY;  // SIGXFSZ keeps its default action
};

struct ChildResult {
  int ExitCode = -1;  // -1 when it did not exit normally
  std::string Out;
  std::string Err;
};

ChildResult RunChild(const ChildRun& run);

// A fresh directory under the system's temporary directory, removed with its contents.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tolvane::testing
