// Runs the built tolvane binary as a child process in a real directory, for the
// end-to-end tests.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tolvane::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::string cwd;
  std::map<std::string, std::string> env;  // the whole environment of the child
  std::optional<long> file_size_limit;     // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
};

ProgramRun RunProgram(const ProgramOptions& options);

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  [[nodiscard]] const std::string& path() const { return path_; }
  // Writes a file below the directory (parents made as needed) and gives its path.
  std::string Write(const std::string& relative, const std::string& contents) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

}  // namespace tolvane::testing
