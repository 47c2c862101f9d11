#include "bso/reader.h"

#include <algorithm>
#include <optional>
#include <span>

#include "bso/destination.h"
#include "bso/listing.h"
#include "dos/error.h"
#include "dos/path.h"

namespace tolvane {
namespace {

// The number of destinations a sorted listing holds: at most that many records follow.
std::size_t DestinationsListed(std::span<const BsoEntry> entries) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || !(entries[i].Address == entries[i - 1].Address)) ++count;
  }
  return count;
}

std::uint64_t ReadDestinations(BsoRead& read, const BsoListing& listing) {
  FileSet seen;
  std::uint64_t items = 0;
  const std::span<const BsoEntry> entries = listing.Entries;
  // Room for them all at once: a vector left to double as it grows would hold, at its
  // peak, its old and its new storage, three times the records of a big outbound.
  read.Out.reserve(read.Out.size() + DestinationsListed(entries) + read.Room);
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first + 1;
    while (last < entries.size() && entries[last].Address == entries[first].Address) ++last;
    items += ReadBsoDestination(read, listing, entries.subspan(first, last - first), seen);
    first = last;
  }
  return items;
}

// The zone a base folder was read as before, when it was; else notes it as read now.
std::optional<std::uint16_t> FirstZoneOf(BsoRead& read, const std::string& host_path,
                                         std::uint16_t zone) {
  HostStat status;
  if (read.Services.Fs.Stat(host_path, &status) != 0) return std::nullopt;
  for (const BsoRead::Base& base : read.Bases) {
    if (base.Device == status.Device && base.Inode == status.Inode) return base.Zone;
  }
  read.Bases.push_back({status.Device, status.Inode, zone});
  return std::nullopt;
}

std::uint32_t DomainBit(BsoRead& read, const std::string& domain) {
  constexpr std::size_t kBits = 32;
  auto it = std::find(read.Domains.begin(), read.Domains.end(), domain);
  if (it == read.Domains.end()) it = read.Domains.insert(it, domain);
  const auto index = static_cast<std::size_t>(it - read.Domains.begin());
  return index < kBits ? 1U << index : 0;
}

}  // namespace

std::uint16_t FindBsoBase(const Text255& directory, const Host& host, std::string* host_path) {
  const ResolvedPath path = ResolveDosPath(directory.View(), host.Env, host.Fs);
  if (path.Error != 0) {
    return path.HostError != 0 ? DosErrorFromFind(path.HostError) : dos_error::kPathNotFound;
  }
  if (!path.Found) return dos_error::kPathNotFound;
  if (path.HostPath == ".") {
    *host_path = host.Fs.CurrentDirectory();
  } else if (path.HostPath.starts_with('/')) {
    *host_path = path.HostPath;
  } else {
    *host_path = JoinHostPath(host.Fs.CurrentDirectory(), path.HostPath);
  }
  return 0;
}

BsoBaseRead ReadBsoBase(BsoRead& read, const std::string& host_path, std::uint16_t zone,
                        const std::string& domain) {
  if (const auto first = FirstZoneOf(read, host_path, zone)) {
    read.Status.Warn({host_path, 0, "Configured Twice, Read Once As Zone " + std::to_string(*first),
                      true, false});
    return {};
  }
  read.Domain = DomainBit(read, domain);
  BsoListing listing;
  if (const int error = ListZoneFolder(read, host_path, zone, true, listing); error != 0) {
    return {DosErrorFromFind(error), 0};
  }
  ListZoneFolders(read, host_path, listing);
  SortBsoEntries(listing);
  return {0, ReadDestinations(read, listing)};
}

void TakeStateOnly(std::vector<Destination>& rows, const std::vector<Destination>& state_only) {
  if (state_only.empty()) return;
  const std::vector<std::size_t> order = OrderByAddress(rows);
  for (const Destination& state : state_only) {
    const auto found = std::lower_bound(order.begin(), order.end(), state.Address,
                                        [&rows](std::size_t row, const FtnAddress& address) {
                                          return rows[row].Address < address;
                                        });
    if (found != order.end() && rows[*found].Address == state.Address) {
      rows[*found].State.Edit().Take(*state.State);
    }
  }
}

}  // namespace tolvane
