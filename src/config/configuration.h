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

struct Configuration {
  NodeAddress OwnAddress;
  Text255 XmailDir;          // TOLX: the Xmail outbound directory
  Text255 NetmailDir;        // TOLP: the netmail packet outbound directory
  Text255 OutDir;            // OUTDIR: where the bulletins go; empty for the current directory
  std::vector<BsoBase> Bso;  // BSO lines, in the file's order; each base's zone set
};

// Only BSO bases are configured, no TOLX and TOLP: the D'Bridge outbound is not read,
// and the titles name the BinkleyTerm-style outbound.
[[nodiscard]] inline bool BsoOnly(const Configuration& config) {
  return !config.Bso.empty() && config.XmailDir.Empty() && config.NetmailDir.Empty();
}

}  // namespace tolvane
