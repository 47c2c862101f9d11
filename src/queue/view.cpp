#include "queue/view.h"

#include <algorithm>

namespace tolvane {

std::vector<std::string_view> DomainNames(const QueueView& view, const Destination& row) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < view.Domains.size() && i < 32; ++i) {
    if ((row.Domains >> i & 1U) != 0) names.emplace_back(view.Domains[i]);
  }
  return names;
}

std::int64_t ShownSize(const Destination& row) {
  return std::min(row.BulletinSize, kLargestSizeShown);
}

QueueTotals SumRows(std::span<const Destination> rows) {
  QueueTotals totals;
  for (const Destination& row : rows) {
    totals.NetmailCells += CellsShown(row.Netmail);
    totals.XmailCells += CellsShown(row.Xmail);
    totals.FileAttach += row.FileAttach ? 1 : 0;
    totals.BulletinSize = std::min(totals.BulletinSize + ShownSize(row), kLargestSizeShown);
    totals.Size += row.Size;
    totals.Files += row.Files;
  }
  return totals;
}

}  // namespace tolvane
