// The control files beside a destination's queue: .bsy (a session runs; some mailers
// write their process ID into it), .csy (it is being called), .hld (not to be called
// before a time: the first line, seconds since 1970) and .try (the session counters:
// sessions that went well and that failed, each 16 bits little-endian, then a length
// byte and a comment). Each is read only as far as these bytes go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "queue/destination.h"

namespace tolvane {

// What is read of a control file: at most this many bytes.
inline constexpr std::size_t kControlFileBytes = 512;

[[nodiscard]] SessionTries ParseTries(std::string_view bytes);
// The hold's end from a .hld's first line: a decimal number of seconds since 1970,
// blanks around it allowed; none for anything else.
[[nodiscard]] std::optional<std::int64_t> ParseHoldUntil(std::string_view bytes);
// A process ID in a .bsy's first line, as for ParseHoldUntil; none when there is none.
[[nodiscard]] std::optional<std::int64_t> ParseBusyPid(std::string_view bytes);

}  // namespace tolvane
