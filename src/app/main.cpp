// The program's only process exit: main returns the run's exit status.
#include <algorithm>
#include <new>
#include <optional>
#include <string_view>

#include "app/options.h"
#include "app/run.h"
#include "dos/desqview.h"
#include "failures/failures.h"
#include "platform/environment.h"
#include "platform/posix_host_fs.h"
#include "platform/signals.h"
#include "terminal/display.h"

namespace {

// With an output (the JSON) on standard output, that stream holds it alone: every
// console line goes to standard error, and the run is in line mode.
class MessagesOnStandardError final : public tolvane::Terminal {
 public:
  explicit MessagesOnStandardError(tolvane::Terminal& terminal) : terminal_(terminal) {}
  bool OutputIsTerminal() override { return false; }
  std::optional<tolvane::TerminalSize> Size() override { return std::nullopt; }
  void WriteOut(std::string_view bytes) override { terminal_.WriteErr(bytes); }
  void WriteErr(std::string_view bytes) override { terminal_.WriteErr(bytes); }
  bool TakeBreak() override { return terminal_.TakeBreak(); }
  void DiscardInput() override { terminal_.DiscardInput(); }
  // Standard output holds an output: no terminal to set.
  std::optional<struct termios> Settings() override { return std::nullopt; }
  void SetSettings(const struct termios& /*settings*/) override {}

 private:
  tolvane::Terminal& terminal_;
};

// What an option other than a run asks for; nothing of a run is touched.
int Answer(const tolvane::Options& options, tolvane::Terminal& terminal) {
  using Action = tolvane::Options::Action;
  if (options.Do == Action::kHelp) terminal.WriteOut(tolvane::HelpText());
  if (options.Do == Action::kVersion) terminal.WriteOut(tolvane::VersionText());
  if (options.Do != Action::kUsageError) return 0;
  terminal.WriteErr("tolvane: " + options.Error + "\n" + tolvane::UsageLine());
  return tolvane::kUsageExitCode;
}

// An output to standard output leaves that stream to it alone.
bool WritesStandardOutput(const tolvane::Options& options) {
  return std::any_of(options.Outputs.begin(), options.Outputs.end(),
                     [](const tolvane::OutputRequest& output) { return output.Path == "-"; });
}

}  // namespace

// Memory that runs out before the run (which ends that way itself), while the options are
// read or answered, ends the program the same way: the notice and 203.
int main(int argc, char* argv[]) try {
  // Before anything else: a signal at any later moment finds its handler.
  tolvane::InstallSignalHandlers();
  // Before any file is opened: none may take the number of a closed standard stream.
  tolvane::ReserveClosedStandardStreams();
  tolvane::PosixTerminal terminal;
  const tolvane::Options options = tolvane::ParseOptions(argc, argv);
  if (options.Do != tolvane::Options::Action::kRun) return Answer(options, terminal);
  MessagesOnStandardError messages(terminal);
  tolvane::Terminal& console =
      WritesStandardOutput(options) ? static_cast<tolvane::Terminal&>(messages) : terminal;
  const tolvane::ProcessEnvironment env;
  tolvane::PosixHostFs fs;
  tolvane::SystemClock clock;
  tolvane::AbsentDesqview desqview;
  tolvane::TerminfoDisplay display(console);
  const tolvane::Platform platform{{env, fs, clock, console}, desqview, display};
  return tolvane::RunTolvane(platform, {options.Outputs});
} catch (const std::bad_alloc&) {
  tolvane::PosixTerminal().WriteOut(tolvane::kOutOfMemoryNotice);
  return tolvane::kOutOfMemoryExitCode;
}
