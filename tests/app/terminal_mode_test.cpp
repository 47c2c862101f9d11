// The program itself on a real terminal: tmux gives it an 80 x 25 pane, headless.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/fake_platform.h"
#include "support/slow_disk.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(30);
constexpr const char* kNotice = " The Tolvane Project - Free Software for FidoNet Sysops ";
constexpr const char* kTitleLine =
    "│          ■ Tolvane -  D'Bridge Outbound Queue Display - v1.00  ■             │";

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& piece) {
  for (const std::string& line : lines) {
    if (line.find(piece) != std::string::npos) return true;
  }
  return false;
}

struct PaneView {
  std::vector<std::string> Lines;  // the 25 rows as shown
  bool AlternateScreen = false;
  bool CursorVisible = false;
};

// One private tmux server with one session running a shell script; removed at the end.
class TmuxPane {
 public:
  TmuxPane() {
    // A socket path must stay short; a long TMPDIR is passed over.
    fs::path base = fs::temp_directory_path();
    if (base.string().size() > 60) base = "/tmp";
    std::string pattern = (base / "tolvane-tmux-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\n"
                                         "set -g default-shell /bin/sh\n"
                                         "set -g default-terminal screen\n";
    fs::create_directories(dir_ / "c" / "DB" / "OUT");
    fs::create_directories(dir_ / "c" / "DB" / "PKT");
    fs::create_directories(dir_ / "c" / "BBS");
    fs::create_directories(dir_ / "empty");
    // The shell's status of 128 + n cannot tell a death by signal n from an exit with that
    // code; perl, always on Debian, can.
    std::ofstream(dir_ / "say-how-it-ended.pl")
        << "system { $ARGV[0] } @ARGV;\n"
           "my $signal = $? & 127;\n"
           "print \"killed by signal $signal\\n\" if $signal;\n"
           "exit($signal ? 128 + $signal : $? >> 8);\n";
  }
  ~TmuxPane() {
    (void)Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  [[nodiscard]] fs::path Dir() const { return dir_; }

  // Runs the program after a line of its own, then prints its exit status and whether the
  // terminal echoes typed keys again; the shell stays so the pane keeps its contents.
  // With `job_control`, the shell runs the program as a job, as an interactive shell does:
  // when it stops, the shell waits for a file "continue" in Dir() and then brings it back
  // with fg.
  // With `say_how_it_ended`, a line "killed by signal N" tells a death by a signal.
  void RunProgram(const std::string& environment, const std::string& directory,
                  bool job_control = false, bool say_how_it_ended = false) {
    const std::string teller =
        say_how_it_ended ? "perl " + (dir_ / "say-how-it-ended.pl").string() + " " : "";
    const std::string resume =
        job_control ? "while [ $status = 148 ]; do while [ ! -e " + (dir_ / "continue").string() +
                          " ]; do sleep 0.05; done; fg >/dev/null; status=$?; done; "
                    : "";
    const std::string script =
        std::string(job_control ? "set -m; " : "") +
        "trap : INT; ulimit -c 0; printf \"before-marker\\n\"; cd " + directory +
        "; env -u NO_COLOR -u TOL " + environment + " " + teller + TOLVANE_BINARY +
        "; status=$?; " + resume +
        "echoing=$(stty -a | tr \" ;\" \"\\n\\n\" | grep -x -e echo -e -echo); "
        "echo \"exit=$status $echoing\"; exec sleep 600";
    (void)Tmux("new-session -d -s run -x 80 -y 25 '" + script + "'");
  }

  [[nodiscard]] PaneView View(bool escapes = false) const {
    const auto lines = Lines(Tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") +
                                  "-t run \\; display-message -p -t run "
                                  "'#{alternate_on} #{cursor_flag}'"));
    PaneView view;
    if (lines.empty()) return view;
    view.Lines.assign(lines.begin(), lines.end() - 1);
    view.AlternateScreen = lines.back().starts_with("1");
    view.CursorVisible = lines.back().ends_with("1");
    return view;
  }

  [[nodiscard]] PaneView WaitFor(const std::function<bool(const PaneView&)>& ready) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    PaneView view = View();
    while (!ready(view) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      view = View();
    }
    return view;
  }

  [[nodiscard]] PaneView WaitForEnd() const {
    return WaitFor([](const PaneView& v) { return Contains(v.Lines, "exit="); });
  }

  [[nodiscard]] PaneView WaitForLogo() const {
    return WaitFor(
        [](const PaneView& v) { return v.AlternateScreen && Contains(v.Lines, kNotice); });
  }

  void SendKeys(const std::string& keys) const { (void)Tmux("send-keys -t run " + keys); }

  // Whether the pane's terminal echoes typed keys, read from outside the pane.
  [[nodiscard]] bool Echoing() const {
    const std::string tty = Lines(Tmux("display-message -p -t run '#{pane_tty}'")).at(0);
    const std::string settings = Shell("stty -a -F " + tty + " 2>&1");
    return settings.find(" echo ") != std::string::npos ||
           settings.find(" echo\n") != std::string::npos;
  }

  // The program's process: the only child of the pane's shell while it runs; 0 if not.
  [[nodiscard]] pid_t ProgramPid() const {
    const std::string shell = Lines(Tmux("display-message -p -t run '#{pane_pid}'")).at(0);
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t pid = 0;
    children >> pid;
    std::string name;
    std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
    if (name == "perl") {  // the program under the script that says how it ended
      std::ifstream("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                    "/children") >>
          pid;
      std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
    }
    return name == "tolvane" ? pid : 0;
  }

 private:
  [[nodiscard]] std::string Tmux(const std::string& arguments) const {
    return Shell("env -u TMUX tmux -S " + (dir_ / "tmux.sock").string() + " -f " +
                 (dir_ / "tmux.conf").string() + " " + arguments + " 2>&1");
  }

  fs::path dir_;  // the server's socket lives here too
};

class TerminalModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    pane_ = std::make_unique<TmuxPane>();
  }

  // A complete system: configuration, both outbound directories and the output directory.
  void RunComplete(bool job_control = false, bool say_how_it_ended = false) {
    std::ofstream(pane_->Dir() / "TOLVANE.CFG") << testing::CompleteConfig();
    pane_->RunProgram("TOLVANE_DRIVE_C=" + (pane_->Dir() / "c").string(), pane_->Dir().string(),
                      job_control, say_how_it_ended);
  }

  void ExpectRestored(const PaneView& end, const std::string& exit_line) {
    EXPECT_FALSE(end.AlternateScreen);
    EXPECT_TRUE(end.CursorVisible);
    EXPECT_TRUE(Contains(end.Lines, exit_line)) << exit_line;
  }

  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TerminalModeTest, TheWindowsShowDuringTheLogoAndANormalEndLeavesTheScreenAsBefore) {
  RunComplete();
  const PaneView logo = pane_->WaitForLogo();
  ASSERT_TRUE(logo.AlternateScreen);
  ASSERT_GE(logo.Lines.size(), 25U);
  EXPECT_EQ(logo.Lines[0].rfind("┌────", 0), 0U);
  EXPECT_EQ(logo.Lines[1], kTitleLine);
  EXPECT_EQ(logo.Lines[3], std::string("     ┌──────") + kNotice + "──────┐");
  EXPECT_FALSE(Contains(logo.Lines, "before-marker"));  // the alternate screen covers it

  const PaneView end = pane_->WaitForEnd();
  ExpectRestored(end, "exit=0 echo");
  ASSERT_GE(end.Lines.size(), 2U);
  EXPECT_EQ(end.Lines[0], "before-marker");
  EXPECT_EQ(end.Lines[1], "exit=0 echo");
  for (std::size_t i = 2; i < end.Lines.size(); ++i) EXPECT_EQ(end.Lines[i], "") << i;
}

TEST_F(TerminalModeTest, AFailureLeavesTheWindowsAndTheFailureBlockOnTheNormalScreen) {
  pane_->RunProgram("", (pane_->Dir() / "empty").string());
  const PaneView end = pane_->WaitForEnd();
  ExpectRestored(end, "exit=2 echo");
  EXPECT_TRUE(Contains(end.Lines, kTitleLine));
  EXPECT_TRUE(Contains(end.Lines, kNotice));
  const std::string line = " IO Error 2 Detected - ABORTING !!!!!";
  EXPECT_TRUE(Contains(end.Lines, "     │" + line + std::string(68 - line.size(), ' ') + "│"));
  // Printed in colour: the failure lines in light red.
  EXPECT_TRUE(Contains(pane_->View(true).Lines, "\x1B[91m IO Error 2"));
}

TEST_F(TerminalModeTest, CtrlCEndsTheRunWith255AndGivesTheTerminalBack) {
  RunComplete();
  ASSERT_TRUE(pane_->WaitForLogo().AlternateScreen);
  pane_->SendKeys("C-c");
  const PaneView end = pane_->WaitForEnd();
  ExpectRestored(end, "exit=255 echo");
  EXPECT_TRUE(Contains(end.Lines, "^C"));
}

// A configuration with no line end and no end (/dev/zero) is read until Ctrl-C.
TEST_F(TerminalModeTest, CtrlCEndsTheReadingOfAConfigurationThatNeverEnds) {
  pane_->RunProgram("TOL=/dev/zero", pane_->Dir().string());
  ASSERT_TRUE(pane_
                  ->WaitFor([](const PaneView& v) {
                    return Contains(v.Lines, " Reading Configuration File : /dev/zero");
                  })
                  .AlternateScreen);
  pane_->SendKeys("C-c");
  const PaneView end = pane_->WaitForEnd();
  ExpectRestored(end, "exit=255 echo");
  EXPECT_TRUE(Contains(end.Lines, " Reading Configuration File : /dev/zero"));
  EXPECT_TRUE(Contains(end.Lines, "^C"));
}

// Ctrl-C sent at moments spread over a run, from its start to its end. Whenever it comes,
// the terminal is given back, and the bulletins are the previous ones or the new ones.
TEST_F(TerminalModeTest, CtrlCAtAnyMomentGivesTheTerminalBackAndLeavesWholeBulletins) {
  constexpr std::string_view kPrevious = "the previous bulletin";
  for (const int delay_ms : {0, 40, 300, 700, 1100}) {
    pane_ = std::make_unique<TmuxPane>();
    const fs::path bbs = pane_->Dir() / "c" / "BBS";
    std::ofstream(bbs / "Tolvane.Asc") << kPrevious;
    std::ofstream(bbs / "Tolvane.Ans") << kPrevious;
    RunComplete();
    ASSERT_GT(
        pane_->WaitFor([&](const PaneView&) { return pane_->ProgramPid() != 0; }).Lines.size(), 0U);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    if (const pid_t pid = pane_->ProgramPid(); pid != 0) ::kill(pid, SIGINT);

    const PaneView end = pane_->WaitForEnd();
    EXPECT_FALSE(end.AlternateScreen) << delay_ms;
    EXPECT_TRUE(end.CursorVisible) << delay_ms;
    std::string exit_line;
    for (const std::string& line : end.Lines) {
      if (line.starts_with("exit=")) exit_line = line;
    }
    const std::string plain = testing::ReadWholeFile(bbs / "Tolvane.Asc");
    const std::string ansi = testing::ReadWholeFile(bbs / "Tolvane.Ans");
    if (exit_line == "exit=0 echo") {  // after the last message: nothing asked for Ctrl-C
      EXPECT_TRUE(plain.ends_with("To Continue\x01")) << delay_ms;
      EXPECT_TRUE(ansi.ends_with("To Continue\x01\x1b[0m")) << delay_ms;
    } else {
      // 130: it came before the program could take Ctrl-C, which then ended it.
      EXPECT_TRUE(exit_line == "exit=255 echo" || exit_line == "exit=130 echo")
          << delay_ms << ": " << exit_line;
      // A Ctrl-C from the very start is acted on at the first write, the title bar's,
      // whose one-row window then scrolls the "^C" out of sight; later ones stay shown.
      if (exit_line == "exit=255 echo" && delay_ms >= 300) {
        EXPECT_TRUE(Contains(end.Lines, "^C")) << delay_ms;
      }
      EXPECT_EQ(plain, kPrevious) << delay_ms;
      EXPECT_EQ(ansi, kPrevious) << delay_ms;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bbs)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"})) << delay_ms;
  }
}

// 'T' while the process is stopped.
char ProcessState(pid_t pid) {
  const std::optional<testing::ProcessStat> stat = testing::StatOf(pid);
  return stat ? stat->State : '?';
}

TEST_F(TerminalModeTest, CtrlZGivesTheTerminalBackAndContinuingDrawsTheScreenAgain) {
  RunComplete(/*job_control=*/true);
  ASSERT_TRUE(pane_->WaitForLogo().AlternateScreen);
  const pid_t pid = pane_->ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);

  const PaneView stopped = pane_->WaitFor(
      [&](const PaneView& v) { return ProcessState(pid) == 'T' && !v.AlternateScreen; });
  EXPECT_EQ(ProcessState(pid), 'T');
  EXPECT_FALSE(stopped.AlternateScreen);
  EXPECT_TRUE(stopped.CursorVisible);
  ASSERT_FALSE(stopped.Lines.empty());
  EXPECT_EQ(stopped.Lines[0], "before-marker");
  EXPECT_TRUE(pane_->Echoing());

  std::ofstream(pane_->Dir() / "continue") << "fg\n";
  const PaneView resumed = pane_->WaitFor([](const PaneView& v) {
    return (v.AlternateScreen && v.Lines.size() > 1 && v.Lines[1] == kTitleLine) ||
           Contains(v.Lines, "exit=");
  });
  EXPECT_TRUE(resumed.AlternateScreen) << "the screen was not drawn again";
  ASSERT_GE(resumed.Lines.size(), 2U);
  EXPECT_EQ(resumed.Lines[1], kTitleLine);

  const PaneView end = pane_->WaitForEnd();
  ExpectRestored(end, "exit=0 echo");
  EXPECT_EQ(end.Lines[0], "before-marker");
}

TEST_F(TerminalModeTest, TheProgressIsOnTheScreenWhileADirectoryIsRead) {
  RunComplete();
  ASSERT_TRUE(pane_->WaitForLogo().AlternateScreen);
  const pid_t pid = pane_->ProgramPid();
  ASSERT_GT(pid, 0);
  // The listing of the Xmail outbound directory is held up as on a slow disk.
  std::optional<PaneView> held;
  if (!testing::HoldAtSystemCall(pid, SYS_getdents64, [&] {
        held = pane_->WaitFor([](const PaneView& v) {
          return Contains(v.Lines, " Scanning Xmail Outbound Directory");
        });
      })) {
    TOLVANE_SKIP_WITHOUT_PTRACE();
    FAIL() << "the program could not be held at its listing";
  }
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->AlternateScreen);
  EXPECT_TRUE(Contains(held->Lines, " Reading Configuration File : "));
  EXPECT_TRUE(Contains(held->Lines, " Scanning Xmail Outbound Directory"));
  ExpectRestored(pane_->WaitForEnd(), "exit=0 echo");
}

TEST_F(TerminalModeTest, EndingSignalsGiveTheTerminalBackFirst) {
  struct Case {
    int signal;
    const char* exit_line;  // 128 + the signal
  };
  for (const Case c : {Case{SIGTERM, "exit=143 echo"}, Case{SIGHUP, "exit=129 echo"},
                       Case{SIGUSR1, "exit=138 echo"}, Case{SIGALRM, "exit=142 echo"},
                       Case{SIGSEGV, "exit=139 echo"}}) {
    pane_ = std::make_unique<TmuxPane>();
    RunComplete(false, true);
    ASSERT_TRUE(pane_->WaitForLogo().AlternateScreen);
    const pid_t pid = pane_->ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    const PaneView end = pane_->WaitForEnd();
    ExpectRestored(end, c.exit_line);
    // The program gave the terminal back and then died of the signal itself.
    EXPECT_TRUE(Contains(end.Lines, "killed by signal " + std::to_string(c.signal))) << c.signal;
    ASSERT_FALSE(end.Lines.empty());
    EXPECT_EQ(end.Lines[0], "before-marker");
    EXPECT_FALSE(Contains(end.Lines, "┌")) << c.signal;  // nothing of the windows is left
  }
}

// On a disk that takes 0.2 s over every request, Ctrl-C in the middle of the listing of
// a D'Bridge outbound of 36,000 long names (a minute of listing) gives the terminal back
// once the call under way is done.
TEST_F(TerminalModeTest, CtrlCOnASlowDiskGivesTheTerminalBackWithinACall) {
  TOLVANE_SKIP_WITHOUT_ROOT("mounting the slow disk");
  const fs::path source = pane_->Dir() / "source";
  const fs::path slow = pane_->Dir() / "slow";
  fs::create_directories(source / "OUT");
  fs::create_directories(slow);
  const std::string tail = std::string(230, '0') + ".log";  // a hundred names a request
  for (int i = 0; i < 36000; ++i) std::ofstream(source / "OUT" / ("f" + std::to_string(i) + tail));
  std::ofstream(pane_->Dir() / "TOLVANE.CFG")
      << "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\nTOLX " << (slow / "OUT").string()
      << "\r\nTOLP " << (pane_->Dir() / "c" / "DB" / "PKT").string() << "\r\n";
  const testing::SlowDisk disk(TOLVANE_SLOW_FS, source, slow, 200);
  ASSERT_TRUE(disk.Mounted()) << disk.Log();
  pane_->RunProgram("", pane_->Dir().string());
  ASSERT_TRUE(pane_
                  ->WaitFor([](const PaneView& v) {
                    return Contains(v.Lines, " Scanning Xmail Outbound Directory");
                  })
                  .AlternateScreen);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto pressed = std::chrono::steady_clock::now();
  pane_->SendKeys("C-c");
  const PaneView end = pane_->WaitForEnd();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(5));
  ExpectRestored(end, "exit=255 echo");
  EXPECT_TRUE(Contains(end.Lines, "^C"));
}

}  // namespace
}  // namespace tolvane
