// A BBS on the real disk, for running the built program the way cron would: drive C: in
// a temporary directory, holding the outbound directories DB\OUT and DB\PKT and the
// bulletin directory BBS, and a configuration file that names them.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tolvane::testing {

class BbsSystem {
 public:
  BbsSystem();

  // The program's command, in line mode, on the drive, with local time UTC.
  [[nodiscard]] ChildRun Command(rlim_t file_size_limit = RLIM_INFINITY) const;
  // DB\OUT or DB\PKT on the host.
  [[nodiscard]] std::filesystem::path Outbound(const std::string& dir) const {
    return drive_ / "DB" / dir;
  }
  [[nodiscard]] const std::filesystem::path& Bulletins() const { return bulletins_; }
  [[nodiscard]] const std::filesystem::path& Config() const { return config_; }
  // A queued file of `size` bytes.
  void Queue(const std::string& dir, const std::string& name, std::size_t size) const;

  [[nodiscard]] std::string Plain() const;
  [[nodiscard]] std::string Ansi() const;
  // The names in the bulletin directory, sorted.
  [[nodiscard]] std::vector<std::string> BulletinNames() const;

 private:
  TemporaryDirectory temp_;
  std::filesystem::path drive_;
  std::filesystem::path bulletins_;
  std::filesystem::path config_;
};

}  // namespace tolvane::testing
