#include "support/nodelist_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <stdexcept>

#include "support/nodelist_fixture.h"

namespace tolvane::testing {

namespace fs = std::filesystem;

namespace {

void SetTime(const fs::path& path, std::time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot date " + path.string());
  }
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

}  // namespace

NodelistSystem::NodelistSystem()
    : drive_(temp_.Path() / "c"), config_(temp_.Path() / "TOLVANE.CFG") {
  for (const fs::path& dir : {drive_ / "FTN" / "OUTB", Lists(), Bulletins()}) {
    fs::create_directories(dir);
  }
  // Last year's list, modified after this year's first: the day numbers, not the file
  // times, say which is newer.
  WriteWholeFile(Lists() / "NODELIST.003", ListText(kNodelistHeader, kNodelistBody));
  SetTime(Lists() / "NODELIST.003", std::time(nullptr) - 86400);
  WriteWholeFile(Lists() / "NODELIST.360",
                 "Zone,1,Old,X,Y,-,300,\r\nHost,340,Old,X,Y,-,300,\r\n"
                 ",101,Last_Years_Name,X,Y,-,300,\r\n\x1A");
  WriteWholeFile(Lists() / "POINTS.003", ListText(kPointlistHeader, kPointlistBody));
  Configure(StandardLines());
}

void NodelistSystem::Configure(const std::string& lines) const {
  WriteWholeFile(config_, "MYZONE 2\r\nMYNET 5020\r\nMYNODE 1\r\nMYPOINT 0\r\n" + lines);
}

std::string NodelistSystem::StandardLines() {
  return "BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\nNODELIST C:\\FIDO\\NL\\NODELIST\r\n"
         "POINTLIST C:\\FIDO\\NL\\POINTS\r\n";
}

fs::path NodelistSystem::BsoPath(const std::string& address, const std::string& extension) const {
  static const std::regex kAddress(R"((\d+):(\d+)/(\d+)(?:\.(\d+))?)");
  std::smatch parts;
  if (!std::regex_match(address, parts, kAddress)) throw std::invalid_argument(address);
  const unsigned zone = std::stoul(parts[1]);
  const unsigned point = parts[4].matched ? std::stoul(parts[4]) : 0;
  const fs::path folder = drive_ / "FTN" / (zone == 2 ? "OUTB" : "OUTB." + Hex(zone, 3));
  const std::string node = Hex(std::stoul(parts[2]), 4) + Hex(std::stoul(parts[3]), 4);
  if (point == 0) return folder / (node + "." + extension);
  return folder / (node + ".pnt") / (Hex(point, 8) + "." + extension);
}

void NodelistSystem::Queue(const std::string& address, std::size_t bytes, std::time_t when) const {
  const fs::path file = BsoPath(address, "cut");
  fs::create_directories(file.parent_path());
  WriteWholeFile(file, std::string(bytes, 'p'));
  SetTime(file, when);
}

ChildRun NodelistSystem::Command(const std::vector<std::string>& options) const {
  return ProgramRun(config_, drive_, options);
}

ChildResult NodelistSystem::Run(const std::vector<std::string>& options) const {
  return RunChild(Command(options));
}

}  // namespace tolvane::testing
