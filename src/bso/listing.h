// Listing one BSO base: the base folder, its zone folders beside it and the point folders
// in them, into one list of entries that is then read destination by destination.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bso/context.h"
#include "bso/names.h"

namespace tolvane {

struct BsoEntry {
  FtnAddress Address;
  std::uint32_t Folder = 0;  // index into BsoListing::Folders
  BsoEntryKind Kind = BsoEntryKind::kPacket;
  tolvane::Flavour Flavour = tolvane::Flavour::kNormal;
  bool ListedRegular = false;   // the listing said a regular file (no link)
  std::array<char, 12> Name{};  // as on the disk; every entry name has 12 characters

  [[nodiscard]] std::string_view NameView() const { return {Name.data(), Name.size()}; }
};

struct BsoListing {
  std::vector<BsoEntry> Entries;     // grouped by address once sorted
  std::vector<std::string> Folders;  // host paths
};

// Lists a zone folder (the base or a sibling) and the point folders in it. `base` true:
// the base itself, whose failure the caller reports as a failed listing (its errno
// value returned, nothing added); any other folder's failure is a warning and gives 0.
[[nodiscard]] int ListZoneFolder(BsoRead& context, const std::string& host_path, std::uint16_t zone,
                                 bool base, BsoListing& listing);
// The zone folders beside a base (its host path, absolute): 3 or 4 hex digits after the
// base's name and a dot, each listed once (a link to a folder already read is not read
// again).
void ListZoneFolders(BsoRead& context, const std::string& base_path, BsoListing& listing);
// Sorted by address, then the order a destination is read in (state, packets, flow
// files, requests).
void SortBsoEntries(BsoListing& listing);

}  // namespace tolvane
