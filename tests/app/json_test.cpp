// The queue as JSON from the built program, on a real outbound: the values against the
// files that are there, the schema, standard output kept for the JSON alone, a JSON file
// that cannot be written, outputs that are not files (devices, fifos, pipes), and the
// files an output may not be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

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

  ChildResult Run(const std::string& json_path, const std::string& tz = "UTC0") const {
    ChildRun run = bbs_.Command();
    if (!json_path.empty()) run.Args.insert(run.Args.end(), {"--json", json_path});
    for (std::string& setting : run.Env) {
      if (setting.starts_with("TZ=")) setting = "TZ=" + tz;
    }
    return testing::RunChild(run);
  }

  void PutPrevious() const {
    testing::WriteWholeFile(bbs_.Bulletins() / "Tolvane.Asc", "previous plain");
    testing::WriteWholeFile(bbs_.Bulletins() / "Tolvane.Ans", "previous ANSI");
  }
  void ExpectPrevious(const std::string& when) const {
    EXPECT_EQ(bbs_.Plain(), "previous plain") << when;
    EXPECT_EQ(bbs_.Ansi(), "previous ANSI") << when;
    EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}))
        << when;
  }
  void ExpectNew(const std::string& when) const {
    EXPECT_TRUE(bbs_.Plain().ends_with("Please Press [ENTER] To Continue\x01")) << when;
    EXPECT_TRUE(bbs_.Ansi().ends_with("To Continue\x01\x1b[0m")) << when;
    EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}))
        << when;
  }

  testing::BbsSystem bbs_;
  fs::path json_dir_;
  std::time_t now_ = std::time(nullptr);
};

// The queue of the fixture's files, as a JSON text shows it.
void ExpectTheQueue(const std::string& text, const std::string& when) {
  try {
    EXPECT_EQ(json::parse(text)["totals"]["files"], 5) << when;
  } catch (const json::exception& error) {
    ADD_FAILURE() << when << ": " << error.what() << "\n" << text;
  }
}

// The JSON that follows a run's message lines on the same stream.
std::string AfterTheMessages(const std::string& out) {
  const std::size_t start = out.find("{\n");
  return start == std::string::npos ? out : out.substr(start);
}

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

TEST_F(JsonTest, OnStandardOutputTheJsonIsAloneAndTheMessagesGoToStandardError) {
  const ChildResult result = Run("-");
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  const json doc = json::parse(result.Out);  // throws on anything but JSON
  EXPECT_EQ(doc["totals"]["files"], 5);
  EXPECT_NE(result.Err.find(" Reading Configuration File : "), std::string::npos);
  EXPECT_NE(result.Err.find(" 5 Packet/Xmail Queue Entrie(s) Found\n"), std::string::npos);
  EXPECT_TRUE(bbs_.Plain().ends_with("Please Press [ENTER] To Continue\x01"));
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(JsonTest, AJsonThatCannotBeWrittenLeavesEverythingAsItWas) {
  PutPrevious();
  testing::WriteWholeFile(json_dir_ / "queue.json", "previous JSON");
  struct Case {
    fs::path path;
    int exit_code;
    const char* message;
  };
  // A directory's temporary file would go beside it, in its parent: that is checked too.
  for (const Case& c : {Case{json_dir_ / "missing" / "queue.json", 3, " **** Path Not Found ****"},
                        Case{json_dir_, 5, " **** File Access Denied ****"}}) {
    const ChildResult result = Run(c.path.string());
    EXPECT_EQ(result.ExitCode, c.exit_code) << c.path;
    EXPECT_NE(result.Err.find(" IO Error " + std::to_string(c.exit_code) +
                              " Detected - ABORTING !!!!!\n" + c.message + "\n"),
              std::string::npos)
        << c.path << result.Err;
    ExpectPrevious(c.path.string());
    EXPECT_EQ(ReadWholeFile(json_dir_ / "queue.json"), "previous JSON");
    EXPECT_EQ(Names(json_dir_), std::vector<std::string>{"queue.json"});
    for (const std::string& name : Names(json_dir_.parent_path())) {
      EXPECT_FALSE(name.starts_with('.')) << c.path << ": " << name;
    }
  }
}

// With the JSON on standard output, that stream holds it whole or nothing: a run that
// fails leaves it empty.
TEST_F(JsonTest, ARunThatFailsLeavesStandardOutputEmpty) {
  fs::remove_all(bbs_.Bulletins());
  const ChildResult result = Run("-");
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Out, "");
  EXPECT_NE(result.Err.find(" IO Error 3 Detected"), std::string::npos) << result.Err;
}

TEST_F(JsonTest, ARunWithoutTheOptionWritesNoJson) {
  ASSERT_EQ(Run("").ExitCode, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(json_dir_), fs::directory_iterator()), 0);
  EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

// An output named twice would leave one of the two out: refused before anything is read.
TEST_F(JsonTest, AnOutputOptionGivenTwiceIsRefused) {
  ChildRun run = bbs_.Command();
  const fs::path a = json_dir_ / "a.json";
  const fs::path b = json_dir_ / "b.json";
  run.Args.insert(run.Args.end(), {"--json", a.string(), "--json=" + b.string()});
  const ChildResult result = testing::RunChild(run);
  EXPECT_EQ(result.ExitCode, 64);
  EXPECT_EQ(result.Err,
            "tolvane: option '--json' is given twice\nUsage: tolvane [--json PATH] [--html PATH] "
            "[--metrics PATH] [--help] [--version]\n");
  EXPECT_EQ(result.Out, "");
  EXPECT_TRUE(Names(json_dir_).empty());
  EXPECT_TRUE(bbs_.BulletinNames().empty());
}

// The JSON named as one of the bulletins or as the configuration file, however it is
// spelt or linked, existing or not yet: refused with both names, and nothing written.
TEST_F(JsonTest, AJsonThatIsABulletinOrTheConfigurationIsRefused) {
  const fs::path bulletins = bbs_.Bulletins();
  fs::create_symlink(bulletins / "Tolvane.Asc", json_dir_ / "linked.json");
  const std::string config = ReadWholeFile(bbs_.Config());
  struct Case {
    fs::path json;
    std::string other;  // as the message names it
    bool ansi_there = true;
  };
  for (const Case& c : {
           Case{bulletins / "Tolvane.Asc", "C:\\BBS\\Tolvane.Asc"},
           Case{bulletins / ".." / "BBS" / "." / "Tolvane.Ans", "C:\\BBS\\Tolvane.Ans"},
           Case{json_dir_ / "linked.json", "C:\\BBS\\Tolvane.Asc"},
           Case{bulletins / "Tolvane.Ans", "C:\\BBS\\Tolvane.Ans", false},
           Case{bbs_.Config(), "The Configuration File " + bbs_.Config().string()},
       }) {
    PutPrevious();
    if (!c.ansi_there) fs::remove(bulletins / "Tolvane.Ans");
    const ChildResult result = Run(c.json.string());
    EXPECT_EQ(result.ExitCode, 64) << c.json;
    EXPECT_NE(
        result.Err.find(" Output Refused : --json " + c.json.string() + " Is " + c.other + "\n"),
        std::string::npos)
        << result.Err;
    EXPECT_EQ(bbs_.Plain(), "previous plain") << c.json;
    const std::vector<std::string> names =
        c.ansi_there ? std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}
                     : std::vector<std::string>{"Tolvane.Asc"};
    EXPECT_EQ(bbs_.BulletinNames(), names) << c.json;
    EXPECT_EQ(ReadWholeFile(bbs_.Config()), config);
  }
}

// A bash command line around the program: "$@" is the program and its arguments.
ChildRun UnderBash(ChildRun run, const std::string& line) {
  run.Args.insert(run.Args.begin(), {"/bin/bash", "-c", line, "bash"});
  return run;
}

// Standard output closed, or on a full disk: the I/O failure block and its code, after
// the bulletins are in place (6: no standard output to write to; 101: the write failed).
TEST_F(JsonTest, AFailedWriteToStandardOutputEndsTheRunWithItsCode) {
  PutPrevious();
  ChildRun run = bbs_.Command();
  run.Args.insert(run.Args.end(), {"--json", "-"});
  ChildResult result = testing::RunChild(UnderBash(run, "exec \"$@\" >&-"));
  EXPECT_EQ(result.ExitCode, 6);
  EXPECT_NE(result.Err.find(" IO Error 6 Detected - ABORTING !!!!!\n"), std::string::npos)
      << result.Err;
  ExpectPrevious("closed");
  TOLVANE_SKIP_WITHOUT_ROOT("it mounts a full tmpfs as standard output");
  for (int i = 0; i < 60; ++i) Put("OUT", "N-00Q" + std::to_string(100 + i) + ".001", 10, now_);
  const fs::path small = json_dir_ / "small";
  fs::create_directory(small);
  ASSERT_EQ(::mount("tolvane-test", small.c_str(), "tmpfs", 0, "size=4k"), 0);
  result = testing::RunChild(UnderBash(run, "exec \"$@\" >" + (small / "out").string()));
  const std::string written = ReadWholeFile(small / "out");
  ::umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(result.ExitCode, 101);
  EXPECT_NE(result.Err.find(" IO Error 101 Detected - ABORTING !!!!!\n"), std::string::npos)
      << result.Err;
  EXPECT_EQ(written.size(), 4096U);
  ExpectNew("full");
}

// Outputs that exist and are no regular file are written into, never replaced.
class JsonIntoTest : public JsonTest {
 protected:
  // The command as the user nobody when the test runs as root: a run as root may create
  // files where another user cannot.
  [[nodiscard]] ChildRun AsAnotherUser(ChildRun run) const {
    if (::geteuid() != 0) return run;
    const fs::path top = bbs_.Config().parent_path();
    fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(bbs_.Bulletins(), fs::perms::all);
    run.Args[0] = testing::CopyOfProgram(top).string();
    run.Args.insert(run.Args.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return run;
  }
};

// /dev/stdout, /dev/fd/N, /proc/self/fd/N and a process substitution, as a user who may
// create nothing in /dev: each is the pipe it names, which root's shell made (as under
// sudo -u).
TEST_F(JsonIntoTest, ADescriptorsLinkIsWrittenIntoByAnyUser) {
  if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  const ChildRun run = AsAnotherUser(bbs_.Command());
  for (const char* line : {
           "\"$@\" --json /dev/stdout | cat; exit ${PIPESTATUS[0]}",
           "\"$@\" --json /dev/fd/1 | cat; exit ${PIPESTATUS[0]}",
           "\"$@\" --json /proc/self/fd/1 | cat; exit ${PIPESTATUS[0]}",
           "\"$@\" --json /dev/fd/3 3>&1 >/dev/null | cat; exit ${PIPESTATUS[0]}",
           "\"$@\" --json >(cat); code=$?; wait $!; exit $code",
       }) {
    fs::remove(bbs_.Bulletins() / "Tolvane.Asc");
    const ChildResult result = testing::RunChild(UnderBash(run, line));
    EXPECT_EQ(result.ExitCode, 0) << line << "\n" << result.Err;
    ExpectTheQueue(AfterTheMessages(result.Out), line);
    ExpectNew(line);
  }
}

// A fifo is written into once the bulletins are in place; one without a reader fails at
// once (152 Drive Not Ready) and leaves everything as it was, instead of waiting for one.
TEST_F(JsonIntoTest, AFifoIsWrittenIntoWhenItHasAReader) {
  const fs::path fifo = json_dir_ / "queue.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  PutPrevious();
  ChildResult result = Run(fifo.string());
  EXPECT_EQ(result.ExitCode, 152);
  EXPECT_NE(result.Err.find(" IO Error 152 Detected - ABORTING !!!!!\n"), std::string::npos)
      << result.Err;
  ExpectPrevious("no reader");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  result = Run(fifo.string());
  std::string got(1 << 16, '\0');
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  ExpectTheQueue(got.substr(0, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "fifo");
  ExpectNew("reader");
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(json_dir_), std::vector<std::string>{"queue.fifo"});
}

// A private mount namespace in which /dev is a tmpfs of the test's own: whatever a run
// does to /dev/null there, the machine's stays as it is. The tmpfs must show in no other
// namespace, so the mount it goes on is made private first: every mount from / down, or,
// in a chroot whose / is no mount point (a package build's chroot), /dev's own mount and
// those below it, which is where the tmpfs goes. Where /dev is no mount point either, the
// mount under it cannot be reached, and Unavailable() says so.
class PrivateDevices {
 public:
  PrivateDevices() {
    if (::unshare(CLONE_NEWNS) != 0) {
      failure_ = Failed("unshare");
      return;
    }
    if (!MakePrivate("/") && (errno != EINVAL || !MakePrivate("/dev"))) {
      if (errno != EINVAL) {
        failure_ = Failed("making the mounts private");
      } else {
        unavailable_ =
            "neither / nor /dev is a mount point here (a chroot), so the mount under /dev "
            "cannot be made private and a tmpfs on /dev could show outside the test";
      }
      return;
    }
    if (::mount("tolvane-dev", "/dev", "tmpfs", 0, "size=64k,mode=755") != 0) {
      failure_ = Failed("mounting a tmpfs on /dev");
      return;
    }
    mounted_ = true;
    if (!OnlyHere()) {
      failure_ = "the tmpfs on /dev is not private to the test's mount namespace";
      return;
    }
    for (const auto& [name, minor] : {std::pair{"/dev/null", 3U}, std::pair{"/dev/full", 7U}}) {
      if (::mknod(name, S_IFCHR | 0666, makedev(1, minor)) != 0) failure_ = Failed(name);
    }
    if (::symlink("/proc/self/fd/1", "/dev/stdout") != 0) failure_ = Failed("/dev/stdout");
  }
  PrivateDevices(const PrivateDevices&) = delete;
  PrivateDevices& operator=(const PrivateDevices&) = delete;
  ~PrivateDevices() {
    if (mounted_) ::umount2("/dev", MNT_DETACH);
  }
  [[nodiscard]] const std::string& Failure() const { return failure_; }
  [[nodiscard]] const std::string& Unavailable() const { return unavailable_; }

 private:
  static std::string Failed(const char* what) {
    const int error = errno;
    return std::string(what) + ": " + std::strerror(error);
  }
  static bool MakePrivate(const char* mount_point) {
    return ::mount(nullptr, mount_point, nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }
  // The tmpfs has no peer: its line in mountinfo has no "shared:" field before the " - ".
  static bool OnlyHere() {
    const std::string info = ReadWholeFile("/proc/self/mountinfo");
    const std::size_t at = info.find(" - tmpfs tolvane-dev ");
    if (at == std::string::npos) return false;
    const std::size_t line = info.rfind('\n', at) + 1;  // npos + 1 is 0: the first line
    return info.substr(line, at - line).find(" shared:") == std::string::npos;
  }

  bool mounted_ = false;
  std::string failure_;
  std::string unavailable_;
};

bool IsCharacterDevice(const char* path, unsigned minor) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, minor);
}

// As root, who may replace anything: /dev/null as the JSON, and as a bulletin's link,
// stays the device; /dev/full takes the bulletins and fails the JSON with 101.
TEST_F(JsonIntoTest, ADeviceStaysADevice_AsRootInAPrivateMountNamespace) {
  TOLVANE_SKIP_WITHOUT_ROOT("it makes a private mount namespace and a device");
  const PrivateDevices devices;
  if (!devices.Unavailable().empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != '\0') FAIL() << "CI cannot: " << devices.Unavailable();
    GTEST_SKIP() << devices.Unavailable();
  }
  ASSERT_EQ(devices.Failure(), "");
  ChildResult result = Run("/dev/null");
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/null", 3));
  ExpectNew("--json /dev/null");

  fs::remove(bbs_.Bulletins() / "Tolvane.Asc");
  fs::create_symlink("/dev/null", bbs_.Bulletins() / "Tolvane.Asc");
  result = Run("");
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/null", 3));
  EXPECT_TRUE(fs::is_symlink(bbs_.Bulletins() / "Tolvane.Asc"));
  EXPECT_TRUE(bbs_.Ansi().ends_with("To Continue\x01\x1b[0m"));
  EXPECT_EQ(Names(bbs_.Bulletins()), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  fs::remove(bbs_.Bulletins() / "Tolvane.Asc");

  PutPrevious();
  result = Run("/dev/full");
  EXPECT_EQ(result.ExitCode, 101);
  EXPECT_NE(result.Err.find(" IO Error 101 Detected - ABORTING !!!!!\n"), std::string::npos)
      << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/full", 7));
  ExpectNew("--json /dev/full");

  // A device that only root may open, as the standard output that root's shell gives a
  // run as another user (as a terminal is under sudo -u): written through that stream.
  ASSERT_EQ(::mknod("/dev/private", S_IFCHR | 0600, makedev(1, 3)), 0);
  result = testing::RunChild(
      UnderBash(AsAnotherUser(bbs_.Command()), "exec \"$@\" --json /dev/stdout >/dev/private"));
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/private", 3));
  EXPECT_EQ(Names("/dev"), (std::vector<std::string>{"full", "null", "private", "stdout"}));
}

}  // namespace
}  // namespace tolvane
