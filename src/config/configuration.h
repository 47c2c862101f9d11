// The settings of a run, read from the configuration file.
#pragma once

#include <cstdint>

#include "base/text255.h"

namespace tolvane {

struct NodeAddress {
  std::int16_t Zone = 0;
  std::int16_t Net = 0;
  std::int16_t Node = 0;
  std::int16_t Point = 0;
  friend bool operator==(const NodeAddress&, const NodeAddress&) = default;
};

struct Configuration {
  NodeAddress OwnAddress;
  Text255 XmailDir;    // TOLX: the Xmail outbound directory
  Text255 NetmailDir;  // TOLP: the netmail packet outbound directory
  Text255 OutDir;      // OUTDIR: where the bulletins go; empty for the current directory
};

}  // namespace tolvane
