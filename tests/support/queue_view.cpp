#include "support/queue_view.h"

#include "dbridge/destinations.h"

namespace tolvane::testing {

QueueView RowsView(std::vector<Destination> rows, const NodeAddress& own) {
  QueueView view;
  view.OwnAddress = own;
  view.Title = kReportTitle;
  view.Totals = SumRows(rows);
  view.Rows = std::move(rows);
  return view;
}

QueueView TableView(const QueueTable& table, const NodeAddress& own) {
  return RowsView(DbridgeDestinations(table, QueueFiles{}, nullptr), own);
}

QueueView TableView(const QueueTable& table, const QueueFiles& files, const NodeAddress& own,
                    DetailStore& store) {
  QueueView view = RowsView(DbridgeDestinations(table, files, &store), own);
  view.Details = &store;
  return view;
}

std::string BulletinText(const QueueView& view, BulletinStyle style, Clock& clock) {
  StringSink sink;
  WriteBulletin(view, style, clock, sink);
  return sink.Text;
}

}  // namespace tolvane::testing
