// How a run that cannot go on reaches the entry routine: the routine that meets the
// failure has already written its message, and throws this value carrying the exit
// code. Only the entry routine turns it into the end of the process.
#pragma once

namespace tolvane {

struct RunEnd {
  int ExitCode = 0;
  // A failure the program has no message for: the entry routine prints a one-line
  // notice naming the number on standard output.
  bool FatalStop = false;
};

[[noreturn]] inline void EndRun(int exit_code) {
  throw RunEnd{exit_code, false};
}
[[noreturn]] inline void FatalStop(int exit_code) {
  throw RunEnd{exit_code, true};
}

// What the caller of the process sees of an exit code.
[[nodiscard]] constexpr int ProcessExitStatus(int exit_code) {
  return exit_code & 0xFF;
}

}  // namespace tolvane
