// Everything a run is handed by the entry routine: the host's services, the DESQview
// answer and the terminal display of terminal mode.
#pragma once

#include "dos/desqview.h"
#include "platform/host.h"
#include "terminal/display.h"

namespace tolvane {

struct Platform : Host {
  Desqview& Dv;
  Display& Video;
};

}  // namespace tolvane
