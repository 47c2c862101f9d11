// Reading the BinkleyTerm-style outbound bases of the configuration into one BSO queue,
// with a progress line before and after each base.
#pragma once

#include <vector>

#include "config/configuration.h"
#include "bso/queue.h"
#include "platform/host.h"
#include "screen/console.h"

namespace tolvane {

// Each base in turn, then the destinations of all of them merged by address. A base that
// cannot be listed ends the run as a D'Bridge directory does (exit code 3); a folder or
// flow file that cannot be read is a warning.
void ScanBsoBases(const std::vector<BsoBase>& bases, BsoQueue& queue, Console& console,
                  const Host& host);

}  // namespace tolvane
