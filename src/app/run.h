// The entry routine's run: one fixed sequence from setting up the console to writing
// the bulletins. A failure anywhere unwinds here as a RunEnd carrying its exit code.
#pragma once

#include <string>

#include "app/platform.h"
#include "app/run_screen.h"
#include "config/configuration.h"
#include "outbound/queue_files.h"
#include "outbound/queue_table.h"
#include "screen/console.h"
#include "screen/startup_screens.h"
#include "screen/window_stack.h"

namespace tolvane {

// What the command line asks of a run beyond the bulletins.
struct RunOptions {
  // The queue as JSON and as a web page: each a host path, written with the bulletins;
  // "-": written to StandardOutput once the bulletins are in place. Empty: none.
  std::string JsonPath;
  std::string HtmlPath;
  Terminal* StandardOutput = nullptr;
};

// Everything a run owns; it lives for the whole run.
struct RunState {
  RunOptions Options;
  Console Screen;
  Configuration Config;
  QueueTable Queue;
  QueueFiles Files;  // filled only for the JSON and the page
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
