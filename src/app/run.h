// The entry routine's run: one fixed sequence from setting up the console to writing
// the bulletins. A failure anywhere unwinds here as a RunEnd carrying its exit code.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "app/platform.h"
#include "app/run_screen.h"
#include "job/job.h"
#include "screen/console.h"
#include "screen/startup_screens.h"
#include "screen/window_stack.h"

namespace tolvane {

// What the command line asks of a run beyond the bulletins.
struct RunOptions {
  // Put in place with the bulletins, after them.
  std::vector<OutputRequest> Outputs;
};

// Everything a run owns; it lives for the whole run.
struct RunState {
  RunOptions Options;
  tolvane::Console Console;
  JobState Job;
  QueueView View;  // the queue as the outputs show it, once it is read
  ScreenMode Mode;
  DesqviewInfo Desqview;
  WindowStack Windows;
};

// Runs the whole sequence and gives the exit status the caller of the process sees.
[[nodiscard]] int RunTolvane(const Platform& platform, const RunOptions& options = {});
// The same over a state the caller keeps, so that tests can look at it afterwards.
[[nodiscard]] int RunTolvane(const Platform& platform, RunState& run);

}  // namespace tolvane
