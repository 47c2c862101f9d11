#include "queue/view.h"

#include <algorithm>

namespace tolvane {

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
