// The program's only process exit: main returns the run's exit status.
#include "app/options.h"
#include "app/run.h"
#include "dos/desqview.h"
#include "failures/failures.h"
#include "platform/environment.h"
#include "platform/posix_host_fs.h"
#include "platform/signals.h"
#include "terminal/display.h"

namespace {

// What an option other than a run asks for; nothing of a run is touched.
int Answer(const tolvane::Options& options, tolvane::Terminal& terminal) {
  using Action = tolvane::Options::Action;
  if (options.Do == Action::kHelp) terminal.WriteOut(tolvane::HelpText());
  if (options.Do == Action::kVersion) terminal.WriteOut(tolvane::VersionText());
  if (options.Do != Action::kUsageError) return 0;
  terminal.WriteErr("tolvane: " + options.Error + "\n" + tolvane::UsageLine());
  return tolvane::kUsageExitCode;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything else: a signal at any later moment finds its handler.
  tolvane::InstallSignalHandlers();
  tolvane::PosixTerminal terminal;
  const tolvane::Options options = tolvane::ParseOptions(argc, argv);
  if (options.Do != tolvane::Options::Action::kRun) return Answer(options, terminal);
  const tolvane::ProcessEnvironment env;
  tolvane::PosixHostFs fs;
  tolvane::SystemClock clock;
  tolvane::AbsentDesqview desqview;
  tolvane::TerminfoDisplay display(terminal);
  const tolvane::Platform platform{{env, fs, clock, terminal}, desqview, display};
  return tolvane::RunTolvane(platform);
}
