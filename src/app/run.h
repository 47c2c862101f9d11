// The entry routine's run: one fixed sequence from setting up the console to writing
// the bulletins. A failure anywhere unwinds here as a RunEnd carrying its exit code.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "app/platform.h"
#include "app/run_screen.h"
#include "config/configuration.h"
#include "bso/queue.h"
#include "dbridge/queue_files.h"
#include "dbridge/queue_table.h"
#include "screen/console.h"
#include "screen/startup_screens.h"
#include "screen/window_stack.h"

namespace tolvane {

// What the command line asks of a run beyond the bulletins.
struct RunOptions {
  // Put in place with the bulletins, after them (report/write_reports.h).
  std::vector<OutputRequest> Outputs;
};

// Everything a run owns; it lives for the whole run.
struct RunState {
  RunOptions Options;
  Console Screen;
  Configuration Config;
  QueueTable Queue;
  QueueFiles Files;  // filled only for the extra outputs
  BsoQueue Bso;      // the BSO bases' destinations; their details only for the extra outputs
  NameDecodingState Decoding;
  ScreenMode Mode;
  DesqviewInfo Desqview;
  WindowStack Windows;
};

// Runs the whole sequence and gives the exit status the caller of the process sees.
[[nodiscard]] int RunTolvane(const Platform& platform, const RunOptions& options = {});
// The same over a state the caller keeps, so that tests can look at it afterwards.
[[nodiscard]] int RunTolvane(const Platform& platform, RunState& run);

}  // namespace tolvane
