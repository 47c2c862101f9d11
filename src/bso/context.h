// What the parts of a BinkleyTerm-style outbound's read share: where its destinations go,
// whether their items and state are wanted, the run's status and the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "queue/destination.h"
#include "queue/detail_store.h"
#include "queue/read_status.h"

namespace tolvane {

struct BsoRead {
  std::vector<Destination>& Out;
  DetailStore* Details = nullptr;  // none: no output lists the items
  bool ReadState = false;          // an output shows what the control files say
  ReadStatus& Status;
  const Host& Services;
  // Device and inode of every folder listed so far, over all bases: a folder reached
  // twice (a link, or one configured twice) is read once.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Listed;
  // Destinations of control files alone, read with the state: no row of their own, but
  // the state of the row that another outbound gives their address (binkd's busy flag of a
  // node whose mail waits in file boxes).
  std::vector<Destination> StateOnly;
  // The bases read (the folder's device and inode, and the zone it was read as), and the
  // FTN domains they are of, each once in the order first read.
  struct Base {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint16_t Zone = 0;
  };
  std::vector<Base> Bases;
  std::vector<std::string> Domains;
  std::uint32_t Domain = 0;  // the bit of the base being read
  // Destinations that a later source may add (file boxes): room is kept for them when the
  // records are reserved, so that adding them moves none of the records read before.
  std::size_t Room = 0;
};

// A folder or flow file that cannot be read: a warning, and the run goes on. By a host
// error (its DOS error's text) or by a problem of its own.
void WarnBso(BsoRead& read, const std::string& host_path, int host_error);
void WarnBso(BsoRead& read, const std::string& host_path, std::string_view problem);
// A read that failed part way: "Disk Read Error".
void WarnBsoRead(BsoRead& read, const std::string& host_path, int host_error);

// Errors of a status read or open that mean the entry is not there to be read: it
// vanished between the listing and the look, or it is a link to nothing or in a loop.
[[nodiscard]] bool IsGone(int host_error);

}  // namespace tolvane
