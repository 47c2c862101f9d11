// Replacing files whole: each new file is written to a temporary file beside its
// target, and only when all of them are completely written and closed are they renamed
// over their targets, in order. A failure before the renames leaves every target as it
// was; the temporary files never outlive the call, unless the process is killed: a later
// call then takes over what it left behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/host_fs.h"

namespace tolvane {

struct ReplacementFile {
  std::string DosPath;     // found case-blind: an existing "TOLVANE.ASC" is the one replaced
  std::string_view Bytes;  // the whole new contents
};

// 0, or the DOS error number of the first failure: creation as opening a file maps it
// (5 when the target is a directory), 101 for a failed write or close.
[[nodiscard]] std::uint16_t ReplaceFiles(std::span<const ReplacementFile> files,
                                         const Environment& env, HostFs& fs);

// The temporary file for a target's host path; `attempt` counts from 1 and moves on
// when such a file already exists.
[[nodiscard]] std::string TemporaryPath(const std::string& host_path, int attempt);

}  // namespace tolvane
