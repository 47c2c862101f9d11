// Ctrl-C on the host is the PC's Ctrl-Break: its handler only notes the request, and
// the console acts on it at its next write.
//
// While the screen is shown on a terminal, the signals that end a process put the
// terminal back first: SIGTERM and SIGHUP then end the run with 128 + the signal, and
// crash signals take their normal course. Ctrl-Z (SIGTSTP) gives the terminal back too
// before the program stops, and takes it over again when the program is continued.
#pragma once

#include <termios.h>

#include <csignal>
#include <string_view>

namespace tolvane {

void InstallBreakHandler();
// A write past the file-size limit then fails like a full disk (and the bulletins'
// temporary files are cleaned up) instead of killing the process.
void IgnoreFileSizeSignal();
[[nodiscard]] bool BreakRequested();
// Clears the request and tells whether there was one.
[[nodiscard]] bool TakeBreakRequest();

// What gives the terminal back: bytes for standard output and, when given, the
// terminal settings of standard output. Bytes beyond 1 KiB are dropped.
void ArmTerminalRestore(std::string_view bytes, const struct termios* settings);
// What takes the terminal over again after a stop: bytes (alternate screen, cleared) and,
// when given, the run's terminal settings. Bytes beyond 1 KiB are dropped.
void ArmTerminalResume(std::string_view bytes, const struct termios* settings);
void DisarmTerminalRestore();
// For SIGTERM, SIGHUP, SIGQUIT, SIGTSTP and the crash signals; harmless when nothing is
// armed.
void InstallEndSignalHandlers();
// True once after the program was continued from a stop during which the terminal was
// given back: the screen must then be drawn whole again.
[[nodiscard]] bool TakeRedrawRequest();

// Holds SIGTERM, SIGHUP, SIGQUIT and SIGTSTP back for its lifetime, so that a terminal
// being given back is never given back twice over itself.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace tolvane
