// A slow disk on the real file system: the FUSE file system of slow_fs/slow_fs.c mounted
// over a folder, showing another folder as it is, every request taking its time. The test
// starts it and ends it, by its process ID. Mounting needs root.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tolvane::testing {

class SlowDisk {
 public:
  // Shows `source` at `mountpoint` (an empty folder), `milliseconds` a request, through
  // the file system program `program`; Mounted() tells whether that worked.
  SlowDisk(const std::string& program, const std::filesystem::path& source,
           const std::filesystem::path& mountpoint, int milliseconds);
  SlowDisk(const SlowDisk&) = delete;
  SlowDisk& operator=(const SlowDisk&) = delete;
  // Unmounts it and waits for its program to end.
  ~SlowDisk();

  [[nodiscard]] bool Mounted() const { return mounted_; }
  // What its program said, for a mount that failed.
  [[nodiscard]] std::string Log() const;

 private:
  std::filesystem::path mountpoint_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

}  // namespace tolvane::testing
