#include "bso/reader.h"

#include <algorithm>
#include <span>
#include <string>
#include <tuple>

#include "dos/error.h"
#include "dos/path.h"
#include "failures/failures.h"
#include "bso/destination.h"
#include "bso/listing.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

// The base folder on the host, as an absolute path; ends the run when it cannot be found.
std::string FindBase(const BsoBase& base, const std::string& shown, Console& console,
                     const Host& host) {
  const ResolvedPath path = ResolveDosPath(base.Directory.View(), host.Env, host.Fs);
  if (path.Error != 0) {
    ReportListingFailure(
        console, path.HostError != 0 ? DosErrorFromFind(path.HostError) : dos_error::kPathNotFound,
        shown);
  }
  if (!path.Found) ReportListingFailure(console, dos_error::kPathNotFound, shown);
  if (path.HostPath == ".") return host.Fs.CurrentDirectory();
  if (path.HostPath.starts_with('/')) return path.HostPath;
  return JoinHostPath(host.Fs.CurrentDirectory(), path.HostPath);
}

std::uint64_t ReadDestinations(BsoScanContext& context, const BsoListing& listing) {
  PathSet seen;
  std::uint64_t items = 0;
  const std::span<const BsoEntry> entries = listing.Entries;
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first + 1;
    while (last < entries.size() && entries[last].Address == entries[first].Address) ++last;
    items += ReadBsoDestination(context, listing, entries.subspan(first, last - first), seen);
    first = last;
  }
  return items;
}

void ScanBase(const BsoBase& base, BsoScanContext& context) {
  const std::string shown = HostTextToCp437(WithTrailingSeparator(base.Directory.View()));
  WriteText(context.Screen, " Scanning BinkleyTerm-style Outbound ");
  WriteLine(context.Screen, shown);
  const std::string path = FindBase(base, shown, context.Screen, context.Services);
  BsoListing listing;
  if (const int error = ListZoneFolder(context, path, base.Zone, true, listing); error != 0) {
    ReportListingFailure(context.Screen, DosErrorFromFind(error), shown);
  }
  ListZoneFolders(context, path, listing);
  SortBsoEntries(listing);
  const std::uint64_t items = ReadDestinations(context, listing);
  WriteText(context.Screen, " " + std::to_string(items));
  WriteLine(context.Screen, " BSO Queue Entrie(s) Found");
}

// What the first base says of a destination stands; another base adds what it lacks.
void MergeState(BsoState& to, const BsoState& more) {
  if (!to.Busy && more.Busy) {
    to.Busy = true;
    to.BusySince = more.BusySince;
    to.BusyPid = more.BusyPid;
  }
  if (!to.Calling && more.Calling) {
    to.Calling = true;
    to.CallingSince = more.CallingSince;
  }
  if (!to.Held && more.Held) {
    to.Held = true;
    to.HoldUntil = more.HoldUntil;
  }
  if (!to.HasTries && more.HasTries) {
    to.HasTries = true;
    to.Tries = more.Tries;
  }
}

void Fold(BsoQueue& queue, BsoDestination& into, const BsoDestination& from) {
  into.Netmail |= from.Netmail;
  into.Xmail |= from.Xmail;
  into.FileAttach = into.FileAttach || from.FileAttach;
  into.Size += from.Size;
  into.Files += from.Files;
  into.Latest = std::max(into.Latest, from.Latest);
  if (into.Details < 0 || from.Details < 0) return;
  BsoDetails& to = queue.Details[static_cast<std::size_t>(into.Details)];
  BsoDetails& more = queue.Details[static_cast<std::size_t>(from.Details)];
  const auto append = [](auto& a, auto& b) {
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
  };
  append(to.Folders, more.Folders);
  append(to.Items, more.Items);
  append(to.NotQueued, more.NotQueued);
  append(to.Requests, more.Requests);
  if (more.Dated && (!to.Dated || more.Oldest.Seconds < to.Oldest.Seconds)) to.Oldest = more.Oldest;
  if (more.Dated && (!to.Dated || more.Latest.Seconds > to.Latest.Seconds)) to.Latest = more.Latest;
  to.Dated = to.Dated || more.Dated;
  MergeState(to.State, more.State);
}

// Bases of several domains may share an address: one destination each, as the bulletins
// merge every outbound's files by address.
void MergeBases(BsoQueue& queue) {
  std::vector<BsoDestination>& all = queue.Destinations;
  // The first base's destination first: its state stands (details are kept in base order).
  std::sort(all.begin(), all.end(), [](const BsoDestination& a, const BsoDestination& b) {
    return std::tie(a.Address, a.Details) < std::tie(b.Address, b.Details);
  });
  std::size_t last = 0;
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (all[i].Address == all[last].Address) {
      Fold(queue, all[last], all[i]);
    } else {
      all[++last] = all[i];
    }
  }
  if (!all.empty()) all.resize(last + 1);
}

}  // namespace

void ScanBsoBases(const std::vector<BsoBase>& bases, BsoQueue& queue, Console& console,
                  const Host& host) {
  BsoScanContext context{queue, console, host};
  for (const BsoBase& base : bases) ScanBase(base, context);
  if (bases.size() > 1) MergeBases(queue);
}

}  // namespace tolvane
