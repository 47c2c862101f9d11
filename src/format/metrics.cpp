#include "format/metrics.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/host_text.h"
#include "queue/address.h"
#include "queue/collecting.h"
#include "queue/node_info.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

struct Family {
  std::string_view Name;
  std::string_view Help;
};

// Base units (bytes, seconds) in the names, gauges throughout: every figure is the
// queue's state at the run, which may go down as well as up.
constexpr Family kRunTime{"tolvane_last_run_timestamp_seconds",
                          "When the queue was read, in seconds since 1970."};
constexpr Family kWarnings{"tolvane_read_warnings",
                           "Files and folders that could not be read and were passed over."};
constexpr Family kThreshold{"tolvane_stale_threshold_seconds",
                            "How long an item may wait before its destination is not collecting."};
constexpr Family kDestinations{"tolvane_queue_destinations", "Destinations with mail queued."};
constexpr Family kStaleDestinations{
    "tolvane_queue_stale_destinations",
    "Destinations whose oldest item has waited past the threshold."};
constexpr Family kQueueBytes{"tolvane_queue_bytes", "Bytes queued for all destinations."};
constexpr Family kQueueFiles{"tolvane_queue_files", "Files queued for all destinations."};
constexpr Family kQueueAge{"tolvane_queue_oldest_item_age_seconds",
                           "How long the oldest item of the whole queue has waited."};
constexpr Family kBytes{"tolvane_destination_bytes", "Bytes queued for the destination."};
constexpr Family kFiles{"tolvane_destination_files", "Files queued for the destination."};
constexpr Family kAge{"tolvane_destination_oldest_item_age_seconds",
                      "How long the destination's oldest item has waited."};
constexpr Family kStale{"tolvane_destination_stale",
                        "1 when the destination's oldest item has waited past the threshold."};
constexpr Family kBusy{"tolvane_destination_busy",
                       "1 while the mailer holds a session with the destination."};
constexpr Family kInfo{
    "tolvane_destination_info",
    "What the nodelist says of the destination. list: nodelist, pointlist, boss (a point named "
    "by its boss node's entry) or none; status: its keyword, empty for a plain node."};
constexpr Family kHeld{"tolvane_destination_held",
                       "1 while the destination is on hold; a hold whose time has passed ends."};

// Backslash, double quote and line feed as a label value escapes them; false for any other
// byte, which the caller writes.
bool AppendEscape(char c, std::string* value) {
  if (c == '\\' || c == '"') {
    value->push_back('\\');
    value->push_back(c);
    return true;
  }
  if (c == '\n') {
    value->append("\\n");
    return true;
  }
  return false;
}

// One line at a time, into a buffer kept for the whole output.
class MetricsWriter {
 public:
  MetricsWriter(const QueueView& view, ByteSink& sink) : view_(view), sink_(sink) {}

  void Head(const Family& family) {
    line_.assign("# HELP ").append(family.Name).append(" ").append(family.Help).append("\n");
    line_.append("# TYPE ").append(family.Name).append(" gauge\n");
    sink_.Write(line_);
  }

  void Sample(const Family& family, std::int64_t value, const Destination* row = nullptr) {
    line_.assign(family.Name);
    if (row != nullptr) AppendLabels(*row);
    line_.push_back(' ');
    AppendNumber(value);
    line_.push_back('\n');
    sink_.Write(line_);
  }

  // The info series of a destination, its value 1.
  void Info(const Family& family, const Destination& row) {
    line_.assign(family.Name);
    AppendLabels(row);
    line_.pop_back();  // the labels go on
    line_.append(",list=\"").append(ListName(row.Node)).append("\"");
    // Every series of the family has the same labels, empty where the lists say nothing.
    const NodeInfo none;
    const NodeInfo& node = row.Node ? *row.Node : none;
    AppendLabel("name", node.Name());
    AppendLabel("location", node.Location());
    AppendLabel("sysop", node.Sysop());
    AppendLabel("status", NodeStatusKeyword(node.Status));
    line_.append("} 1\n");
    sink_.Write(line_);
  }

  void Single(const Family& family, std::int64_t value) {
    Head(family);
    Sample(family, value);
  }

 private:
  // A destination's labels: its address, and its FTN domain where the outbound tells it.
  // A row that merges one address of several domains names them all, comma-separated in
  // the order they were read, so that it is not taken for a row of one of them; D'Bridge's
  // outbound knows no domains and its rows have no domain label.
  void AppendLabels(const Destination& row) {
    line_.append("{address=\"")
        .append(MetricLabelValue(AddressText(row.Address, row.Shown)))
        .append("\"");
    const std::vector<std::string_view> domains = DomainNames(view_, row);
    if (!domains.empty()) {
      std::string joined;
      for (const std::string_view domain : domains) {
        if (!joined.empty()) joined.push_back(',');
        joined.append(domain);
      }
      line_.append(",domain=\"").append(HostMetricLabelValue(joined)).append("\"");
    }
    line_.append("}");
  }

  void AppendLabel(std::string_view name, std::string_view cp437) {
    line_.append(",").append(name).append("=\"").append(MetricLabelValue(cp437)).append("\"");
  }

  static std::string_view ListName(const std::optional<NodeInfo>& node) {
    if (!node) return "none";
    if (node->Boss) return "boss";
    return node->From == NodeListKind::kPointlist ? "pointlist" : "nodelist";
  }

  void AppendNumber(std::int64_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    line_.append(digits.data(), result.ptr);
  }

  const QueueView& view_;
  ByteSink& sink_;
  std::string line_;
};

// A family of one series per destination that has a value for it; none without one.
template <typename Value>
void WriteRows(MetricsWriter& out, const Family& family, const QueueView& view, Value value) {
  bool any = false;
  for (const Destination& row : view.Rows) {
    const std::optional<std::int64_t> figure = value(row);
    if (!figure) continue;
    if (!any) out.Head(family);
    any = true;
    out.Sample(family, *figure, &row);
  }
}

void WriteTotals(MetricsWriter& out, const QueueView& view, std::int64_t now) {
  std::int64_t stale = 0;
  std::optional<std::int64_t> oldest;
  for (const Destination& row : view.Rows) {
    stale += IsStale(row, now, view.StaleDays) ? 1 : 0;
    if (const auto waited = WaitedSeconds(row, now); waited && (!oldest || *waited > *oldest)) {
      oldest = waited;
    }
  }
  out.Single(kDestinations, static_cast<std::int64_t>(view.Rows.size()));
  out.Single(kStaleDestinations, stale);
  out.Single(kQueueBytes, view.Totals.Size);
  out.Single(kQueueFiles, static_cast<std::int64_t>(view.Totals.Files));
  if (oldest) out.Single(kQueueAge, *oldest);
}

}  // namespace

std::string MetricLabelValue(std::string_view cp437) {
  std::string value;
  for (const char c : cp437) {
    if (!AppendEscape(c, &value)) AppendCp437AsUtf8(static_cast<std::uint8_t>(c), &value);
  }
  return value;
}

std::string HostMetricLabelValue(std::string_view host) {
  std::string value;
  for (const char c : HostTextToUtf8(host)) {
    if (!AppendEscape(c, &value)) value.push_back(c);
  }
  return value;
}

void WriteQueueMetrics(const QueueView& view, ByteSink& sink) {
  MetricsWriter out(view, sink);
  const std::int64_t now = view.Generated.Seconds;
  out.Single(kRunTime, now);
  out.Single(kWarnings, static_cast<std::int64_t>(view.Warnings.size()));
  out.Single(kThreshold, std::int64_t{view.StaleDays} * kSecondsPerDay);
  WriteTotals(out, view, now);
  WriteRows(out, kBytes, view, [](const Destination& row) { return std::optional(row.Size); });
  WriteRows(out, kFiles, view,
            [](const Destination& row) { return std::optional<std::int64_t>(row.Files); });
  WriteRows(out, kAge, view, [now](const Destination& row) { return WaitedSeconds(row, now); });
  WriteRows(out, kStale, view, [&view, now](const Destination& row) {
    return std::optional<std::int64_t>(IsStale(row, now, view.StaleDays) ? 1 : 0);
  });
  // Only a run that read a list can tell a destination it does not list.
  if (NamesRead(view) && !view.Rows.empty()) {
    out.Head(kInfo);
    for (const Destination& row : view.Rows) out.Info(kInfo, row);
  }
  // Only the BinkleyTerm-style outbound's control files tell these.
  if (!view.MailerStates) return;
  WriteRows(out, kBusy, view, [](const Destination& row) {
    return std::optional<std::int64_t>(row.State->BusySince ? 1 : 0);
  });
  WriteRows(out, kHeld, view, [now](const Destination& row) {
    return std::optional<std::int64_t>(HeldAt(*row.State, now) ? 1 : 0);
  });
}

}  // namespace tolvane
