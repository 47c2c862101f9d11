#include "dbridge/names.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace tolvane {
namespace {

constexpr std::size_t kNodeFormDot = 8;   // 0-based: position 9
constexpr std::size_t kPointFormDot = 7;  // 0-based: position 8
constexpr std::size_t kTripleLength = 3;
constexpr std::string_view kPointText = "POINT";

bool HasAcceptedPrefix(std::string_view name) {
  constexpr std::array<std::string_view, 5> kPrefixes = {"A-", "I-", "N-", "C-", "H-"};
  return std::ranges::any_of(kPrefixes,
                             [name](std::string_view prefix) { return name.starts_with(prefix); });
}

}  // namespace

std::uint8_t Base36Digit(char c) {
  c = UpperAscii(c);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 10);
  return static_cast<std::uint8_t>(c);
}

std::int16_t Base36Triple(std::string_view text) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kTripleLength; ++i) {
    value = value * 36U + (i < text.size() ? Base36Digit(text[i]) : 0U);
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

void ParseOutboundName(NameDecodingState& decoding) {
  decoding.NameValid = false;
  const std::string_view name = decoding.FoundEntry.Name.View();
  if (!HasAcceptedPrefix(name)) return;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return;
  const std::string_view text = name.substr(2, dot - 2);
  const std::string_view extension = name.substr(dot + 1);
  const bool point_form = dot == kPointFormDot && text == kPointText;
  if (extension.size() != kTripleLength || (dot != kNodeFormDot && !point_form)) return;
  decoding.NameValid = true;
  decoding.NameText = text;
  decoding.PointName = point_form;
  decoding.ExtensionText = extension;
}

void DecodeOutboundName(NameDecodingState& decoding, const NodeAddress& own_address) {
  ParseOutboundName(decoding);
  if (!decoding.NameValid) return;
  const std::string_view text = decoding.NameText.View();
  NodeAddress& address = decoding.DecodedAddress;
  if (decoding.PointName) {
    address = own_address;
    address.Point = Base36Triple(decoding.ExtensionText.View());
  } else {
    address.Zone = Base36Triple(text.substr(0, kTripleLength));
    address.Net = Base36Triple(text.substr(kTripleLength));
    address.Node = Base36Triple(decoding.ExtensionText.View());
    address.Point = 0;
  }
}

}  // namespace tolvane
