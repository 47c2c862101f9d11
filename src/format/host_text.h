// Texts from the disk as the data outputs (the JSON, the page) show them, in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "queue/item.h"

namespace tolvane {

// A host text (a path, a comment): UTF-8 stays as it is; a text that is not valid UTF-8
// shows each byte as its code page 437 character.
[[nodiscard]] std::string HostTextToUtf8(std::string_view text);
// An item's name: a D'Bridge file's 8.3 name (code page 437), else the last part of its
// host path.
[[nodiscard]] std::string ItemNameText(ItemOrigin origin, std::string_view path);

}  // namespace tolvane
