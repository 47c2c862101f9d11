// The queue as every output shows it, built once: the rows in the bulletins' order with
// their figures, the totals as the bulletin shows them and as they truly are, and where
// each row's items are kept. The outputs are formatters of this view; none finds files,
// sums or orders anything again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/clock.h"
#include "queue/destination.h"
#include "queue/detail_store.h"
#include "queue/read_status.h"

namespace tolvane {

// The most a bulletin shows of a size: a row's and the total's.
inline constexpr std::int64_t kLargestSizeShown = 2147483647;

struct QueueTotals {
  // The bulletin's totals line: the cells that show a letter, the rows with A/F, and the
  // sum of the sizes as the rows show them, capped alike.
  std::int64_t NetmailCells = 0;
  std::int64_t XmailCells = 0;
  std::int64_t FileAttach = 0;
  std::int64_t BulletinSize = 0;
  // The true sum of the bytes and the number of the files still to send.
  std::int64_t Size = 0;
  std::uint64_t Files = 0;
};

struct QueueView {
  NodeAddress OwnAddress;
  std::string Title;          // the bulletins' title
  LocalDateTime Generated;    // the time of the run, for the outputs that tell it
  bool MailerStates = false;  // BinkleyTerm-style outbounds are read: their members are shown
  std::uint16_t StaleDays = kDefaultStaleDays;  // STALE: longer than this is not collecting
  // The host paths of the nodelist and pointlist read; a row without a node is in neither.
  std::string NodelistPath;
  std::string PointlistPath;
  std::vector<Destination> Rows;
  std::vector<std::string> Domains;  // the FTN domains the rows' bits name
  QueueTotals Totals;
  std::vector<ReadWarning> Warnings;
  const DetailStore* Details = nullptr;  // none when no output lists the items
};

// Whether names were read: a row without a node is then not in the lists.
[[nodiscard]] inline bool NamesRead(const QueueView& view) {
  return !view.NodelistPath.empty() || !view.PointlistPath.empty();
}

// The names of a row's domains, in the order they were read.
[[nodiscard]] std::vector<std::string_view> DomainNames(const QueueView& view,
                                                        const Destination& row);

// The size a row shows.
[[nodiscard]] std::int64_t ShownSize(const Destination& row);

// The totals of merged rows.
[[nodiscard]] QueueTotals SumRows(std::span<const Destination> rows);

}  // namespace tolvane
