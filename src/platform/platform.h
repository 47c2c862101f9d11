// The services of the host that a run uses, handed to it by the entry routine.
#pragma once

#include "platform/clock.h"
#include "platform/desqview.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/host_fs.h"
#include "platform/terminal.h"

namespace tolvane {

struct Platform {
  const Environment& Env;
  HostFs& Fs;
  Clock& Time;
  Terminal& Term;
  Desqview& Dv;
  Display& Video;  // the terminal display of terminal mode
};

// What the caller of the process sees of an exit code.
[[nodiscard]] constexpr int ProcessExitStatus(int exit_code) {
  return exit_code & 0xFF;
}

}  // namespace tolvane
