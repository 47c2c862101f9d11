// The program's only process exit: main returns the run's exit status.
#include "app/run.h"
#include "dos/desqview.h"
#include "platform/environment.h"
#include "platform/posix_host_fs.h"
#include "platform/signals.h"
#include "terminal/display.h"

int main() {
  // Before anything else: a signal at any later moment finds its handler.
  tolvane::InstallSignalHandlers();
  const tolvane::ProcessEnvironment env;
  tolvane::PosixHostFs fs;
  tolvane::SystemClock clock;
  tolvane::PosixTerminal terminal;
  tolvane::AbsentDesqview desqview;
  tolvane::TerminfoDisplay display(terminal);
  const tolvane::Platform platform{{env, fs, clock, terminal}, desqview, display};
  return tolvane::RunTolvane(platform);
}
