#include "dbridge/destinations.h"

#include <algorithm>
#include <numeric>

namespace tolvane {
namespace {

FlavourSet Cells(std::uint8_t h, std::uint8_t n, std::uint8_t c, std::uint8_t i) {
  FlavourSet bits = 0;
  if (h != 0) bits |= FlavourBit(Flavour::kHold);
  if (n != 0) bits |= FlavourBit(Flavour::kNormal);
  if (c != 0) bits |= FlavourBit(Flavour::kCrash);
  if (i != 0) bits |= FlavourBit(Flavour::kImmediate);
  return bits;
}

Destination FromEntry(const QueueEntry& entry) {
  Destination destination;
  destination.Address = ToFtnAddress(entry.Address);
  destination.Shown = AddressShown::kSigned;
  destination.Outbounds = static_cast<OutboundSet>(Outbound::kDbridge);
  destination.Netmail = Cells(entry.NetmailH, entry.NetmailN, entry.NetmailC, entry.NetmailI);
  destination.Xmail = Cells(entry.XmailH, entry.XmailN, entry.XmailC, entry.XmailI);
  destination.FileAttach = entry.FlagA != 0;
  destination.BulletinSize = entry.Size;
  destination.Latest = entry.Latest;
  return destination;
}

QueueItem ItemOf(const QueuedFile& file) {
  QueueItem item;
  item.Origin = file.Xmail ? ItemOrigin::kXmail : ItemOrigin::kNetmail;
  item.Path = file.NameView();
  item.Size = file.Size;
  item.Modified = file.Modified;
  return item;
}

void TakeFile(Destination& destination, const QueuedFile& file, DetailStore* details) {
  destination.Size += file.Size;
  ++destination.Files;
  if (details == nullptr) {
    destination.Times.Take(file.Modified);
    return;
  }
  const QueueItem item = ItemOf(file);
  NoteItemTime(destination, file.Modified, item);
  details->Add(item);
}

}  // namespace

std::vector<Destination> DbridgeDestinations(const QueueTable& table, const QueueFiles& files,
                                             DetailStore* details) {
  const auto entries = static_cast<std::size_t>(std::max<std::int16_t>(table.EntryCount, 0));
  const auto listed = static_cast<std::size_t>(std::max<std::int16_t>(files.Count, 0));
  // The files in the table's order, each address's in the order listed.
  std::vector<std::size_t> order(std::min(listed, files.Files.size()));
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&files](std::size_t a, std::size_t b) {
    return SignedBefore(ToFtnAddress(files.Files[a].Address), ToFtnAddress(files.Files[b].Address));
  });
  std::vector<Destination> destinations;
  destinations.reserve(entries);
  std::size_t next = 0;
  for (std::size_t i = 0; i < entries && i < table.Slots.size(); ++i) {
    Destination destination = FromEntry(table.Slots[i]);
    const std::uint64_t first = details != nullptr ? details->Size() : 0;
    while (next < order.size() &&
           SignedBefore(ToFtnAddress(files.Files[order[next]].Address), destination.Address)) {
      ++next;
    }
    for (; next < order.size() && files.Files[order[next]].Address == table.Slots[i].Address;
         ++next) {
      TakeFile(destination, files.Files[order[next]], details);
    }
    if (details != nullptr) destination.Details.push_back({first, details->Size()});
    destinations.push_back(std::move(destination));
  }
  return destinations;
}

}  // namespace tolvane
