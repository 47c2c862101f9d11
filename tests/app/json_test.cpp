// The queue as JSON from the built program, on a real outbound: the values against the
// files that are there, times without a date, and the schema. Where the JSON is put, and
// what may stop it, is the same for every output (outputs_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/bbs_system.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildResult;
using testing::ChildRun;
using testing::ReadWholeFile;

constexpr std::int64_t kThreeGiB = 3LL << 30;
constexpr std::time_t kDay = 86400;

class JsonTest : public ::testing::Test {
 protected:
  JsonTest() : json_dir_(bbs_.Bulletins().parent_path().parent_path() / "www") {
    fs::create_directories(json_dir_);
    // 2:250/220.0 in both directories, the own point 2:250/1.1 in both, an "A-" file in
    // each, and a sparse file of 3 GiB.
    Put("OUT", "H-00206Y.064", 1000, now_ - 3 * kDay);
    Put("OUT", "A-00206Y.064", kThreeGiB, now_ - 2 * kDay);
    Put("PKT", "N-00206Y.064", 200, now_ - kDay);
    Put("OUT", "C-POINT.001", 50, now_ - 600);
    Put("PKT", "A-POINT.001", 70, now_ - 60);
  }

  void Put(const std::string& dir, const std::string& name, std::int64_t size, std::time_t when) {
    const fs::path path = bbs_.Outbound(dir) / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);  // sparse: no disk taken
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }

  [[nodiscard]] ChildResult Run(const std::string& json_path,
                                const std::string& tz = "UTC0") const {
    ChildRun run = bbs_.Command();
    run.Args.insert(run.Args.end(), {"--json", json_path});
    for (std::string& setting : run.Env) {
      if (setting.starts_with("TZ=")) setting = "TZ=" + tz;
    }
    return testing::RunChild(run);
  }

  testing::BbsSystem bbs_;
  fs::path json_dir_;
  std::time_t now_ = std::time(nullptr);
};

// The local time text of an instant in a POSIX TZ, as the test computes it.
std::string LocalText(std::time_t when, const char* tz) {
  const std::string saved = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
  ::setenv("TZ", tz, 1);
  ::tzset();
  struct tm local {};
  ::localtime_r(&when, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  if (saved.empty())
    ::unsetenv("TZ");
  else
    ::setenv("TZ", saved.c_str(), 1);
  ::tzset();
  std::string iso = text;  // +0530 -> +05:30
  return iso.insert(iso.size() - 2, ":");
}

TEST_F(JsonTest, TheQueueMatchesTheFilesInTheOutbound) {
  for (const char* tz : {"UTC0", "IST-5:30", "NST3:30"}) {
    const fs::path path = json_dir_ / "queue.json";
    const ChildResult result = Run(path.string(), tz);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const json doc = json::parse(ReadWholeFile(path));
    EXPECT_EQ(doc["program"], "tolvane");
    EXPECT_EQ(doc["system"], "2:250/1.0");
    ASSERT_EQ(doc["destinations"].size(), 2U) << tz;
    const json& point = doc["destinations"][0];
    EXPECT_EQ(point["address"], "2:250/1.1");
    EXPECT_EQ(point["xmail"], json::array({"C"}));
    EXPECT_EQ(point["netmail"], json::array());
    EXPECT_EQ(point["fileAttach"], false);  // an "A-" file of the netmail directory flags nothing
    EXPECT_EQ(point["size"], 120);
    EXPECT_EQ(point["files"], 2);
    const json& node = doc["destinations"][1];
    EXPECT_EQ(node["address"], "2:250/220.0");
    EXPECT_EQ((std::vector<int>{node["zone"], node["net"], node["node"], node["point"]}),
              (std::vector<int>{2, 250, 220, 0}));
    EXPECT_EQ(node["xmail"], json::array({"H"}));
    EXPECT_EQ(node["netmail"], json::array({"N"}));
    EXPECT_EQ(node["fileAttach"], true);
    EXPECT_EQ(node["size"], kThreeGiB + 1200);  // the bulletin says 2147483647
    EXPECT_EQ(node["files"], 3);
    EXPECT_EQ(node["oldest"], LocalText(now_ - 3 * kDay, tz)) << tz;
    EXPECT_EQ(node["latest"], LocalText(now_ - kDay, tz)) << tz;
    const std::int64_t waiting = node["waitingSeconds"];
    EXPECT_GE(waiting, 3 * kDay);
    EXPECT_LE(waiting, 3 * kDay + 60);
    // The files in the order they were listed: the Xmail directory first, each
    // directory in the host's order.
    ASSERT_EQ(node["queue"].size(), 3U);
    const json attach =
        node["queue"][0]["name"] == "A-00206Y.064" ? node["queue"][0] : node["queue"][1];
    EXPECT_EQ(attach, (json{{"name", "A-00206Y.064"},
                            {"outbound", "xmail"},
                            {"size", kThreeGiB},
                            {"time", LocalText(now_ - 2 * kDay, tz)}}));
    EXPECT_EQ(node["queue"][2]["name"], "N-00206Y.064");
    EXPECT_EQ(node["queue"][2]["outbound"], "netmail");
    EXPECT_EQ(std::string(doc["generated"]).substr(19), LocalText(now_, tz).substr(19)) << tz;
    EXPECT_EQ(doc["totals"], (json{{"destinations", 2},
                                   {"netmail", 1},
                                   {"xmail", 2},
                                   {"fileAttach", 1},
                                   {"size", kThreeGiB + 1320},
                                   {"files", 5}}));
    EXPECT_NE(bbs_.Plain().find("2147483647"), std::string::npos);
  }
}

// File times that the host cannot turn into a date (2^62 seconds either way) or whose
// year has more than four digits, on a tmpfs, which holds them: no date is invented for
// them in the JSON, and the bulletins clamp them as any other.
TEST_F(JsonTest, ATimeWithoutADateIsNull) {
  const fs::path shm = "/dev/shm";
  if (!fs::is_directory(shm)) GTEST_SKIP() << "no tmpfs at /dev/shm for file times past 2446";
  const testing::TemporaryDirectory base;
  const fs::path outbound = shm / base.Path().filename();
  fs::create_directory(outbound);
  struct Case {
    const char* name;
    std::int64_t seconds;
    const char* bulletin_date;
  };
  const Case cases[] = {{"N-00206Y.001", std::int64_t{1} << 62, "31-Dec-2107 23:59"},
                        {"N-00206Y.002", std::int64_t{1} << 40, "31-Dec-2107 23:59"},
                        {"N-00206Y.003", -(std::int64_t{1} << 62), "01-Jan-1980 00:00"},
                        {"N-00206Y.004", -(std::int64_t{1} << 40), "01-Jan-1980 00:00"}};
  for (const Case& c : cases) {
    const fs::path file = outbound / c.name;
    testing::WriteWholeFile(file, "x");
    const struct timespec times[2] = {{c.seconds, 0}, {c.seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << c.name;
  }
  fs::remove_all(bbs_.Outbound("PKT"));  // the fixture's files
  fs::create_directory(bbs_.Outbound("PKT"));
  Put("PKT", "N-00206Y.004", 10, now_);  // beside the last one: its latest time is known
  std::string config = ReadWholeFile(bbs_.Config());
  config.replace(config.find("TOLX C:\\DB\\OUT"), 14, "TOLX D:\\");
  testing::WriteWholeFile(bbs_.Config(), config);
  ChildRun run = bbs_.Command();
  run.Env.push_back("TOLVANE_DRIVE_D=" + outbound.string());
  run.Args.insert(run.Args.end(), {"--json", "-"});
  const ChildResult result = testing::RunChild(run);
  fs::remove_all(outbound);
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const json doc = json::parse(result.Out);
  ASSERT_EQ(doc["destinations"].size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    const json& row = doc["destinations"][i];
    const Case& c = cases[i];
    EXPECT_EQ(row["queue"][0]["name"], c.name);
    EXPECT_EQ(row["queue"][0]["time"], nullptr) << c.name;
    EXPECT_EQ(row["oldest"], nullptr) << c.name;
    EXPECT_EQ(row["latest"], i == 3 ? json(LocalText(now_, "UTC0")) : json(nullptr)) << c.name;
    EXPECT_EQ(row["waitingSeconds"], nullptr) << c.name;
    if (i == 3) continue;  // the bulletin shows the latest time
    EXPECT_NE(bbs_.Plain().find(std::string("   ") + c.bulletin_date + "\r\n"), std::string::npos)
        << c.name;
  }
}

TEST_F(JsonTest, TheJsonMeetsItsSchema) {
  if (std::system("python3 -c 'import jsonschema' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-jsonschema is not installed";
  }
  const fs::path path = json_dir_ / "queue.json";
  ASSERT_EQ(Run(path.string(), "IST-5:30").ExitCode, 0);
  const std::string schema = std::string(TOLVANE_SOURCE_DIR) + "/docs/tolvane-queue.schema.json";
  const std::string check =
      "python3 -c 'import json, sys, jsonschema; "
      "jsonschema.validate(json.load(open(sys.argv[1])), json.load(open(sys.argv[2])))' " +
      path.string() + " " + schema;
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
}  // namespace tolvane
