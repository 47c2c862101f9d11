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
  ConsoleStart(run.Screen, platform.Term, platform.Time);
  // From here on every console line is also a line of the run's output.
  run.Screen.Echo.Enabled = true;
  ReadConfiguration(run.Config, run.Screen, platform);
}

void ReportFatalStop(const Platform& platform, int code) {
  platform.Term.WriteOut("Tolvane: fatal error " + std::to_string(code) + "\n");
}

}  // namespace

int RunTolvane(const Platform& platform, RunState& run) {
  try {
    RunSequence(run, platform);
    FlushLineEcho(run.Screen);
    return 0;
  } catch (const RunEnd& end) {
    FlushLineEcho(run.Screen);
    if (end.FatalStop) ReportFatalStop(platform, end.ExitCode);
    return ProcessExitStatus(end.ExitCode);
  } catch (const std::bad_alloc&) {
    ReportFatalStop(platform, kOutOfMemoryExitCode);
    return kOutOfMemoryExitCode;
  }
}

int RunTolvane(const Platform& platform) {
  auto run = std::make_unique<RunState>();
  return RunTolvane(platform, *run);
}

}  // namespace tolvane
