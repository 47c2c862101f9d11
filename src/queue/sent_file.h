// What a file that is sent as it is (named in a flow file, or lying in a file box) carries,
// told by its name the way tossers name what they make.
#pragma once

#include <string_view>

#include "queue/item.h"

namespace tolvane {

// kPacket for a ".pkt"; kEchomail for an echomail bundle, an extension of a weekday (su mo
// tu we th fr sa) and one digit or letter ("0000fffe.mo0"); kFile for anything else.
// Extensions are matched without regard to case.
[[nodiscard]] ItemKind SentFileKind(std::string_view file_name);

}  // namespace tolvane
