// The job of a run: the configuration read, every configured outbound read into
// destinations, one merge, one view of the queue, and its outputs formatted and put in
// place. Read -> merge -> view -> format -> place.
#pragma once

#include <optional>
#include <span>

#include "config/configuration.h"
#include "dbridge/queue_files.h"
#include "dbridge/queue_table.h"
#include "job/outputs.h"
#include "platform/host.h"
#include "queue/detail_store.h"
#include "queue/view.h"
#include "screen/console.h"

namespace tolvane {

// What the job keeps for the whole run.
struct JobState {
  Configuration Config;
  QueueTable Table;
  QueueFiles Files;
  NameDecodingState Decoding;
  // Every destination's items, when an output lists them.
  std::optional<DetailStore> Details;
};

// The table and the configuration's folders emptied, then the configuration read.
void ReadJobConfiguration(JobState& job, Console& console, const Host& host);

// Every configured outbound read, merged, and as the outputs show it. `outputs` says
// what they need beyond the bulletins.
[[nodiscard]] QueueView ReadQueue(JobState& job, std::span<const OutputRequest> outputs,
                                  Console& console, const Host& host);

// The bulletins and `outputs`, formatted from `view` and put in place.
void WriteOutputs(const QueueView& view, const JobState& job,
                  std::span<const OutputRequest> outputs, Console& console, const Host& host);

}  // namespace tolvane
