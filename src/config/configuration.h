// The settings of a run, read from the configuration file.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text255.h"

namespace tolvane {

struct NodeAddress {
  std::int16_t Zone = 0;
  std::int16_t Net = 0;
  std::int16_t Node = 0;
  std::int16_t Point = 0;
  friend bool operator==(const NodeAddress&, const NodeAddress&) = default;
};

// One BSO line: a BinkleyTerm-style outbound base, the queue of one FTN domain.
struct BsoBase {
  Text255 Directory;       // a DOS or host path, as TOLX takes one
  std::uint16_t Zone = 0;  // the base folder's zone; 0: MYZONE's, known after the whole file
};

// How long a destination's oldest item may wait before it counts as not collecting.
inline constexpr std::uint16_t kDefaultStaleDays = 14;

struct Configuration {
  NodeAddress OwnAddress;
  Text255 XmailDir;          // TOLX: the Xmail outbound directory
  Text255 NetmailDir;        // TOLP: the netmail packet outbound directory
  Text255 OutDir;            // OUTDIR: where the bulletins go; empty for the current directory
  std::vector<BsoBase> Bso;  // BSO lines, in the file's order; each base's zone set
  Text255 Binkd;             // BINKD: binkd's configuration file, whose queues are read
  Text255 Nodelist;          // NODELIST: a nodelist file, or a folder and base name
  Text255 Pointlist;         // POINTLIST: a pointlist, likewise
  std::uint16_t StaleDays = kDefaultStaleDays;  // STALE
};

// Only BinkleyTerm-style outbounds are configured (BSO lines or binkd's configuration), no
// TOLX and TOLP: the D'Bridge outbound is not read, and the titles name the
// BinkleyTerm-style outbound.
[[nodiscard]] inline bool BsoOnly(const Configuration& config) {
  return (!config.Bso.empty() || !config.Binkd.Empty()) && config.XmailDir.Empty() &&
         config.NetmailDir.Empty();
}

}  // namespace tolvane
