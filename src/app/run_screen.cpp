#include "app/run_screen.h"

#include "app/run.h"
#include "screen/startup_screens.h"
#include "screen/window_stack.h"

namespace tolvane {
namespace {

constexpr int kMinColumns = 80;
constexpr int kMinRows = 24;
constexpr std::string_view kProgramTitle = "Tolvane -  D'Bridge Outbound Queue Display";
constexpr std::string_view kBsoProgramTitle = "Tolvane -  BinkleyTerm-style Outbound Queue Display";
constexpr int kStartupWindowCount = 3;

}  // namespace

ScreenMode ChooseScreenMode(const Environment& env, Terminal& terminal) {
  ScreenMode mode;
  const auto no_color = env.Get("NO_COLOR");
  mode.Colour = !no_color || no_color->empty();
  const auto type = env.Get("TERM");
  if (!terminal.OutputIsTerminal() || !type || type->empty() || *type == "dumb") return mode;
  const auto size = terminal.Size();
  if (!size || size->Columns < kMinColumns || size->Rows < kMinRows) return mode;
  mode.TerminalMode = true;
  mode.Rows = size->Rows == kMinRows ? kMinRows : ScreenGrid::kMaxRows;
  return mode;
}

void StartScreen(RunState& run, const Platform& platform) {
  run.Mode = ChooseScreenMode(platform.Env, platform.Term);
  if (run.Mode.TerminalMode && platform.Video.Open(run.Mode.Colour)) {
    run.Console.Presenter = &platform.Video;
  } else {
    run.Mode = ScreenMode{false, ScreenGrid::kMaxRows, run.Mode.Colour};
  }
}

void ShowStartupScreens(RunState& run, const Platform& platform) {
  run.Console.Dv = &platform.Dv;
  QueryDesqview(run.Console, run.Desqview);
  ShowTitleWindow(run.Console, run.Windows, Text255(kProgramTitle));
  ShowLogoWindow(run.Console, run.Windows);
  ShowMessageWindow(run.Console, run.Windows, run.Desqview);
}

void ShowConfiguredTitle(RunState& run) {
  if (BsoOnly(run.Job.Config)) RedrawTitleLine(run.Console, Text255(kBsoProgramTitle));
}

void CloseStartupScreens(RunState& run) {
  for (int i = 0; i < kStartupWindowCount; ++i) CloseWindow(run.Console, run.Windows);
}

void EndScreen(RunState& run, const Platform& platform, bool failed) {
  if (run.Console.Presenter != &platform.Video) return;
  run.Console.Presenter->Present(run.Console.Grid, run.Console.Cursor);
  platform.Video.Close(failed ? &run.Console.Grid : nullptr);
  run.Console.Presenter = nullptr;
}

}  // namespace tolvane
