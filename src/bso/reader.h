// Reading the BinkleyTerm-style outbound: each base with its zone folders and point
// folders, destination by destination, into destinations of the queue.
#pragma once

#include <cstdint>
#include <string>

#include "base/text255.h"
#include "bso/context.h"

namespace tolvane {

// The base folder on the host, as an absolute path, from a DOS or host path text; or the
// DOS error of a base that cannot be found (3 Path Not Found, an unmapped drive too).
[[nodiscard]] std::uint16_t FindBsoBase(const Text255& directory, const Host& host,
                                        std::string* host_path);

struct BsoBaseRead {
  std::uint16_t ListingError = 0;  // the base itself cannot be listed: a DOS error number
  std::uint64_t Items = 0;         // packets, files to send, polls and requests
};

// One base (an absolute host path) of `zone` and FTN `domain`, and the zone folders beside
// it. A base folder read before (configured twice, perhaps for another zone) is read
// once: a warning says so, and it gives nothing more.
[[nodiscard]] BsoBaseRead ReadBsoBase(BsoRead& read, const std::string& host_path,
                                      std::uint16_t zone, const std::string& domain);

}  // namespace tolvane
