// A binkd system on the real disk with its nodelist, for runs of the built program: drive
// C: in a temporary directory holding the BinkleyTerm-style outbound FTN\OUTB (zone 2, its
// other zones beside it), the lists in FIDO\NL as a nodelist segment is kept there
// (NODELIST.003 and last year's NODELIST.360, POINTS.003), and the bulletin folder BBS.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tolvane::testing {

class NodelistSystem {
 public:
  // The own address 2:5020/1; the configuration reads the BSO base and both lists.
  NodelistSystem();

  // The configuration: the own address, then `lines` (each ending in CR LF).
  void Configure(const std::string& lines) const;
  // The lines that name the base, the bulletins and both lists by their base names.
  static std::string StandardLines();

  // A crash netmail packet of `bytes` for `address` ("1:340/101" or "2:5020/1042.1"),
  // dated `when`.
  void Queue(const std::string& address, std::size_t bytes, std::time_t when) const;
  // Where the outbound keeps `address`'s file of `extension` ("bsy", "hld").
  [[nodiscard]] std::filesystem::path BsoPath(const std::string& address,
                                              const std::string& extension) const;

  [[nodiscard]] const std::filesystem::path& Drive() const { return drive_; }
  [[nodiscard]] std::filesystem::path Lists() const { return drive_ / "FIDO" / "NL"; }
  [[nodiscard]] std::filesystem::path Bulletins() const { return drive_ / "BBS"; }
  [[nodiscard]] const std::filesystem::path& Config() const { return config_; }

  // The program with `options`, in line mode, local time UTC.
  [[nodiscard]] ChildRun Command(const std::vector<std::string>& options = {}) const;
  [[nodiscard]] ChildResult Run(const std::vector<std::string>& options = {}) const;

 private:
  TemporaryDirectory temp_;
  std::filesystem::path drive_;
  std::filesystem::path config_;
};

}  // namespace tolvane::testing
