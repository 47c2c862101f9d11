// Signals. Ctrl-C on the host is the PC's Ctrl-Break: its handler only notes the request,
// and the console acts on it at its next write.
//
// Every other signal whose default action ends the process is caught from the start of
// the run: its handler gives the terminal back when the screen is shown on it, removes
// the run's temporary files, and lets the signal take its normal course, so the parent
// sees the process end by that signal in both modes. Ctrl-Z (SIGTSTP) gives the terminal
// back too before the program stops, and takes it over again when the program is
// continued. SIGPIPE and SIGXFSZ are ignored: a write to a closed pipe or past the
// file-size limit then fails where it happens, like any other failed write.
#pragma once

#include <termios.h>

#include <csignal>
#include <string_view>

namespace tolvane {

// Installs every handler; first thing in a run, before the terminal is touched. A signal
// that the program was started with ignored (nohup) stays ignored.
void InstallSignalHandlers();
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
// Gives the terminal back now if it is armed, without allocating: the last resort when
// memory has run out.
void RestoreTerminalNow();
// True once after the program was continued from a stop during which the terminal was
// given back: the screen must then be drawn whole again.
[[nodiscard]] bool TakeRedrawRequest();

// Holds every ending signal and SIGTSTP back for its lifetime, so that the terminal is
// never taken over or given back halfway, nor twice over itself.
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
