// An FTN address as binkd's configuration writes it: "[[zone:]net/]node[.point][@domain]",
// or ".point" alone; the parts not written are taken from elsewhere by the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The most characters binkd keeps of a domain's name.
inline constexpr std::size_t kMaxBinkdDomain = 32;

struct BinkdAddressText {
  std::optional<std::uint16_t> Zone;
  std::optional<std::uint16_t> Net;
  std::optional<std::uint16_t> Node;
  std::uint16_t Point = 0;
  std::string Domain;  // empty when none is written
};

// Rejects what binkd rejects (a zone without a net, a net without a node, a domain without
// a zone, anything after the address) and numbers above 65535.
[[nodiscard]] std::optional<BinkdAddressText> ParseBinkdAddress(std::string_view text);

}  // namespace tolvane
