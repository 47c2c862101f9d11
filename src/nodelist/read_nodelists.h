// The nodelist and the pointlist, read for the queue's destinations only: what they say
// of each, and nothing of the thousands of other systems they list, so the memory a run
// needs grows with its queue, not with the lists.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "platform/host.h"
#include "queue/address.h"
#include "queue/node_info.h"
#include "queue/read_status.h"

namespace tolvane {

struct NodelistSources {
  // A DOS or host path each, empty for none. A path that names a regular file is that
  // list; otherwise its last part is a base name, and the newest BASE.nnn of its folder
  // is read (nodelist/numbered_list.h).
  std::string_view Nodelist;
  std::string_view Pointlist;  // in the Boss format
  // The zone of a list's lines before its first Zone line: a net's own segment has none.
  std::uint16_t DefaultZone = 0;
};

[[nodiscard]] NodelistSources SourcesOf(const Configuration& config);

struct NodelistResult {
  // One for each wanted address, in its order; none for one the lists do not know. A
  // point that the pointlist does not list has its boss node's entry, marked Boss.
  std::vector<std::optional<NodeInfo>> Nodes;
  // The host paths of the files read; empty where none was.
  std::string NodelistPath;
  std::string PointlistPath;
  // Lines of either list that are no list lines, or that no Zone, Host or Boss line
  // before them places.
  std::uint64_t PassedOver = 0;
};

// `wanted` in ascending order. A list that is missing, cannot be read, is no regular file
// or has no numbered file in its folder gives one warning, and the run goes on without
// it; a list that fails part way keeps what was read before. A first line whose CRC the
// rest of the list does not match gives a warning, and the list is used all the same. The
// lines passed over in a list give one warning that the run does not show. With nothing
// wanted, the lists are looked for but not read.
[[nodiscard]] NodelistResult ReadNodelists(const NodelistSources& sources,
                                           std::span<const FtnAddress> wanted, ReadStatus& status,
                                           const Host& host);

}  // namespace tolvane
