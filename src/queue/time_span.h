// The oldest and the latest of some file times, as the host gave them.
#pragma once

#include "platform/host_fs.h"

namespace tolvane {

struct TimeSpan {
  bool Any = false;
  HostTime Oldest;
  HostTime Latest;

  void Take(const HostTime& time);
  void Take(const TimeSpan& span);
};

}  // namespace tolvane
