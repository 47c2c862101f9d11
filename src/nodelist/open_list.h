// Finding and opening the file a NODELIST or POINTLIST line names, with the warnings of
// the ways that fails.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "queue/read_status.h"

namespace tolvane {

struct OpenedList {
  std::unique_ptr<HostReader> Reader;
  HostStat Status;
  std::string Path;  // host path
};

// The file `configured` names, or the newest numbered list of its base name; none, with
// one warning, when there is none to read.
[[nodiscard]] std::optional<OpenedList> OpenList(std::string_view configured, ReadStatus& status,
                                                 const Host& host);

// The warning of a failed host call on `path`.
void WarnHostError(ReadStatus& status, const std::string& path, int host_error);
// The warning of a read that failed part way.
void WarnReadError(ReadStatus& status, const std::string& path, int host_error);

}  // namespace tolvane
