#include "format/host_text.h"

#include "base/text.h"
#include "screen/cp437.h"

namespace tolvane {

std::string HostTextToUtf8(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Cp437ToUtf8(text);
}

std::string ItemNameText(ItemOrigin origin, std::string_view path) {
  if (origin == ItemOrigin::kXmail || origin == ItemOrigin::kNetmail) return Cp437ToUtf8(path);
  return HostTextToUtf8(BaseName(path));
}

}  // namespace tolvane
