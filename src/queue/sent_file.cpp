#include "queue/sent_file.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace tolvane {
namespace {

std::string_view Extension(std::string_view file_name) {
  const std::string_view base = BaseName(file_name);
  const std::size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot + 1);
}

bool IsLetterOrDigit(char c) {
  const char upper = UpperAscii(c);
  return (upper >= 'A' && upper <= 'Z') || (c >= '0' && c <= '9');
}

bool IsBundleExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 7> kWeekdays = {"SU", "MO", "TU", "WE",
                                                                "TH", "FR", "SA"};
  if (ext.size() != 3 || !IsLetterOrDigit(ext[2])) return false;
  return std::any_of(kWeekdays.begin(), kWeekdays.end(), [ext](std::string_view day) {
    return EqualIgnoringAsciiCase(ext.substr(0, 2), day);
  });
}

}  // namespace

ItemKind SentFileKind(std::string_view file_name) {
  const std::string_view ext = Extension(file_name);
  if (EqualIgnoringAsciiCase(ext, "PKT")) return ItemKind::kPacket;
  return IsBundleExtension(ext) ? ItemKind::kEchomail : ItemKind::kFile;
}

}  // namespace tolvane
