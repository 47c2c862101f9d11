// One line of a nodelist (FTS-5000) or of a pointlist in the Boss format (FTS-5002):
// "keyword,number,name,location,sysop,phone,speed,flags", or "Boss,zone:net/node".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "queue/address.h"
#include "queue/node_info.h"

namespace tolvane {

enum class ListKeyword : std::uint8_t {
  kNone,  // an ordinary node, or point
  kZone,
  kRegion,
  kHost,
  kHub,
  kPvt,
  kHold,
  kDown,
  kBoss,   // the node whose points follow
  kPoint,  // a point, as some Boss-format lists write it
};

struct ListEntry {
  ListKeyword Keyword = ListKeyword::kNone;
  std::uint16_t Number = 0;
  FtnAddress Boss;  // of a kBoss line, with point 0
  // As the line has them: "_" still stands for a blank.
  std::string_view Name;
  std::string_view Location;
  std::string_view Sysop;
};

enum class ListLineKind : std::uint8_t {
  kEmpty,    // empty, blanks only, or a comment
  kEntry,    // a node, a point or a Boss line
  kNotList,  // anything else: passed over
};

// `line` without its line end. A Boss line whose address cannot be read is kNotList with
// the keyword kBoss.
[[nodiscard]] ListLineKind ParseListLine(std::string_view line, ListEntry* entry);

// The standing a keyword gives; kNode for a Boss or Point line.
[[nodiscard]] NodeStatus StatusOf(ListKeyword keyword);

// The entry's texts as a NodeInfo keeps them.
[[nodiscard]] NodeInfo MakeNodeInfo(const ListEntry& entry, NodeListKind from);

}  // namespace tolvane
