// The run's screen: terminal mode or line mode, the start-up windows and their closing,
// and giving the terminal back however the run ends.
#pragma once

#include <cstdint>

#include "platform/environment.h"
#include "platform/terminal.h"

namespace tolvane {

struct RunState;
struct Platform;

struct ScreenMode {
  bool TerminalMode = false;  // else line mode
  std::uint8_t Rows = 25;     // of the grid
  bool Colour = true;         // false with NO_COLOR
};

// Terminal mode needs standard output to be a terminal of at least 80 x 24 that is not
// TERM=dumb; the grid has 24 rows on a 24-row terminal, else 25.
[[nodiscard]] ScreenMode ChooseScreenMode(const Environment& env, Terminal& terminal);

// Chooses the mode and, in terminal mode, takes the terminal over; a terminal that
// cannot be driven leaves the run in line mode.
void StartScreen(RunState& run, const Platform& platform);
// The DESQview question, the title bar, the logo and the message window.
void ShowStartupScreens(RunState& run, const Platform& platform);
// With only BSO bases configured, the title bar names the BinkleyTerm-style outbound.
void ShowConfiguredTitle(RunState& run);
// The message, logo and title windows, in that order.
void CloseStartupScreens(RunState& run);
// Shows the final grid and gives the terminal back; after a failure the grid stays
// printed on the normal screen. Harmless in line mode and when called twice.
void EndScreen(RunState& run, const Platform& platform, bool failed);

}  // namespace tolvane
