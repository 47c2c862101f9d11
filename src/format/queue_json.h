// The queue as data (--json): one JSON object with the bulletin's rows, each with the true
// sizes and times of its items, for dashboards, scripts and web pages. docs/json.md
// describes every member; docs/tolvane-queue.schema.json is its schema.
#pragma once

#include "base/byte_sink.h"
#include "queue/view.h"

namespace tolvane {

// The view as JSON, UTF-8, ending with a line end; written as it is made. The members of
// the BinkleyTerm-style outbound only when the view shows mailer states. Gives 0, or the
// errno value of a failed read of the items.
int WriteQueueJson(const QueueView& view, ByteSink& sink);

}  // namespace tolvane
