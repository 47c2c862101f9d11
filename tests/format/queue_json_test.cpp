#include "format/queue_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "format/date_text.h"
#include "format/json_writer.h"
#include "support/memory_host_fs.h"
#include "support/queue_view.h"

namespace tolvane {
namespace {

using nlohmann::json;

TEST(QueueJsonTest, LocalTimesCarryTheirOffset) {
  struct Case {
    int offset;
    const char* text;
  };
  for (const Case c :
       {Case{0, "2026-12-16T21:05:07+00:00"}, Case{3600, "2026-12-16T21:05:07+01:00"},
        Case{-16200, "2026-12-16T21:05:07-04:30"}, Case{20700, "2026-12-16T21:05:07+05:45"},
        Case{1172, "2026-12-16T21:05:07+00:19:32"}}) {  // a local mean time
    EXPECT_EQ(IsoTimeText(HostTime{2026, 12, 16, 21, 5, 7, 0, c.offset}), c.text);
  }
}

// Strings are escaped as nlohmann's writer did, for readers that compare the bytes: the
// control characters as \u00xx in lower case, nothing else above them escaped.
TEST(QueueJsonTest, StringsAreEscapedAsBefore) {
  struct Case {
    std::string text;
    const char* json;
  };
  const std::vector<Case> cases = {
      {"plain", R"("plain")"},
      {"quote \" and \\", R"("quote \" and \\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x1b\x1f", 3), R"("\u0000\u001b\u001f")"},
      {"\x7f/é", "\"\x7f/é\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonStringText(c.text), c.json);
    EXPECT_EQ(JsonStringText(c.text), json(c.text).dump()) << c.json;
  }
}

std::string JsonText(const QueueView& view) {
  testing::StringSink sink;
  EXPECT_EQ(WriteQueueJson(view, sink), 0);
  return sink.Text;
}

QueuedFile File(const char* name, NodeAddress address, bool xmail, std::int64_t size,
                std::int64_t seconds) {
  QueuedFile file;
  file.Address = address;
  file.NameLength = static_cast<std::uint8_t>(std::string_view(name).size());
  std::copy_n(name, file.NameLength, file.Name.begin());
  file.Xmail = xmail;
  file.Size = size;
  // Local time is UTC + 1 hour; 1 Dec 2026 00:00 UTC is 1796083200.
  file.Modified =
      HostTime{2026, 12, 1, 1, 0, static_cast<int>(seconds - 1796083200), seconds, 3600};
  return file;
}

// Two rows of a merged table and the files behind them: a destination waiting with files
// in both directories, one with a name that holds a code page 437 letter.
TEST(QueueJsonTest, RowsCarryTheTrueSizesTimesAndFilesBehindThem) {
  const NodeAddress node{2, 250, 100, 0};
  const NodeAddress point{2, 250, 1, 46};
  QueueTable queue;
  queue.EntryCount = 2;
  queue.Slots[0] = QueueEntry{point, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 10};
  queue.Slots[1] = QueueEntry{node, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 2147483647};
  QueueFiles files;
  files.Files[0] = File("A-00206Y.02S", node, true, 3000000000, 1796083200 + 30);
  files.Files[1] = File("H-POINT.01A", point, false, 10, 1796083200 + 59);
  files.Files[2] = File("C-00206Y.02\x81", node, true, 5, 1796083200 + 1);
  files.Files[3] = File("N-00206Y.02S", node, false, 7, 1796083200 + 50);
  files.Count = 4;
  LocalDateTime now{2026, 12, 2, 3, 1, 0, 0, 1796083200 + 86400, 3600};

  MemoryHostFs fs;
  DetailStore store(fs);
  QueueView view = testing::TableView(queue, files, NodeAddress{2, 250, 1, 0}, store);
  view.Generated = now;
  const std::string text = JsonText(view);
  EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");  // as nlohmann writes it
  const json doc = json::parse(text);
  EXPECT_EQ(doc["program"], "tolvane");
  EXPECT_EQ(doc["generated"], "2026-12-02T01:00:00+01:00");
  EXPECT_EQ(doc["system"], "2:250/1.0");
  ASSERT_EQ(doc["destinations"].size(), 2U);
  const json& row = doc["destinations"][1];
  EXPECT_EQ(row["address"], "2:250/100.0");
  EXPECT_EQ(row["node"], 100);
  EXPECT_EQ(row["netmail"], json::array({"N"}));
  EXPECT_EQ(row["xmail"], json::array({"H", "C"}));
  EXPECT_EQ(row["fileAttach"], true);
  EXPECT_EQ(row["size"], 3000000012LL);
  EXPECT_EQ(row["files"], 3);
  EXPECT_EQ(row["oldest"], "2026-12-01T01:00:01+01:00");
  EXPECT_EQ(row["latest"], "2026-12-01T01:00:50+01:00");
  EXPECT_EQ(row["waitingSeconds"], 86400 - 1);
  EXPECT_EQ(row["queue"][1], (json{{"name", "C-00206Y.02ü"},
                                   {"outbound", "xmail"},
                                   {"size", 5},
                                   {"time", "2026-12-01T01:00:01+01:00"}}));
  EXPECT_EQ(doc["destinations"][0]["queue"][0]["outbound"], "netmail");
  EXPECT_EQ(doc["totals"], (json{{"destinations", 2},
                                 {"netmail", 2},
                                 {"xmail", 2},
                                 {"fileAttach", 1},
                                 {"size", 3000000022LL},
                                 {"files", 4}}));
}

TEST(QueueJsonTest, AnEmptyQueueIsAnEmptyList) {
  const json doc = json::parse(JsonText(testing::TableView(QueueTable{}, NodeAddress{1, 2, 3, 4})));
  EXPECT_EQ(doc["destinations"], json::array());
  EXPECT_EQ(doc["totals"]["files"], 0);
  EXPECT_EQ(doc["system"], "1:2/3.4");
}

}  // namespace
}  // namespace tolvane
