// The services of the host operating system that a run's work uses, handed down by the
// entry routine.
#pragma once

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/host_fs.h"
#include "platform/terminal.h"

namespace tolvane {

struct Host {
  const Environment& Env;
  HostFs& Fs;
  Clock& Time;
  Terminal& Term;
};

}  // namespace tolvane
