#include "support/bbs_system.h"

#include <algorithm>

namespace tolvane::testing {

namespace fs = std::filesystem;

BbsSystem::BbsSystem()
    : drive_(temp_.Path() / "c"),
      bulletins_(drive_ / "BBS"),
      config_(temp_.Path() / "TOLVANE.CFG") {
  fs::create_directories(Outbound("OUT"));
  fs::create_directories(Outbound("PKT"));
  fs::create_directories(bulletins_);
  WriteWholeFile(config_,
                 "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\nTOLX C:\\DB\\OUT\r\n"
                 "TOLP C:\\DB\\PKT\r\nOUTDIR C:\\BBS\r\n");
}

ChildRun BbsSystem::Command(rlim_t file_size_limit) const {
  ChildRun run;
  run.Args = {TOLVANE_BINARY};
  run.Env = {"TOL=" + config_.string(), "TOLVANE_DRIVE_C=" + drive_.string(), "TZ=UTC0",
             "TERM=dumb"};
  run.Directory = drive_;
  run.FileSizeLimit = file_size_limit;
  return run;
}

void BbsSystem::Queue(const std::string& dir, const std::string& name, std::size_t size) const {
  WriteWholeFile(Outbound(dir) / name, std::string(size, 'x'));
}

std::string BbsSystem::Plain() const {
  return ReadWholeFile(bulletins_ / "Tolvane.Asc");
}

std::string BbsSystem::Ansi() const {
  return ReadWholeFile(bulletins_ / "Tolvane.Ans");
}

std::vector<std::string> BbsSystem::BulletinNames() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(bulletins_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tolvane::testing
