// The view of a queue in a test, and what a formatter writes of it.
#pragma once

#include <string>

#include "base/byte_sink.h"
#include "dbridge/queue_files.h"
#include "dbridge/queue_table.h"
#include "format/bulletin.h"
#include "queue/view.h"

namespace tolvane::testing {

// Keeps everything written.
class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { Text.append(bytes); }
  std::string Text;
};

// D'Bridge's table (sorted and merged) as the view the bulletins show, under their title.
[[nodiscard]] QueueView TableView(const QueueTable& table, const NodeAddress& own);
// The same with the files behind the table, their items kept in `store`.
[[nodiscard]] QueueView TableView(const QueueTable& table, const QueueFiles& files,
                                  const NodeAddress& own, DetailStore& store);
// The view's rows and totals made from `rows`, in their order.
[[nodiscard]] QueueView RowsView(std::vector<Destination> rows, const NodeAddress& own);
// One bulletin of the view.
[[nodiscard]] std::string BulletinText(const QueueView& view, BulletinStyle style, Clock& clock);

}  // namespace tolvane::testing
