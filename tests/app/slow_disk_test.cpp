// Ctrl-C on a slow disk: the built program against a FUSE file system that takes 0.2 s
// over every request, as a disk at the end of a bad network link does. A request under
// way is never cut short (the kernel waits for its answer), so the run can end only once
// the call under way is done; it must end then, wherever it is, and leave the previous
// bulletins and no temporary file behind.
#include "support/slow_disk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using testing::ChildResult;
using testing::ChildRun;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

constexpr int kRequestMilliseconds = 200;
constexpr std::string_view kPreviousPlain = "the previous plain bulletin\r\n";
constexpr std::string_view kPreviousAnsi = "the previous ANSI bulletin\r\n";

// Every name under `dir` that starts with a dot and ends in ".tmp": a temporary output.
std::vector<std::string> TemporaryFiles(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') && name.ends_with(".tmp")) found.push_back(entry.path().string());
  }
  return found;
}

std::string Capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Seconds until `pid` ends (it is left to be reaped), or none within `limit`.
std::optional<double> SecondsToEnd(pid_t pid, std::chrono::seconds limit) {
  const auto start = steady_clock::now();
  while (steady_clock::now() - start < limit) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return std::chrono::duration<double>(steady_clock::now() - start).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

// A system whose outbound, referenced files or outputs lie, in part, on the slow disk:
// what is put under Source() shows under Slow(). The bulletins lie on the fast disk with
// their previous contents.
// 36,000 names of 240 bytes in `dir`: a request of the kernel's for a listing holds about
// a hundred of them.
void FillWithLongNames(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string tail = std::string(230, '0') + ".log";
  for (int i = 0; i < 36000; ++i) WriteWholeFile(dir / ("f" + std::to_string(i) + tail), "");
}

class SlowSystem {
 public:
  SlowSystem() {
    fs::create_directories(Fast() / "BBS");
    fs::create_directories(Fast() / "PKT");
    fs::create_directories(Fast() / "files");
    fs::create_directories(Source() / "files");
    fs::create_directories(Slow());
    WriteWholeFile(Fast() / "BBS" / "Tolvane.Asc", std::string(kPreviousPlain));
    WriteWholeFile(Fast() / "BBS" / "Tolvane.Ans", std::string(kPreviousAnsi));
  }

  [[nodiscard]] fs::path Fast() const { return temp_.Path() / "fast"; }
  [[nodiscard]] fs::path Source() const { return temp_.Path() / "source"; }
  [[nodiscard]] fs::path Slow() const { return temp_.Path() / "slow"; }

  // The configuration: the node 2:250/1, the outbound lines given, the bulletins in BBS
  // on the fast disk unless `bulletins` says where.
  void Configure(const std::string& outbounds, const fs::path& bulletins = {}) const {
    WriteWholeFile(Fast() / "TOLVANE.CFG",
                   "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\n" + outbounds + "OUTDIR " +
                       (bulletins.empty() ? Fast() / "BBS" : bulletins).string() + "\r\n");
  }
  void ConfigureBso(const fs::path& base) const { Configure("BSO 2 " + base.string() + "\r\n"); }
  // The line that announces the reading of a BinkleyTerm-style outbound.
  static std::string BsoLine(const fs::path& base) {
    return " Scanning BinkleyTerm-style Outbound " + base.string() + "/";
  }

  // The phases. Each lays out its system and gives the last line the run writes before
  // it is stopped. Each holds at least 300 requests of 0.2 s on the slow disk: the run
  // would take a minute or more.

  // D'Bridge's listing of a folder of names that its pattern passes over.
  std::string DbridgeListing() const {
    FillWithLongNames(Source() / "OUT");
    Configure("TOLX " + (Slow() / "OUT").string() + "\r\nTOLP " + (Fast() / "PKT").string() +
              "\r\n");
    return " Scanning Xmail Outbound Directory";
  }
  // A flow file for each of 300 nodes: opened, looked at, read and closed.
  std::string BsoFlowFiles() const {
    fs::create_directories(Source() / "outbound");
    for (int node = 1; node <= 300; ++node) {
      std::array<char, 16> name{};
      std::snprintf(name.data(), name.size(), "00fa%04x.flo", node);
      WriteWholeFile(Source() / "outbound" / name.data(), "/nowhere/mail.zip\n");
    }
    ConfigureBso(Slow() / "outbound");
    return BsoLine(Slow() / "outbound");
  }
  // One flow file on the fast disk that sends 300 files of the slow disk.
  std::string ReferenceStatuses() const {
    fs::create_directories(Fast() / "outbound");
    std::string lines;
    for (int i = 0; i < 300; ++i) {
      const std::string name = "f" + std::to_string(i) + ".zip";
      WriteWholeFile(Source() / "files" / name, "x");
      lines += (Slow() / "files" / name).string() + "\n";
    }
    WriteWholeFile(Fast() / "outbound" / "00fa0002.flo", lines);
    ConfigureBso(Fast() / "outbound");
    return BsoLine(Fast() / "outbound");
  }
  // The queue as JSON on the slow disk, 22 MB of it: a flow file on the fast disk that
  // names one file 150,000 times (each line after the first is listed as sent before).
  std::string JsonOutput() const {
    fs::create_directories(Fast() / "outbound");
    const fs::path file = Fast() / "files" / "mail.zip";
    WriteWholeFile(file, "x");
    std::string lines;
    for (int i = 0; i < 150000; ++i) lines += file.string() + "\n";
    WriteWholeFile(Fast() / "outbound" / "00fa0002.flo", lines);
    ConfigureBso(Fast() / "outbound");
    return " Creating " + (Fast() / "BBS").string() + "/Tolvane.A?? Files";
  }

  // The bulletins' folder on the slow disk, among 36,000 other long names: the names are
  // looked at for temporary files that killed runs left.
  std::string BulletinFolder() const {
    FillWithLongNames(Source() / "BBS");
    fs::copy(Fast() / "BBS", Source() / "BBS");
    fs::create_directories(Fast() / "outbound");
    WriteWholeFile(Fast() / "outbound" / "00fa0002.flo", "/nowhere/mail.zip\n");
    Configure("BSO 2 " + (Fast() / "outbound").string() + "\r\n", Slow() / "BBS");
    return " Creating " + (Slow() / "BBS").string() + "/Tolvane.A?? Files";
  }

  // The configuration on the slow disk, named in other capitals than its own (as DOS
  // allows) among 36,000 long names: the name is looked for through the folder's listing.
  // Nothing is written before the file is found.
  std::string ConfigurationLookup() const {
    FillWithLongNames(Source() / "cfg");
    Configure("TOLX " + (Fast() / "PKT").string() + "\r\nTOLP " + (Fast() / "PKT").string() +
              "\r\n");
    fs::copy(Fast() / "TOLVANE.CFG", Source() / "cfg" / "TOLVANE.CFG");
    return "";
  }

  [[nodiscard]] ChildRun Command(const std::vector<std::string>& options,
                                 const fs::path& configuration) const {
    ChildRun run;
    run.Args = {TOLVANE_BINARY};
    run.Args.insert(run.Args.end(), options.begin(), options.end());
    run.Env = {"TOL=" + configuration.string(), "TZ=UTC0", "TERM=dumb",
               "TMPDIR=" + Fast().string()};
    run.Directory = Fast();
    return run;
  }

  void ExpectNothingLeftBehind(const std::string& when) const {
    for (const fs::path& bulletins : {Fast() / "BBS", Source() / "BBS"}) {
      if (!fs::exists(bulletins)) continue;
      EXPECT_EQ(ReadWholeFile(bulletins / "Tolvane.Asc"), kPreviousPlain) << when;
      EXPECT_EQ(ReadWholeFile(bulletins / "Tolvane.Ans"), kPreviousAnsi) << when;
    }
    EXPECT_EQ(TemporaryFiles(Fast()), std::vector<std::string>()) << when;
    EXPECT_EQ(TemporaryFiles(Source()), std::vector<std::string>()) << when;
    EXPECT_FALSE(fs::exists(Source() / "queue.json")) << when;
  }

 private:
  testing::TemporaryDirectory temp_;
};

struct Phase {
  const char* Name;
  std::string (SlowSystem::*Lay)() const;
  bool JsonOnSlowDisk = false;
  bool ConfigurationOnSlowDisk = false;
};

TEST(SlowDiskTest, CtrlCEndsARunWithinACallWhereverItWaitsForTheDisk) {
  TOLVANE_SKIP_WITHOUT_ROOT("mounting the slow disk");
  for (const Phase& phase : {
           Phase{"D'Bridge listing", &SlowSystem::DbridgeListing},
           Phase{"BSO flow files", &SlowSystem::BsoFlowFiles},
           Phase{"statuses of the files a flow file sends", &SlowSystem::ReferenceStatuses},
           Phase{"JSON made and written", &SlowSystem::JsonOutput, true},
           Phase{"the bulletins' folder looked through", &SlowSystem::BulletinFolder},
           Phase{"the configuration looked for", &SlowSystem::ConfigurationLookup, false, true},
       }) {
    const SlowSystem system;
    const std::string last_line = (system.*phase.Lay)();
    const testing::SlowDisk disk(TOLVANE_SLOW_FS, system.Source(), system.Slow(),
                                 kRequestMilliseconds);
    ASSERT_TRUE(disk.Mounted()) << disk.Log();
    std::vector<std::string> options;
    if (phase.JsonOnSlowDisk) options = {"--json", (system.Slow() / "queue.json").string()};
    const fs::path configuration = phase.ConfigurationOnSlowDisk
                                       ? system.Slow() / "cfg" / "tolvane.cfg"
                                       : system.Fast() / "TOLVANE.CFG";
    testing::RunningChild child(system.Command(options, configuration));
    // The JSON is the last thing made: Ctrl-C waits for its temporary file.
    for (int tries = 0; phase.JsonOnSlowDisk && tries < 3000; ++tries) {
      if (!TemporaryFiles(system.Source()).empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_FALSE(SecondsToEnd(child.Pid(), std::chrono::seconds(0))) << phase.Name << ": too soon";
    ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
    // A call takes two requests at most; the end, the closing of what is open.
    const std::optional<double> seconds = SecondsToEnd(child.Pid(), std::chrono::seconds(30));
    ASSERT_TRUE(seconds) << phase.Name << ": Ctrl-C did not end the run";
    EXPECT_LT(*seconds, 5.0) << phase.Name;
    const ChildResult result = child.Finish();
    EXPECT_EQ(result.ExitCode, 255) << phase.Name;
    EXPECT_EQ(result.Err, "^C\n") << phase.Name;
    // The configuration's paths are shown in capitals, as DOS shows them.
    const std::string out = Capitals(result.Out);
    EXPECT_TRUE(last_line.empty() ? out.empty() : out.ends_with(Capitals(last_line) + "\n"))
        << phase.Name << ":\n"
        << result.Out;
    system.ExpectNothingLeftBehind(phase.Name);
  }
}

}  // namespace
}  // namespace tolvane
