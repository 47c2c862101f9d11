// What the parts of a BSO scan share: the queue being filled, the console for the
// warnings, the host.
#pragma once

#include <string>
#include <string_view>

#include "bso/queue.h"
#include "platform/host.h"
#include "screen/console.h"

namespace tolvane {

struct BsoScanContext {
  BsoQueue& Queue;
  Console& Screen;
  const Host& Services;
};

// A folder or flow file that cannot be read: one line " Cannot Read <path> : <problem>"
// in light red (standard error in line mode), and a warning of the queue. The run goes
// on. By a host error (its DOS error's text) or by a problem of its own.
void WarnBso(BsoScanContext& context, const std::string& host_path, int host_error);
void WarnBso(BsoScanContext& context, const std::string& host_path, std::string_view problem);
// A read that failed part way: "Disk Read Error".
void WarnBsoRead(BsoScanContext& context, const std::string& host_path, int host_error);

// Errors of a status read or open that mean the entry is not there to be read: it
// vanished between the listing and the look, or it is a link to nothing or in a loop.
[[nodiscard]] bool IsGone(int host_error);

}  // namespace tolvane
