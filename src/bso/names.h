// The names of a BinkleyTerm-style outbound: zone folders beside the base ("outbound.002"),
// node entries "NNNNnnnn.ext" (net and node in 8 hexadecimal digits), point folders
// "NNNNnnnn.pnt" with entries "PPPPPPPP.ext" (the point). Every name is matched without
// regard to case; anything else in those folders is no part of the queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "queue/address.h"
#include "queue/flavour.h"

namespace tolvane {

// What an entry's extension makes of it, in the order a destination's entries are read:
// its state first, then what is queued.
enum class BsoEntryKind : std::uint8_t {
  kBusy,         // .bsy: a session with it runs
  kCalling,      // .csy: it is being called
  kHold,         // .hld: not to be called before a time
  kTries,        // .try: the session counters
  kPacket,       // .?ut: a netmail packet
  kFlow,         // .?lo: a flow file, naming files to send
  kRequest,      // .req: a file request
  kPointFolder,  // .pnt: the folder of the node's points
};

struct BsoEntryName {
  std::uint16_t Net = 0;   // in a point folder: the point's high half, always 0
  std::uint16_t Node = 0;  // in a point folder: the point
  BsoEntryKind Kind = BsoEntryKind::kPacket;
  tolvane::Flavour Flavour = tolvane::Flavour::kNormal;  // of a packet or flow file
};

// A node entry's name (`in_point_folder` false) or a point folder's entry (true: the
// 8 digits are the point, at most FFFF; no further .pnt there).
[[nodiscard]] std::optional<BsoEntryName> ParseBsoEntryName(std::string_view name,
                                                            bool in_point_folder);
// The zone of a sibling of the base folder named `base_name`: base_name, ".", and the zone
// in 3 hexadecimal digits (001 to FFF) or 4 above FFF.
[[nodiscard]] std::optional<std::uint16_t> ParseZoneFolderName(std::string_view name,
                                                               std::string_view base_name);

}  // namespace tolvane
