#include "format/metrics.h"

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/node_exporter.h"
#include "support/service_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// 1 January 2025 00:00 UTC.
constexpr std::int64_t kNow = 1735689600;

class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    text.append(bytes);
    ++writes;
  }
  std::string text;
  int writes = 0;
};

Destination Row(FtnAddress address, std::int64_t size, std::uint64_t files,
                std::optional<std::int64_t> waited) {
  Destination row;
  row.Address = address;
  row.Size = size;
  row.Files = files;
  if (waited) row.Times.Take(LocalHostTime(kNow - *waited));
  return row;
}

QueueView View(std::vector<Destination> rows, bool mailer_states) {
  QueueView view;
  view.Generated.Seconds = kNow;
  view.MailerStates = mailer_states;
  view.Totals = SumRows(rows);
  view.Rows = std::move(rows);
  return view;
}

// Four destinations of a BinkleyTerm-style outbound: one not collecting for 20 days while a
// session runs, one held for another hour, one whose hold has run out, and a poll with no
// dated item, held until a time that cannot be read.
QueueView BsoView() {
  std::vector<Destination> rows;
  rows.push_back(Row({2, 280, 1029, 0}, 12345, 3, 20 * 86400));
  rows.back().State.Edit().BusySince = HostTime{};
  rows.push_back(Row({1, 340, 101, 7}, 800, 1, 3600));
  rows.back().State.Edit().Held = true;
  rows.back().State.Edit().HoldUntil = kNow + 3600;
  rows.push_back(Row({2, 5020, 1042, 0}, 500, 2, 14 * 86400));  // not past the threshold
  rows.back().State.Edit().Held = true;
  rows.back().State.Edit().HoldUntil = kNow - 10;
  rows.push_back(Row({21, 1, 100, 0}, 0, 0, std::nullopt));
  rows.back().State.Edit().Held = true;
  QueueView view = View(std::move(rows), true);
  view.Warnings.push_back({"/var/spool/ftn/outb/bad.flo", 5, "File Access Denied"});
  view.Warnings.push_back({"/var/spool/ftn/outb", 0, "Not A Folder", false});
  return view;
}

std::string Metrics(const QueueView& view) {
  StringSink sink;
  WriteQueueMetrics(view, sink);
  return sink.text;
}

constexpr std::string_view kRunLines =
    "# HELP tolvane_last_run_timestamp_seconds When the queue was read, in seconds since 1970.\n"
    "# TYPE tolvane_last_run_timestamp_seconds gauge\n"
    "tolvane_last_run_timestamp_seconds 1735689600\n";

TEST(QueueMetrics, WriteEachDestinationsFiguresAndTheTotals) {
  const std::string expected =
      std::string(kRunLines) +
      R"(# HELP tolvane_read_warnings Files and folders that could not be read and were passed over.
# TYPE tolvane_read_warnings gauge
tolvane_read_warnings 2
# HELP tolvane_stale_threshold_seconds How long an item may wait before its destination is not collecting.
# TYPE tolvane_stale_threshold_seconds gauge
tolvane_stale_threshold_seconds 1209600
# HELP tolvane_queue_destinations Destinations with mail queued.
# TYPE tolvane_queue_destinations gauge
tolvane_queue_destinations 4
# HELP tolvane_queue_stale_destinations Destinations whose oldest item has waited past the threshold.
# TYPE tolvane_queue_stale_destinations gauge
tolvane_queue_stale_destinations 1
# HELP tolvane_queue_bytes Bytes queued for all destinations.
# TYPE tolvane_queue_bytes gauge
tolvane_queue_bytes 13645
# HELP tolvane_queue_files Files queued for all destinations.
# TYPE tolvane_queue_files gauge
tolvane_queue_files 6
# HELP tolvane_queue_oldest_item_age_seconds How long the oldest item of the whole queue has waited.
# TYPE tolvane_queue_oldest_item_age_seconds gauge
tolvane_queue_oldest_item_age_seconds 1728000
# HELP tolvane_destination_bytes Bytes queued for the destination.
# TYPE tolvane_destination_bytes gauge
tolvane_destination_bytes{address="2:280/1029.0"} 12345
tolvane_destination_bytes{address="1:340/101.7"} 800
tolvane_destination_bytes{address="2:5020/1042.0"} 500
tolvane_destination_bytes{address="21:1/100.0"} 0
# HELP tolvane_destination_files Files queued for the destination.
# TYPE tolvane_destination_files gauge
tolvane_destination_files{address="2:280/1029.0"} 3
tolvane_destination_files{address="1:340/101.7"} 1
tolvane_destination_files{address="2:5020/1042.0"} 2
tolvane_destination_files{address="21:1/100.0"} 0
# HELP tolvane_destination_oldest_item_age_seconds How long the destination's oldest item has waited.
# TYPE tolvane_destination_oldest_item_age_seconds gauge
tolvane_destination_oldest_item_age_seconds{address="2:280/1029.0"} 1728000
tolvane_destination_oldest_item_age_seconds{address="1:340/101.7"} 3600
tolvane_destination_oldest_item_age_seconds{address="2:5020/1042.0"} 1209600
# HELP tolvane_destination_stale 1 when the destination's oldest item has waited past the threshold.
# TYPE tolvane_destination_stale gauge
tolvane_destination_stale{address="2:280/1029.0"} 1
tolvane_destination_stale{address="1:340/101.7"} 0
tolvane_destination_stale{address="2:5020/1042.0"} 0
tolvane_destination_stale{address="21:1/100.0"} 0
# HELP tolvane_destination_busy 1 while the mailer holds a session with the destination.
# TYPE tolvane_destination_busy gauge
tolvane_destination_busy{address="2:280/1029.0"} 1
tolvane_destination_busy{address="1:340/101.7"} 0
tolvane_destination_busy{address="2:5020/1042.0"} 0
tolvane_destination_busy{address="21:1/100.0"} 0
# HELP tolvane_destination_held 1 while the destination is on hold; a hold whose time has passed ends.
# TYPE tolvane_destination_held gauge
tolvane_destination_held{address="2:280/1029.0"} 0
tolvane_destination_held{address="1:340/101.7"} 1
tolvane_destination_held{address="2:5020/1042.0"} 0
tolvane_destination_held{address="21:1/100.0"} 1
)";
  EXPECT_EQ(Metrics(BsoView()), expected);
}

TEST(QueueMetrics, TellOnlyWhatTheOutboundsRead) {
  // A D'Bridge outbound alone: no mailer states, and its addresses shown signed as the
  // bulletins show them; a file dated after the run has not waited.
  std::vector<Destination> rows;
  rows.push_back(Row({2, 280, 65535, 0}, 10, 1, -50));
  rows.back().Shown = AddressShown::kSigned;
  QueueView dbridge = View(std::move(rows), false);
  dbridge.StaleDays = 1;
  const std::string dbridge_metrics = Metrics(dbridge);
  EXPECT_NE(dbridge_metrics.find("tolvane_stale_threshold_seconds 86400\n"), std::string::npos);
  EXPECT_NE(dbridge_metrics.find(
                "tolvane_destination_oldest_item_age_seconds{address=\"2:280/-1.0\"} 0\n"),
            std::string::npos);
  EXPECT_EQ(dbridge_metrics.find("tolvane_destination_busy"), std::string::npos);
  EXPECT_EQ(dbridge_metrics.find("tolvane_destination_held"), std::string::npos);

  // An empty queue: the run and its totals, no family without a series.
  const std::string empty = Metrics(View({}, true));
  EXPECT_TRUE(empty.starts_with(kRunLines));
  EXPECT_NE(empty.find("tolvane_queue_destinations 0\n"), std::string::npos);
  EXPECT_EQ(empty.find("tolvane_destination_"), std::string::npos);
  EXPECT_EQ(empty.find("tolvane_queue_oldest_item_age_seconds"), std::string::npos);
}

NodeInfo Node(NodeStatus status, NodeListKind from, bool boss, std::string_view name,
              std::string_view location, std::string_view sysop) {
  NodeInfo node;
  node.Status = status;
  node.From = from;
  node.Boss = boss;
  node.Fields.assign(name).append(location).append(sysop);
  node.NameEnd = static_cast<std::uint16_t>(name.size());
  node.LocationEnd = static_cast<std::uint16_t>(name.size() + location.size());
  return node;
}

// The queue of BsoView with names read: one destination of each kind a list gives, and
// one the lists do not know.
QueueView NamedView() {
  QueueView view = BsoView();
  view.NodelistPath = "/var/lib/ftn/nodelist/NODELIST.003";
  view.Rows[0].Node = Node(NodeStatus::kDown, NodeListKind::kNodelist, false, "Say \"Hi\" BBS",
                           "M\x81nchen", "A B");
  view.Rows[1].Node = Node(NodeStatus::kNode, NodeListKind::kPointlist, false, "Seven", "", "Sev");
  view.Rows[2].Node = Node(NodeStatus::kHub, NodeListKind::kNodelist, true, "Boss", "Moscow", "B");
  return view;
}

TEST(QueueMetrics, TellWhatTheNodelistSaysOfEachDestination) {
  const std::string metrics = Metrics(NamedView());
  const std::string head =
      "# HELP tolvane_destination_info What the nodelist says of the destination. list: "
      "nodelist, pointlist, boss (a point named by its boss node's entry) or none; status: its "
      "keyword, empty for a plain node.\n"
      "# TYPE tolvane_destination_info gauge\n";
  const std::string series =
      "tolvane_destination_info{address=\"2:280/1029.0\",list=\"nodelist\",name=\"Say "
      "\\\"Hi\\\" BBS\",location=\"M\xC3\xBCnchen\",sysop=\"A B\",status=\"Down\"} 1\n"
      "tolvane_destination_info{address=\"1:340/101.7\",list=\"pointlist\",name=\"Seven\","
      "location=\"\",sysop=\"Sev\",status=\"\"} 1\n"
      "tolvane_destination_info{address=\"2:5020/1042.0\",list=\"boss\",name=\"Boss\","
      "location=\"Moscow\",sysop=\"B\",status=\"Hub\"} 1\n"
      "tolvane_destination_info{address=\"21:1/100.0\",list=\"none\",name=\"\",location=\"\","
      "sysop=\"\",status=\"\"} 1\n";
  EXPECT_NE(metrics.find(head + series), std::string::npos) << metrics;
  // Nothing of the kind where no list was read, whatever the rows hold.
  QueueView unread = NamedView();
  unread.NodelistPath.clear();
  EXPECT_EQ(Metrics(unread).find("tolvane_destination_info"), std::string::npos);
  // A pointlist alone is a list read.
  unread.PointlistPath = "/var/lib/ftn/nodelist/POINTS.003";
  EXPECT_NE(Metrics(unread).find(series), std::string::npos);
}

// The queue of BsoView read from two domains' outbounds: one destination in each, one
// address queued in both, and one of a D'Bridge outbound beside them.
QueueView DomainView() {
  QueueView view = BsoView();
  view.Domains = {"fidonet", "fsx\"net"};
  view.Rows[0].Domains = 0b01;
  view.Rows[1].Domains = 0b10;
  view.Rows[2].Domains = 0b11;
  return view;
}

TEST(QueueMetrics, LabelEachDestinationByItsDomains) {
  const std::string metrics = Metrics(DomainView());
  EXPECT_NE(metrics.find("tolvane_destination_bytes{address=\"2:280/1029.0\",domain=\"fidonet\"} "
                         "12345\n"
                         "tolvane_destination_bytes{address=\"1:340/101.7\",domain=\"fsx\\\"net\"} "
                         "800\n"
                         "tolvane_destination_bytes{address=\"2:5020/1042.0\",domain=\"fidonet,"
                         "fsx\\\"net\"} 500\n"
                         "tolvane_destination_bytes{address=\"21:1/100.0\"} 0\n"),
            std::string::npos)
      << metrics;
  // Every family of a destination has the same labels, the info series its own beside them.
  EXPECT_NE(metrics.find("tolvane_destination_held{address=\"1:340/101.7\",domain=\"fsx\\\"net\"} "
                         "1\n"),
            std::string::npos);
  QueueView named = DomainView();
  named.NodelistPath = "/var/lib/ftn/nodelist/NODELIST.003";
  EXPECT_NE(Metrics(named).find("tolvane_destination_info{address=\"2:280/1029.0\",domain="
                                "\"fidonet\",list=\"none\","),
            std::string::npos);
}

TEST(QueueMetrics, AreWrittenALineAtATime) {
  StringSink sink;
  WriteQueueMetrics(BsoView(), sink);
  const auto lines = std::count(sink.text.begin(), sink.text.end(), '\n');
  // A family's HELP and TYPE lines go together; every sample is a write of its own.
  EXPECT_GT(sink.writes, lines / 2);
}

TEST(QueueMetrics, LabelValuesAreEscapedUtf8) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"fidonet", "fidonet"},           {"back\\slash", "back\\\\slash"},
      {"say \"hi\"", "say \\\"hi\\\""}, {"two\nlines", "two\\nlines"},
      {"M\x81nchen", "M\xC3\xBCnchen"},  // code page 437 u-umlaut
  };
  for (const auto& [cp437, label] : cases) EXPECT_EQ(MetricLabelValue(cp437), label);
  // A host text is UTF-8 where it is valid UTF-8, else code page 437 byte by byte.
  const std::vector<std::pair<std::string_view, std::string_view>> host = {
      {"fsx\"net\\", "fsx\\\"net\\\\"},
      {"two\nlines", "two\\nlines"},
      {"m\xC3\xBCnchen", "m\xC3\xBCnchen"},
      {"M\x81nchen", "M\xC3\xBCnchen"},
  };
  for (const auto& [text, label] : host) EXPECT_EQ(HostMetricLabelValue(text), label);
}

TEST(QueueMetrics, PassPromtoolsCheck) {
  const fs::path promtool = testing::InstalledProgram("promtool");
  ASSERT_FALSE(promtool.empty()) << "promtool (Debian package prometheus) is not installed";
  testing::TemporaryDirectory dir;
  for (const QueueView& view : {BsoView(), NamedView(), DomainView(), View({}, false)}) {
    testing::WriteWholeFile(dir.Path() / "tolvane.prom", Metrics(view));
    const testing::ChildResult check = testing::RunChild(
        {{"/bin/sh", "-c", "exec \"$0\" check metrics < tolvane.prom", promtool.string()},
         {"PATH=/usr/bin:/bin"},
         dir.Path()});
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_EQ(check.Out + check.Err, "");
  }
}

TEST(QueueMetrics, NodeExportersTextfileCollectorServesThem) {
  ASSERT_FALSE(testing::NodeExporterProgram().empty())
      << "prometheus-node-exporter (Debian package) is not installed";
  testing::TemporaryDirectory dir;
  fs::create_directory(dir.Path() / "textfile");
  // Put in place whole, as a run does: the collector never sees half a file.
  testing::WriteWholeFile(dir.Path() / "tolvane.prom.new", Metrics(BsoView()));
  fs::rename(dir.Path() / "tolvane.prom.new", dir.Path() / "textfile" / "tolvane.prom");

  testing::NodeExporter exporter(dir.Path() / "textfile", dir.Path() / "exporter.log");
  const auto samples = testing::ExposedSamples(exporter.Scrape());
  const std::vector<std::pair<std::string, double>> expected = {
      {"node_textfile_scrape_error", 0},
      {"tolvane_last_run_timestamp_seconds", 1735689600},
      {"tolvane_read_warnings", 2},
      {"tolvane_queue_destinations", 4},
      {"tolvane_queue_stale_destinations", 1},
      {"tolvane_queue_bytes", 13645},
      {"tolvane_queue_files", 6},
      {"tolvane_destination_bytes{address=\"2:280/1029.0\"}", 12345},
      {"tolvane_destination_files{address=\"2:5020/1042.0\"}", 2},
      {"tolvane_destination_oldest_item_age_seconds{address=\"2:280/1029.0\"}", 1728000},
      {"tolvane_destination_stale{address=\"2:280/1029.0\"}", 1},
      {"tolvane_destination_busy{address=\"2:280/1029.0\"}", 1},
      {"tolvane_destination_held{address=\"1:340/101.7\"}", 1},
      {"tolvane_destination_held{address=\"2:5020/1042.0\"}", 0},
  };
  for (const auto& [series, value] : expected) {
    const auto it = samples.find(series);
    ASSERT_NE(it, samples.end()) << series << " is not served:\n" << exporter.Scrape();
    EXPECT_EQ(it->second, value) << series;
  }
  const pid_t pid = exporter.Pid();
  exporter.End();
  EXPECT_TRUE(exporter.GroupGone());
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
}  // namespace tolvane
