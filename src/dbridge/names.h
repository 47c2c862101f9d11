// Outbound file names: a prefix A-, I-, N-, C- or H-, then either the node form
// ZZZNNN.DDD (zone, net and node as base-36 triples, point 0) or the point form
// POINT.PPP (a point of this system's own node).
#pragma once

#include <cstdint>
#include <string_view>

#include "dbridge/queue_table.h"

namespace tolvane {

// "0"-"9" and "A"-"Z" (either case) give 0 to 35; any other character its own byte value.
[[nodiscard]] std::uint8_t Base36Digit(char c);
// 1296 d1 + 36 d2 + d3 of the first three characters, low 16 bits read as signed; a
// missing character counts 0.
[[nodiscard]] std::int16_t Base36Triple(std::string_view text);

// Sets NameValid, and for a recorded name NameText, PointName and ExtensionText. Only the
// two well-formed shapes are recorded: any other name, accepted prefix or not, is
// passed over, since a report row with an invented address would mislead.
void ParseOutboundName(NameDecodingState& decoding);
// ParseOutboundName, then DecodedAddress for a recorded name.
void DecodeOutboundName(NameDecodingState& decoding, const NodeAddress& own_address);

}  // namespace tolvane
