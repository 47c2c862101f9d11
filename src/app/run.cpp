#include "app/run.h"

#include <memory>
#include <new>
#include <string>

#include "app/run_end.h"
#include "config/read_configuration.h"

namespace tolvane {
namespace {

constexpr int kOutOfMemoryExitCode = 203;

void RunSequence(RunState& run, const Platform& platform) {
  ConsoleStart(run.Screen, platform.Term, platform.Time, run.Mode.Rows);
  ShowStartupScreens(run, platform);
  // In line mode every console line from here on is also a line of the run's output.
  run.Screen.Echo.Enabled = !run.Mode.TerminalMode;
  ReadConfiguration(run.Config, run.Screen, platform);
  CloseStartupScreens(run);
}

void ReportFatalStop(const Platform& platform, int code) {
  platform.Term.WriteOut("Tolvane: fatal error " + std::to_string(code) + "\n");
}

}  // namespace

int RunTolvane(const Platform& platform, RunState& run) {
  try {
    StartScreen(run, platform);
    RunSequence(run, platform);
    EndScreen(run, platform, false);
    FlushLineEcho(run.Screen);
    return 0;
  } catch (const RunEnd& end) {
    EndScreen(run, platform, true);
    FlushLineEcho(run.Screen);
    if (end.FatalStop) ReportFatalStop(platform, end.ExitCode);
    return ProcessExitStatus(end.ExitCode);
  } catch (const std::bad_alloc&) {
    EndScreen(run, platform, true);
    ReportFatalStop(platform, kOutOfMemoryExitCode);
    return kOutOfMemoryExitCode;
  }
}

int RunTolvane(const Platform& platform) {
  auto run = std::make_unique<RunState>();
  return RunTolvane(platform, *run);
}

}  // namespace tolvane
