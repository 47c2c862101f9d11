// The queue for monitoring from a real run of the built program: promtool checks what it
// wrote, and Debian's node exporter, started on loopback with its textfile collector on the
// folder the run wrote into, serves the run's figures, the same as its JSON tells.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/node_exporter.h"
#include "support/nodelist_system.h"
#include "support/service_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildResult;

constexpr std::time_t kDay = 86400;

// A series as the exporter serves it: its labels in name order, their values escaped.
std::string Series(const std::string& name, const std::map<std::string, std::string>& labels) {
  std::string series = name;
  char separator = '{';
  for (const auto& [label, value] : labels) {
    series += separator + label + "=\"";
    for (const char c : value) {
      if (c == '\\' || c == '"') series += '\\';
      series += c;
    }
    series += '"';
    separator = ',';
  }
  return labels.empty() ? series : series + "}";
}

// Seconds since 1970 of the JSON's time text, in UTC as the run's TZ is.
std::int64_t Seconds(const std::string& iso) {
  struct tm parts {};
  EXPECT_NE(::strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%S", &parts), nullptr) << iso;
  EXPECT_TRUE(iso.ends_with("+00:00")) << iso;
  return ::timegm(&parts);
}

// What the exporter served, looked up series by series.
class Served {
 public:
  explicit Served(const std::string& exposition) : samples_(testing::ExposedSamples(exposition)) {}

  void Expect(const std::string& series, const json& value) const {
    const auto it = samples_.find(series);
    if (it == samples_.end()) {
      ADD_FAILURE() << series << " is not served";
    } else {
      EXPECT_EQ(it->second, value.get<double>()) << series;
    }
  }

  // The series of one destination of the JSON, as the JSON tells its figures and domains.
  void ExpectDestination(const json& destination) const {
    std::map<std::string, std::string> labels = {{"address", destination["address"]}};
    for (const json& domain : destination["domains"]) {
      std::string& joined = labels["domain"];
      joined += (joined.empty() ? "" : ",") + domain.get<std::string>();
    }
    Expect(Series("tolvane_destination_bytes", labels), destination["size"]);
    Expect(Series("tolvane_destination_files", labels), destination["files"]);
    Expect(Series("tolvane_destination_oldest_item_age_seconds", labels),
           destination["waitingSeconds"]);
    Expect(Series("tolvane_destination_stale", labels), destination["stale"] ? 1 : 0);
    Expect(Series("tolvane_destination_busy", labels), destination["busy"].is_null() ? 0 : 1);
    const json& hold = destination["hold"];
    Expect(Series("tolvane_destination_held", labels),
           hold.is_null() || hold["passed"] == true ? 0 : 1);
    // Every series of the info family has every label, empty where the lists say nothing.
    std::map<std::string, std::string> info = labels;
    const json& entry = destination["nodelistEntry"];
    info["list"] = "none";
    for (const char* label : {"name", "location", "sysop", "status"}) info[label] = "";
    if (!entry.is_null()) {
      info["list"] = entry["boss"] ? "boss" : entry["list"].get<std::string>();
      for (const char* label : {"name", "location", "sysop"}) info[label] = entry[label];
      if (!entry["status"].is_null()) info["status"] = entry["status"];
    }
    Expect(Series("tolvane_destination_info", info), 1);
  }

 private:
  std::map<std::string, double> samples_;
};

class MetricsRunTest : public ::testing::Test {
 protected:
  MetricsRunTest() : textfile_(system_.Drive() / "node-exporter") {
    fs::create_directories(textfile_);
    // Waiting 20 days, while a session runs; 5 days, held; an hour; a point of the
    // pointlist; a node the nodelist does not know.
    system_.Queue("1:340/104", 1000, now_ - 20 * kDay);
    testing::WriteWholeFile(system_.BsoPath("1:340/104", "bsy"), "4242\n");
    system_.Queue("1:340/103", 2000, now_ - 5 * kDay);
    testing::WriteWholeFile(system_.BsoPath("1:340/103", "hld"),
                            std::to_string(now_ + kDay) + "\n");
    system_.Queue("1:340/101", 300, now_ - 3600);
    system_.Queue("2:5020/1042.1", 40, now_ - 60);
    system_.Queue("2:5020/9999", 5, now_ - 30 * kDay);
  }

  // promtool's check of the file, which must say nothing.
  static void ExpectPromtoolPasses(const fs::path& file) {
    const fs::path promtool = testing::InstalledProgram("promtool");
    ASSERT_FALSE(promtool.empty()) << "promtool (Debian package prometheus) is not installed";
    const testing::ChildResult check = testing::RunChild(
        {{"/bin/sh", "-c", "exec \"$0\" check metrics < \"$1\"", promtool.string(), file.string()},
         {"PATH=/usr/bin:/bin"},
         file.parent_path()});
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_EQ(check.Out + check.Err, "");
  }

  testing::NodelistSystem system_;
  fs::path textfile_;
  std::time_t now_ = std::time(nullptr);
};

TEST_F(MetricsRunTest, TheNodeExporterServesTheRunsFigures) {
  ASSERT_FALSE(testing::NodeExporterProgram().empty())
      << "prometheus-node-exporter (Debian package) is not installed";
  system_.Configure(testing::NodelistSystem::StandardLines() + "STALE 3\r\n");
  const fs::path json_path = system_.Drive() / "queue.json";
  const fs::path prom = textfile_ / "tolvane.prom";
  const ChildResult run = system_.Run({"--json", json_path.string(), "--metrics", prom.string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // Put in place whole, readable by the exporter's user: no temporary file stays beside it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(textfile_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"tolvane.prom"});
  struct stat status {};
  ASSERT_EQ(::stat(prom.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0044, 0044U);
  ExpectPromtoolPasses(prom);

  testing::NodeExporter exporter(textfile_, system_.Drive() / "exporter.log");
  const std::string scraped = exporter.Scrape();
  const Served served(scraped);
  served.Expect("node_textfile_scrape_error", 0);
  const json doc = json::parse(testing::ReadWholeFile(json_path));
  const std::int64_t generated = Seconds(doc["generated"]);
  served.Expect("tolvane_last_run_timestamp_seconds", generated);
  served.Expect("tolvane_stale_threshold_seconds", 3 * kDay);
  served.Expect("tolvane_read_warnings", 0);
  served.Expect("tolvane_queue_destinations", doc["totals"]["destinations"]);
  served.Expect("tolvane_queue_bytes", doc["totals"]["size"]);
  served.Expect("tolvane_queue_files", doc["totals"]["files"]);
  served.Expect("tolvane_queue_oldest_item_age_seconds", generated - (now_ - 30 * kDay));
  ASSERT_EQ(doc["destinations"].size(), 5U);
  int stale = 0;
  for (const json& destination : doc["destinations"]) {
    served.ExpectDestination(destination);
    stale += destination["stale"] ? 1 : 0;
  }
  served.Expect("tolvane_queue_stale_destinations", stale);
  // The queue as the test made it: the JSON's own tests check the rest.
  EXPECT_EQ(stale, 3);
  // The base's folder name is its domain.
  served.Expect(
      Series("tolvane_destination_busy", {{"address", "1:340/104.0"}, {"domain", "OUTB"}}), 1);
  served.Expect(
      Series("tolvane_destination_held", {{"address", "1:340/103.0"}, {"domain", "OUTB"}}), 1);
  served.Expect(Series("tolvane_destination_info", {{"address", "1:340/104.0"},
                                                    {"domain", "OUTB"},
                                                    {"list", "nodelist"},
                                                    {"name", "Broken BBS"},
                                                    {"location", "Langley BC"},
                                                    {"sysop", "Dee Own"},
                                                    {"status", "Down"}}),
                1);

  const pid_t pid = exporter.Pid();
  exporter.End();
  EXPECT_TRUE(exporter.GroupGone());
  EXPECT_NE(::kill(pid, 0), 0);
  if (HasFailure()) ADD_FAILURE() << "served:\n" << scraped;
}

// Standard output holds the metrics alone, the console's lines go to standard error; and
// a run that reads no list has no info series.
TEST_F(MetricsRunTest, OnStandardOutputTheMetricsStandAlone) {
  system_.Configure("BSO C:\\FTN\\OUTB\r\nOUTDIR C:\\BBS\r\n");
  const ChildResult run = system_.Run({"--metrics", "-"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(run.Out.starts_with("# HELP tolvane_last_run_timestamp_seconds ")) << run.Out;
  EXPECT_NE(run.Out.find("\ntolvane_queue_destinations 5\n"), std::string::npos);
  EXPECT_EQ(run.Out.find("tolvane_destination_info"), std::string::npos);
  EXPECT_NE(run.Err.find(" Creating "), std::string::npos);
}

}  // namespace
}  // namespace tolvane
