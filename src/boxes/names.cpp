#include "boxes/names.h"

#include <array>
#include <cstdint>

namespace tolvane {
namespace {

constexpr std::size_t kShortDigits = 8;  // before the dot
constexpr std::size_t kShortLength = 11;
constexpr std::uint32_t kLargest = 0xFFFF;

std::optional<std::uint32_t> Base32Value(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'V') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 32 + digit;
  }
  return value;
}

// A number as "%u" writes it: no sign, no leading zero, at most kLargest.
std::optional<std::uint16_t> DecimalValue(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > kLargest) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Splits off the part after the last dot: "a.b.c" gives "c" and leaves "a.b".
std::optional<std::string_view> TakeLast(std::string_view& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view last = name.substr(dot + 1);
  name = name.substr(0, dot);
  return last;
}

// "Z.N.F.P" exactly.
std::optional<FtnAddress> DecimalAddress(std::string_view text) {
  std::array<std::uint16_t, 4> parts{};
  for (std::size_t i = parts.size(); i-- > 0;) {
    std::optional<std::string_view> part = i == 0 ? std::optional(text) : TakeLast(text);
    const std::optional<std::uint16_t> value = part ? DecimalValue(*part) : std::nullopt;
    if (!value) return std::nullopt;
    parts[i] = *value;
  }
  return FtnAddress{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<Flavour> BrakeFlavour(std::string_view text) {
  struct Spelling {
    std::string_view Lower;
    std::string_view Capital;
    Flavour Meaning;
  };
  static constexpr std::array<Spelling, 5> kSpellings = {{
      {"immediate", "Immediate", Flavour::kImmediate},
      {"crash", "Crash", Flavour::kCrash},
      {"direct", "Direct", Flavour::kDirect},
      {"normal", "Normal", Flavour::kNormal},
      {"hold", "Hold", Flavour::kHold},
  }};
  for (const Spelling& spelling : kSpellings) {
    if (text == spelling.Lower || text == spelling.Capital) return spelling.Meaning;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BoxName> ParseTmailShortBox(std::string_view name) {
  BoxName box;
  box.Style = BoxStyle::kTmailShort;
  if (name.size() == kShortLength + 1 && (name.back() == 'H' || name.back() == 'h')) {
    box.BoxFlavour = Flavour::kHold;
    box.LowerHold = name.back() == 'h';
    name.remove_suffix(1);
  }
  if (name.size() != kShortLength || name[kShortDigits] != '.') return std::nullopt;
  const auto zone = Base32Value(name.substr(0, 2));
  const auto net = Base32Value(name.substr(2, 3));
  const auto node = Base32Value(name.substr(5, 3));
  const auto point = Base32Value(name.substr(kShortDigits + 1));
  if (!zone || !net || !node || !point) return std::nullopt;
  box.Address = {static_cast<std::uint16_t>(*zone), static_cast<std::uint16_t>(*net),
                 static_cast<std::uint16_t>(*node), static_cast<std::uint16_t>(*point)};
  return box;
}

std::optional<BoxName> ParseTmailLongBox(std::string_view name) {
  BoxName box;
  box.Style = BoxStyle::kTmailLong;
  if (name.ends_with(".H") || name.ends_with(".h")) {
    box.BoxFlavour = Flavour::kHold;
    box.LowerHold = name.back() == 'h';
    name.remove_suffix(2);
  }
  const std::optional<FtnAddress> address = DecimalAddress(name);
  if (!address) return std::nullopt;
  box.Address = *address;
  return box;
}

std::optional<BoxName> ParseBrakeBox(std::string_view name) {
  BoxName box;
  box.Style = BoxStyle::kBrake;
  const std::optional<std::string_view> flavour_text = TakeLast(name);
  const std::optional<Flavour> flavour = flavour_text ? BrakeFlavour(*flavour_text) : std::nullopt;
  if (!flavour) return std::nullopt;
  box.BoxFlavour = *flavour;
  // The domain is what lies before the address's four numbers.
  std::string_view numbers = name;
  for (int i = 0; i < 4; ++i) {
    if (!TakeLast(name)) return std::nullopt;
  }
  if (name.empty()) return std::nullopt;
  const std::optional<FtnAddress> address = DecimalAddress(numbers.substr(name.size() + 1));
  if (!address) return std::nullopt;
  box.Address = *address;
  box.Domain = name;
  return box;
}

std::optional<BoxName> ParseBoxName(std::string_view name, BoxRootKind kind) {
  if (kind == BoxRootKind::kBrakebox) return ParseBrakeBox(name);
  std::optional<BoxName> box = ParseTmailShortBox(name);
  return box ? box : ParseTmailLongBox(name);
}

}  // namespace tolvane
