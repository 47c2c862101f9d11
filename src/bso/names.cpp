#include "bso/names.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace tolvane {
namespace {

constexpr std::size_t kDigits = 8;
constexpr std::size_t kNameLength = 12;  // 8 digits, a dot, 3 letters
constexpr std::uint32_t kHighestPoint = 0xFFFF;
constexpr std::uint32_t kHighestShortZone = 0xFFF;

std::optional<std::uint32_t> HexValue(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    const char upper = UpperAscii(c);
    std::uint32_t digit = 0;
    if (upper >= '0' && upper <= '9') {
      digit = static_cast<std::uint32_t>(upper - '0');
    } else if (upper >= 'A' && upper <= 'F') {
      digit = static_cast<std::uint32_t>(upper - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16U + digit;
  }
  return value;
}

std::optional<Flavour> FlavourLetter(char c) {
  switch (UpperAscii(c)) {
    case 'H':
      return Flavour::kHold;
    case 'C':
      return Flavour::kCrash;
    case 'D':
      return Flavour::kDirect;
    case 'I':
      return Flavour::kImmediate;
    default:
      return std::nullopt;
  }
}

struct NamedKind {
  std::string_view Extension;
  BsoEntryKind Kind;
};

constexpr std::array<NamedKind, 6> kStateAndRequests = {{
    {"BSY", BsoEntryKind::kBusy},
    {"CSY", BsoEntryKind::kCalling},
    {"HLD", BsoEntryKind::kHold},
    {"TRY", BsoEntryKind::kTries},
    {"REQ", BsoEntryKind::kRequest},
    {"PNT", BsoEntryKind::kPointFolder},
}};

// A packet (.?ut) or flow file (.?lo); the normal flavour is "out" and "flo".
std::optional<BsoEntryName> QueueExtension(std::string_view ext) {
  const std::string_view tail = ext.substr(1);
  BsoEntryName entry;
  if (EqualIgnoringAsciiCase(tail, "UT")) {
    entry.Kind = BsoEntryKind::kPacket;
    if (UpperAscii(ext[0]) == 'O') return entry;
  } else if (EqualIgnoringAsciiCase(tail, "LO")) {
    entry.Kind = BsoEntryKind::kFlow;
    if (UpperAscii(ext[0]) == 'F') return entry;
  } else {
    return std::nullopt;
  }
  const std::optional<Flavour> flavour = FlavourLetter(ext[0]);
  if (!flavour) return std::nullopt;
  entry.Flavour = *flavour;
  return entry;
}

std::optional<BsoEntryName> ExtensionKind(std::string_view ext) {
  for (const NamedKind& named : kStateAndRequests) {
    if (EqualIgnoringAsciiCase(ext, named.Extension)) return BsoEntryName{0, 0, named.Kind, {}};
  }
  return QueueExtension(ext);
}

}  // namespace

std::optional<BsoEntryName> ParseBsoEntryName(std::string_view name, bool in_point_folder) {
  if (name.size() != kNameLength || name[kDigits] != '.') return std::nullopt;
  const std::optional<std::uint32_t> number = HexValue(name.substr(0, kDigits));
  if (!number) return std::nullopt;
  std::optional<BsoEntryName> entry = ExtensionKind(name.substr(kDigits + 1));
  if (!entry) return std::nullopt;
  if (in_point_folder) {
    if (*number > kHighestPoint || entry->Kind == BsoEntryKind::kPointFolder) return std::nullopt;
    entry->Node = static_cast<std::uint16_t>(*number);
    return entry;
  }
  entry->Net = static_cast<std::uint16_t>(*number >> 16U);
  entry->Node = static_cast<std::uint16_t>(*number & 0xFFFFU);
  return entry;
}

std::optional<std::uint16_t> ParseZoneFolderName(std::string_view name,
                                                 std::string_view base_name) {
  if (name.size() <= base_name.size() + 1 || name[base_name.size()] != '.' ||
      !EqualIgnoringAsciiCase(name.substr(0, base_name.size()), base_name)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(base_name.size() + 1);
  if (digits.size() != 3 && digits.size() != 4) return std::nullopt;
  const std::optional<std::uint32_t> zone = HexValue(digits);
  if (!zone || *zone == 0) return std::nullopt;
  // Four digits only where three cannot hold the zone: "outb.0002" is no zone folder.
  if ((digits.size() == 4) != (*zone > kHighestShortZone)) return std::nullopt;
  return static_cast<std::uint16_t>(*zone);
}

}  // namespace tolvane
