#include "format/rows.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace tolvane {
namespace {

std::uint8_t Cells(std::uint8_t h, std::uint8_t n, std::uint8_t c, std::uint8_t i) {
  std::uint8_t bits = 0;
  if (h != 0) bits |= FlavourBit(BsoFlavour::kHold);
  if (n != 0) bits |= FlavourBit(BsoFlavour::kNormal);
  if (c != 0) bits |= FlavourBit(BsoFlavour::kCrash);
  if (i != 0) bits |= FlavourBit(BsoFlavour::kImmediate);
  return bits;
}

QueueRow BsoRow(const BsoDestination& destination, std::size_t index) {
  QueueRow row;
  row.Address = StoredAddress(destination.Address);
  row.TrueValues = true;
  row.Netmail = destination.Netmail;
  row.Xmail = destination.Xmail;
  row.FileAttach = destination.FileAttach;
  row.Latest = destination.Latest;
  row.Size = destination.Size;
  row.Bso = static_cast<std::int32_t>(index);
  return row;
}

auto UnsignedKey(const QueueRow& row) {
  const NodeAddress& a = row.Address;
  return std::make_tuple(static_cast<std::uint16_t>(a.Zone), static_cast<std::uint16_t>(a.Net),
                         static_cast<std::uint16_t>(a.Node), static_cast<std::uint16_t>(a.Point));
}

// `from` is the BSO destination of the D'Bridge row `into`.
void Fold(QueueRow& into, const QueueRow& from) {
  into.TrueValues = true;
  into.Netmail |= from.Netmail;
  into.Xmail |= from.Xmail;
  into.FileAttach = into.FileAttach || from.FileAttach;
  into.Latest = std::max(into.Latest, from.Latest);
  into.Size += from.Size;
  into.Bso = from.Bso;
}

}  // namespace

QueueRow DbridgeRow(const QueueEntry& entry) {
  QueueRow row;
  row.Address = entry.Address;
  row.Netmail = Cells(entry.NetmailH, entry.NetmailN, entry.NetmailC, entry.NetmailI);
  row.Xmail = Cells(entry.XmailH, entry.XmailN, entry.XmailC, entry.XmailI);
  row.FileAttach = entry.FlagA != 0;
  row.Latest = entry.Latest;
  row.Size = entry.Size;
  row.Dbridge = true;
  return row;
}

int CellsShown(std::uint8_t flavours) {
  const auto crash_cell =
      static_cast<std::uint8_t>(FlavourBit(BsoFlavour::kCrash) | FlavourBit(BsoFlavour::kDirect));
  const auto others = static_cast<std::uint8_t>(flavours & ~crash_cell & 0x1FU);
  return std::popcount(others) + ((flavours & crash_cell) != 0 ? 1 : 0);
}

NodeAddress StoredAddress(const BsoAddress& address) {
  return {static_cast<std::int16_t>(address.Zone), static_cast<std::int16_t>(address.Net),
          static_cast<std::int16_t>(address.Node), static_cast<std::int16_t>(address.Point)};
}

std::vector<QueueRow> BuildQueueRows(const QueueTable& table, const BsoQueue& bso) {
  std::vector<QueueRow> rows;
  const auto count = static_cast<std::size_t>(std::max<std::int16_t>(table.EntryCount, 0));
  rows.reserve(std::min(count, table.Slots.size()) + bso.Destinations.size());
  for (std::size_t i = 0; i < count && i < table.Slots.size(); ++i) {
    rows.push_back(DbridgeRow(table.Slots[i]));
  }
  if (bso.Destinations.empty()) return rows;
  for (std::size_t i = 0; i < bso.Destinations.size(); ++i) {
    rows.push_back(BsoRow(bso.Destinations[i], i));
  }
  // D'Bridge rows stand before BSO rows of the same address, and take them in.
  std::sort(rows.begin(), rows.end(), [](const QueueRow& a, const QueueRow& b) {
    return std::make_tuple(UnsignedKey(a), !a.Dbridge) <
           std::make_tuple(UnsignedKey(b), !b.Dbridge);
  });
  std::size_t last = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].Address == rows[last].Address && rows[last].Dbridge && rows[last].Bso < 0) {
      Fold(rows[last], rows[i]);
    } else {
      rows[++last] = rows[i];
    }
  }
  rows.resize(last + 1);
  return rows;
}

}  // namespace tolvane
