#include "app/run.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/run_end.h"
#include "failures/failures.h"

namespace tolvane {
namespace {

void RunSequence(RunState& run, const Platform& platform) {
  ConsoleStart(run.Console, platform.Term, platform.Time, run.Mode.Rows);
  ShowStartupScreens(run, platform);
  // In line mode every console line from here on is also a line of the run's output.
  run.Console.Echo.Enabled = LineMode(run.Console);
  ReadJobConfiguration(run.Job, run.Console, platform);
  ShowConfiguredTitle(run);
  run.View = ReadQueue(run.Job, run.Options.Outputs, run.Console, platform);
  WriteOutputs(run.View, run.Job, run.Options.Outputs, run.Console, platform);
  CloseStartupScreens(run);
}

void ReportFatalStop(const Platform& platform, int code) {
  platform.Term.WriteOut(FatalStopNotice(code));
}

// Memory has run out: the terminal is given back without drawing anything more, and the
// notice goes out without a copy.
int EndWithoutMemory(RunState* run, const Platform& platform) {
  platform.Video.Close(nullptr);
  if (run != nullptr) run->Console.Presenter = nullptr;
  platform.Term.WriteOut(kOutOfMemoryNotice);
  return kOutOfMemoryExitCode;
}

int RunToEnd(const Platform& platform, RunState& run) {
  try {
    StartScreen(run, platform);
    RunSequence(run, platform);
    EndScreen(run, platform, false);
    FlushLineEcho(run.Console);
    return 0;
  } catch (const RunEnd& end) {
    EndScreen(run, platform, true);
    FlushLineEcho(run.Console);
    if (end.FatalStop) ReportFatalStop(platform, end.ExitCode);
    return ProcessExitStatus(end.ExitCode);
  }
}

}  // namespace

int RunTolvane(const Platform& platform, RunState& run) {
  try {
    return RunToEnd(platform, run);
  } catch (const std::bad_alloc&) {
    return EndWithoutMemory(&run, platform);
  }
}

int RunTolvane(const Platform& platform, const RunOptions& options) {
  std::unique_ptr<RunState> run;
  try {
    run = std::make_unique<RunState>();
    run->Options = options;
  } catch (const std::bad_alloc&) {
    return EndWithoutMemory(nullptr, platform);
  }
  return RunTolvane(platform, *run);
}

}  // namespace tolvane
