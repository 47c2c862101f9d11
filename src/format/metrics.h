// The queue for monitoring: the Prometheus text exposition format, as node_exporter's
// textfile collector reads it. One series per destination and metric, labelled by its
// address and FTN domain; the totals; the time of the run. Written as it is made: a queue
// of any size costs one line of memory.
#pragma once

#include <string>
#include <string_view>

#include "base/byte_sink.h"
#include "queue/view.h"

namespace tolvane {

void WriteQueueMetrics(const QueueView& view, ByteSink& sink);

// A label value as the text format writes it between its double quotes: UTF-8, with
// backslash, double quote and line feed escaped. `cp437` is read as code page 437.
[[nodiscard]] std::string MetricLabelValue(std::string_view cp437);
// The same of a host text (an FTN domain): UTF-8 as it is, else code page 437 byte by byte.
[[nodiscard]] std::string HostMetricLabelValue(std::string_view host);

}  // namespace tolvane
