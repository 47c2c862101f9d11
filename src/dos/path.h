// DOS paths on the host. Both "\" and "/" separate components; "X:" names a drive that
// the variable TOLVANE_DRIVE_X maps to a host directory; a leading separator starts at
// the host root, anything else at the current directory. "." and ".." are applied as
// text before anything is looked up, and ".." never climbs above the root a path starts
// from: a drive's root, or the host root for the others (error 3, as DOS gives at a
// drive's root). Each component is looked up as written, then without trailing blanks,
// then case-blind (first match in byte order).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/host_fs.h"

namespace tolvane {

struct ResolvedPath {
  std::uint16_t Error = 0;  // a DOS error number; 0 when the directories on the way exist
  std::string HostPath;     // when the last component is missing: its trimmed name as given
  bool Found = false;       // the last component exists (or the path names a directory root)
  int HostError = 0;        // the errno value behind Error, when a host call failed
};

[[nodiscard]] ResolvedPath ResolveDosPath(std::string_view dos_path, const Environment& env,
                                          HostFs& fs);

// `name` inside the host directory `base` ("" for the current directory).
[[nodiscard]] std::string JoinHostPath(const std::string& base, std::string_view name);

// The environment variable that maps drive `letter` (either case).
[[nodiscard]] std::string DriveVariable(char letter);

// The line that names the variable to set for a path's drive letter (one set but empty
// too); empty for a path without a drive, or one whose drive is mapped.
[[nodiscard]] std::string UnmappedDriveLine(std::string_view dos_path, const Environment& env);

[[nodiscard]] constexpr bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

// The current directory as a DOS text: "X:\" and the rest with "\" when it lies inside a
// mapped drive's directory (compared as text; the first such letter from A), otherwise
// the host path as it is.
[[nodiscard]] std::string CurrentDirectoryText(const Environment& env, HostFs& fs);

// "Ends with a backslash": a text that ends with neither separator gets one, "/" when it
// already uses "/" and no "\", otherwise "\".
[[nodiscard]] std::string WithTrailingSeparator(std::string_view text);

}  // namespace tolvane
