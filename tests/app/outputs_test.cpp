// The outputs that options ask for beside the bulletins, put in place by the built program
// on a real disk, all by the same rules: staged with the bulletins and put in place after
// them; written into when they exist and are no regular file; on standard output alone;
// refused when they are another file of the run; and, whatever fails, the previous ones
// left whole. Every test runs for every output option: a new option is one more entry of
// kOutputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/bbs_system.h"
#include "support/browser/page_checks.h"
#include "support/browser/shown_table.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::ChildRun;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

constexpr std::string::size_type npos = std::string::npos;
constexpr const char* kUsage =
    "Usage: tolvane [--json PATH] [--html PATH] [--metrics PATH] [--help] [--version]\n";

// The fixture's queue: three files for two destinations.
constexpr int kFiles = 3;
constexpr std::size_t kDestinations = 2;

void ExpectJsonOfTheQueue(const std::string& text, const std::string& /*plain*/) {
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);  // throws on anything but JSON
    EXPECT_EQ(doc.at("totals").at("files"), kFiles);
    EXPECT_EQ(doc.at("destinations").size(), kDestinations);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << error.what() << "\n" << text;
  }
}

void ExpectPageOfTheQueue(const std::string& text, const std::string& plain) {
  EXPECT_TRUE(text.starts_with("<!DOCTYPE html>\n")) << text;
  EXPECT_TRUE(text.ends_with("</html>\n")) << text;
  EXPECT_EQ(testing::ReadPage(text).Rows.size(), kDestinations);
  testing::ExpectTheBulletinsTable(text, plain);
}

void ExpectMetricsOfTheQueue(const std::string& text, const std::string& /*plain*/) {
  EXPECT_TRUE(text.ends_with("\n")) << text;
  EXPECT_NE(text.find("\ntolvane_queue_files " + std::to_string(kFiles) + "\n"), npos) << text;
  EXPECT_NE(text.find("\ntolvane_queue_destinations " + std::to_string(kDestinations) + "\n"), npos)
      << text;
}

// An output option: --Name PATH, here the file queue.Name.
struct OutputOption {
  const char* Name;
  const char* Opening;  // how its text begins
  // That `text` is the whole output for the fixture's queue, as the plain bulletin of the
  // same run shows it.
  void (*ExpectTheQueue)(const std::string& text, const std::string& plain);
};
void PrintTo(const OutputOption& output, std::ostream* out) {
  *out << "--" << output.Name;
}

const OutputOption kOutputs[] = {
    {"json", "{\n", ExpectJsonOfTheQueue},
    {"html", "<!DOCTYPE html>\n", ExpectPageOfTheQueue},
    {"metrics", "# HELP ", ExpectMetricsOfTheQueue},
};

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A bash command line around the program: "$@" is the program and its arguments.
ChildRun UnderBash(ChildRun run, const std::string& line) {
  run.Args.insert(run.Args.begin(), {"/bin/bash", "-c", line, "bash"});
  return run;
}

// A BBS with a queue, and a folder beside it for the outputs, as a web server's might be.
class OutputsFixture : public ::testing::Test {
 protected:
  OutputsFixture() : www_(bbs_.Config().parent_path() / "www") {
    fs::create_directories(www_);
    bbs_.Queue("OUT", "H-00206Y.064", 1000);
    bbs_.Queue("PKT", "N-00206Y.064", 200);
    bbs_.Queue("OUT", "C-POINT.001", 50);
  }

  [[nodiscard]] ChildRun Command(const std::vector<std::string>& options) const {
    ChildRun run = bbs_.Command();
    run.Args.insert(run.Args.end(), options.begin(), options.end());
    return run;
  }
  [[nodiscard]] ChildResult Run(const std::vector<std::string>& options) const {
    return testing::RunChild(Command(options));
  }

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

  void PutPreviousBulletins() const {
    WriteWholeFile(bbs_.Bulletins() / "Tolvane.Asc", "previous plain");
    WriteWholeFile(bbs_.Bulletins() / "Tolvane.Ans", "previous ANSI");
  }
  void ExpectPreviousBulletins(const std::string& when) const {
    EXPECT_EQ(bbs_.Plain(), "previous plain") << when;
    EXPECT_EQ(bbs_.Ansi(), "previous ANSI") << when;
    EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}))
        << when;
  }
  void ExpectNewBulletins(const std::string& when) const {
    EXPECT_TRUE(bbs_.Plain().ends_with("Please Press [ENTER] To Continue\x01")) << when;
    EXPECT_TRUE(bbs_.Ansi().ends_with("To Continue\x01\x1b[0m")) << when;
    EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}))
        << when;
  }

  testing::BbsSystem bbs_;
  fs::path www_;
};

class OutputTest : public OutputsFixture, public ::testing::WithParamInterface<OutputOption> {
 protected:
  [[nodiscard]] static std::string Option(const OutputOption& output = GetParam()) {
    return std::string("--") + output.Name;
  }
  [[nodiscard]] fs::path Path(const OutputOption& output = GetParam()) const {
    return www_ / (std::string("queue.") + output.Name);
  }
  [[nodiscard]] static std::vector<OutputOption> Others() {
    std::vector<OutputOption> others;
    for (const OutputOption& output : kOutputs) {
      if (std::string(output.Name) != GetParam().Name) others.push_back(output);
    }
    return others;
  }

  void ExpectTheQueue(const std::string& text, const std::string& when) const {
    SCOPED_TRACE(when);
    GetParam().ExpectTheQueue(text, bbs_.Plain());
  }
  // The output that follows a run's message lines on the same stream.
  [[nodiscard]] static std::string AfterTheMessages(const std::string& out) {
    const std::size_t start = out.find(GetParam().Opening);
    return start == npos ? out : out.substr(start);
  }
  [[nodiscard]] static bool IsThisOutput(const fs::path& path) {
    return ReadWholeFile(path).starts_with(GetParam().Opening);
  }
};

// Json, Html: the option's name as a test's.
std::string OutputName(const ::testing::TestParamInfo<OutputOption>& param) {
  std::string name = param.param.Name;
  name.front() = static_cast<char>(std::toupper(name.front()));
  return name;
}
INSTANTIATE_TEST_SUITE_P(, OutputTest, ::testing::ValuesIn(kOutputs), OutputName);

TEST_P(OutputTest, OnStandardOutputItIsAloneAndTheMessagesGoToStandardError) {
  const ChildResult result = Run({Option(), "-"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  ExpectTheQueue(result.Out, "standard output");
  EXPECT_NE(result.Err.find(" Reading Configuration File : "), npos) << result.Err;
  EXPECT_NE(result.Err.find(" 3 Packet/Xmail Queue Entrie(s) Found\n"), npos) << result.Err;
  ExpectNewBulletins("standard output");
}

// A run that fails before the outputs are written, on the bulletin folder or on an
// outbound folder: the previous file stays, and standard output stays empty, holding the
// output whole or nothing.
TEST_P(OutputTest, ARunThatFailsLeavesThePreviousOutput) {
  const fs::path previous = Path();
  for (const fs::path& missing : {bbs_.Bulletins(), bbs_.Outbound("PKT")}) {
    for (const std::string& target : {previous.string(), std::string("-")}) {
      const std::string when = target + " without " + missing.filename().string();
      WriteWholeFile(previous, "previous");
      fs::remove_all(missing);
      const ChildResult result = Run({Option(), target});
      fs::create_directory(missing);
      EXPECT_EQ(result.ExitCode, 3) << when << "\n" << result.Err;
      if (target == "-") {
        EXPECT_EQ(result.Out, "") << when;
      }
      EXPECT_EQ(ReadWholeFile(previous), "previous") << when;
      EXPECT_EQ(Names(www_), std::vector<std::string>{previous.filename().string()}) << when;
    }
  }
}

// Given with every other output: when this one cannot be written, no output is replaced.
// A directory's temporary file would go beside it, in its parent: that is checked too.
TEST_P(OutputTest, AnOutputThatCannotBeWrittenLeavesEveryOutputAsItWas) {
  PutPreviousBulletins();
  std::vector<std::string> names;
  for (const OutputOption& output : kOutputs) {
    WriteWholeFile(Path(output), std::string("previous ") + output.Name);
    names.push_back(Path(output).filename().string());
  }
  std::sort(names.begin(), names.end());
  struct Case {
    fs::path path;
    int exit_code;
    const char* message;
  };
  for (const Case& c : {Case{www_ / "missing" / Path().filename(), 3, " **** Path Not Found ****"},
                        Case{www_, 5, " **** File Access Denied ****"}}) {
    std::vector<std::string> options = {Option(), c.path.string()};
    for (const OutputOption& other : Others()) {
      options.insert(options.end(), {Option(other), Path(other).string()});
    }
    const ChildResult result = Run(options);
    EXPECT_EQ(result.ExitCode, c.exit_code) << c.path;
    EXPECT_NE(result.Err.find(" IO Error " + std::to_string(c.exit_code) +
                              " Detected - ABORTING !!!!!\n" + c.message + "\n"),
              npos)
        << c.path << result.Err;
    ExpectPreviousBulletins(c.path.string());
    for (const OutputOption& output : kOutputs) {
      EXPECT_EQ(ReadWholeFile(Path(output)), std::string("previous ") + output.Name) << c.path;
    }
    EXPECT_EQ(Names(www_), names) << c.path;
    for (const std::string& name : Names(www_.parent_path())) {
      EXPECT_FALSE(name.starts_with('.')) << c.path << ": " << name;
    }
  }
}

// Refused before anything is read: the option given twice, which would leave one of the
// two out, and standard output named by two options, which it cannot hold both of.
TEST_P(OutputTest, CommandLinesThatWouldLoseAnOutputAreRefused) {
  struct Case {
    std::vector<std::string> options;
    std::string error;
  };
  std::vector<Case> cases = {
      {{Option(), (www_ / "a").string(), Option() + "=" + (www_ / "b").string()},
       "option '" + Option() + "' is given twice"},
  };
  for (const OutputOption& other : Others()) {
    cases.push_back(
        {{Option(), "-", Option(other), "-"},
         "options '" + Option() + "' and '" + Option(other) + "' both name standard output"});
  }
  for (const Case& c : cases) {
    const ChildResult result = Run(c.options);
    EXPECT_EQ(result.ExitCode, 64) << c.error;
    EXPECT_EQ(result.Err, "tolvane: " + c.error + "\n" + kUsage);
    EXPECT_EQ(result.Out, "") << c.error;
    EXPECT_TRUE(Names(www_).empty()) << c.error;
    EXPECT_TRUE(bbs_.BulletinNames().empty()) << c.error;
  }
}

// The output named as one of the bulletins, the configuration file or another output,
// however it is spelt or linked, existing or not yet: refused with both names, and
// nothing written.
TEST_P(OutputTest, AnotherFileOfTheRunIsRefused) {
  const fs::path bulletins = bbs_.Bulletins();
  fs::create_symlink(bulletins / "Tolvane.Asc", www_ / "linked");
  const std::vector<std::string> www_names = Names(www_);
  const std::string config = ReadWholeFile(bbs_.Config());
  struct Case {
    fs::path path;
    std::string other;                      // as the message names it
    std::vector<std::string> options = {};  // after this output's
    bool ansi_there = true;
  };
  std::vector<Case> cases = {
      {bulletins / "Tolvane.Asc", "C:\\BBS\\Tolvane.Asc"},
      {bulletins / ".." / "BBS" / "." / "Tolvane.Ans", "C:\\BBS\\Tolvane.Ans"},
      {www_ / "linked", "C:\\BBS\\Tolvane.Asc"},
      {bulletins / "Tolvane.Ans", "C:\\BBS\\Tolvane.Ans", {}, false},
      {bbs_.Config(), "The Configuration File " + bbs_.Config().string()},
  };
  for (const OutputOption& other : Others()) {
    const std::string path = Path().string();
    cases.push_back({path, Option(other) + " " + path, {Option(other), path}});
  }
  for (const Case& c : cases) {
    PutPreviousBulletins();
    if (!c.ansi_there) fs::remove(bulletins / "Tolvane.Ans");
    std::vector<std::string> options = {Option(), c.path.string()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const ChildResult result = Run(options);
    EXPECT_EQ(result.ExitCode, 64) << c.path;
    EXPECT_NE(result.Err.find(" Output Refused : " + Option() + " " + c.path.string() + " Is " +
                              c.other + "\n"),
              npos)
        << result.Err;
    EXPECT_EQ(bbs_.Plain(), "previous plain") << c.path;
    const std::vector<std::string> names =
        c.ansi_there ? std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}
                     : std::vector<std::string>{"Tolvane.Asc"};
    EXPECT_EQ(bbs_.BulletinNames(), names) << c.path;
    EXPECT_EQ(ReadWholeFile(bbs_.Config()), config) << c.path;
    EXPECT_EQ(Names(www_), www_names) << c.path;
  }
}

// Standard output closed, a pipe whose reader is gone, or a full disk: the I/O failure
// block and its code (6: no standard output to write to, before anything is put in
// place; 101: the write failed, after the bulletins are in place).
TEST_P(OutputTest, AFailedWriteToStandardOutputEndsTheRunWithItsCode) {
  PutPreviousBulletins();
  ChildRun run = Command({Option(), "-"});
  ChildResult result = testing::RunChild(UnderBash(run, "exec \"$@\" >&-"));
  EXPECT_EQ(result.ExitCode, 6);
  EXPECT_NE(result.Err.find(" IO Error 6 Detected - ABORTING !!!!!\n"), npos) << result.Err;
  ExpectPreviousBulletins("closed");
  run.OutputToClosedPipe = true;
  result = testing::RunChild(run);
  run.OutputToClosedPipe = false;
  EXPECT_EQ(result.ExitCode, 101);
  EXPECT_NE(result.Err.find(" IO Error 101 Detected - ABORTING !!!!!\n"), npos) << result.Err;
  ExpectNewBulletins("no reader");
  PutPreviousBulletins();
  TOLVANE_SKIP_WITHOUT_ROOT("it mounts a full tmpfs as standard output");
  // More than the 4 KiB the disk holds.
  for (int i = 0; i < 60; ++i) bbs_.Queue("OUT", "N-00Q" + std::to_string(100 + i) + ".001", 10);
  const fs::path small = www_ / "small";
  fs::create_directory(small);
  ASSERT_EQ(::mount("tolvane-test", small.c_str(), "tmpfs", 0, "size=4k"), 0);
  result = testing::RunChild(UnderBash(run, "exec \"$@\" >" + (small / "out").string()));
  const std::string written = ReadWholeFile(small / "out");
  ::umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(result.ExitCode, 101);
  EXPECT_NE(result.Err.find(" IO Error 101 Detected - ABORTING !!!!!\n"), npos) << result.Err;
  EXPECT_EQ(written.size(), 4096U);
  ExpectNewBulletins("full");
}

// /dev/stdout, /dev/fd/N, /proc/self/fd/N and a process substitution, as a user who may
// create nothing in /dev: each is the pipe it names, which root's shell made (as under
// sudo -u), and is written into.
TEST_P(OutputTest, ADescriptorsLinkIsWrittenIntoByAnyUser) {
  if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
  const ChildRun run = AsAnotherUser(bbs_.Command());
  const std::string option = "\"$@\" " + Option() + " ";
  for (const std::string& line : {
           option + "/dev/stdout | cat; exit ${PIPESTATUS[0]}",
           option + "/dev/fd/1 | cat; exit ${PIPESTATUS[0]}",
           option + "/proc/self/fd/1 | cat; exit ${PIPESTATUS[0]}",
           option + "/dev/fd/3 3>&1 >/dev/null | cat; exit ${PIPESTATUS[0]}",
           option + ">(cat); code=$?; wait $!; exit $code",
       }) {
    fs::remove(bbs_.Bulletins() / "Tolvane.Asc");
    const ChildResult result = testing::RunChild(UnderBash(run, line));
    EXPECT_EQ(result.ExitCode, 0) << line << "\n" << result.Err;
    ExpectTheQueue(AfterTheMessages(result.Out), line);
    ExpectNewBulletins(line);
  }
}

// A fifo is written into once the bulletins are in place; one without a reader fails at
// once (152 Drive Not Ready) and leaves everything as it was, instead of waiting for one.
TEST_P(OutputTest, AFifoIsWrittenIntoWhenItHasAReader) {
  const fs::path fifo = www_ / "queue.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  PutPreviousBulletins();
  ChildResult result = Run({Option(), fifo.string()});
  EXPECT_EQ(result.ExitCode, 152);
  EXPECT_NE(result.Err.find(" IO Error 152 Detected - ABORTING !!!!!\n"), npos) << result.Err;
  ExpectPreviousBulletins("no reader");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  result = Run({Option(), fifo.string()});
  std::string got(1 << 16, '\0');
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  ExpectTheQueue(got.substr(0, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "fifo");
  ExpectNewBulletins("reader");
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(www_), std::vector<std::string>{"queue.fifo"});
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

// The private devices, or the test skipped where a chroot cannot have them (failed in CI).
#define TOLVANE_PRIVATE_DEVICES(devices)                                                  \
  const PrivateDevices devices;                                                           \
  if (!(devices).Unavailable().empty()) {                                                 \
    const char* ci = std::getenv("CI");                                                   \
    if (ci != nullptr && *ci != '\0') FAIL() << "CI cannot: " << (devices).Unavailable(); \
    GTEST_SKIP() << (devices).Unavailable();                                              \
  }                                                                                       \
  ASSERT_EQ((devices).Failure(), "")

bool IsCharacterDevice(const char* path, unsigned minor) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, minor);
}

// As root, who may replace anything: /dev/null as the output stays the device; /dev/full
// takes the bulletins and fails the output with 101; a device that only root may open,
// as the standard output that root's shell gives a run as another user (as a terminal is
// under sudo -u), is written through that stream.
TEST_P(OutputTest, ADeviceStaysADevice_AsRootInAPrivateMountNamespace) {
  TOLVANE_SKIP_WITHOUT_ROOT("it makes a private mount namespace and a device");
  TOLVANE_PRIVATE_DEVICES(devices);
  ChildResult result = Run({Option(), "/dev/null"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/null", 3));
  ExpectNewBulletins(Option() + " /dev/null");

  PutPreviousBulletins();
  result = Run({Option(), "/dev/full"});
  EXPECT_EQ(result.ExitCode, 101);
  EXPECT_NE(result.Err.find(" IO Error 101 Detected - ABORTING !!!!!\n"), npos) << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/full", 7));
  ExpectNewBulletins(Option() + " /dev/full");

  ASSERT_EQ(::mknod("/dev/private", S_IFCHR | 0600, makedev(1, 3)), 0);
  result = testing::RunChild(UnderBash(AsAnotherUser(bbs_.Command()),
                                       "exec \"$@\" " + Option() + " /dev/stdout >/dev/private"));
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/private", 3));
  EXPECT_EQ(Names("/dev"), (std::vector<std::string>{"full", "null", "private", "stdout"}));
}

// A replaced output keeps what it is, as a bulletin does: its mode, owner and group, and
// a link of the user's that leads elsewhere; a link another user planted in a shared
// sticky folder is not followed.
TEST_P(OutputTest, ItKeepsWhatItIsAsTheBulletinsDo_AsRoot) {
  TOLVANE_SKIP_WITHOUT_ROOT("it gives files to other users");
  const fs::path path = Path();
  const auto put_previous = [](const fs::path& file, mode_t mode, uid_t owner, gid_t group) {
    WriteWholeFile(file, "the previous one\r\n");
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0) << file;
    ASSERT_EQ(::chmod(file.c_str(), mode), 0) << file;
  };
  const auto expect_kept = [](const fs::path& file, mode_t mode, uid_t owner, gid_t group) {
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 07777, mode) << file;
    EXPECT_EQ(st.st_uid, owner) << file;
    EXPECT_EQ(st.st_gid, group) << file;
  };
  const auto run = [&] {
    const ChildResult result = Run({Option(), path.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
  };
  put_previous(path, 0640, 12345, 23456);
  run();
  expect_kept(path, 0640, 12345, 23456);
  EXPECT_TRUE(IsThisOutput(path));

  const fs::path target = bbs_.Config().parent_path() / "served";
  put_previous(target, 0604, 12345, 23456);
  fs::remove(path);
  fs::create_symlink("../served", path);
  run();
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_TRUE(IsThisOutput(target));
  expect_kept(target, 0604, 12345, 23456);

  put_previous(target, 0644, 0, 0);
  fs::permissions(www_, fs::perms::all | fs::perms::sticky_bit);
  ASSERT_EQ(::lchown(path.c_str(), 12345, 12345), 0);
  run();
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_TRUE(IsThisOutput(path));
  EXPECT_EQ(ReadWholeFile(target), "the previous one\r\n");
}

// The path in a traced program's rename call, from and to.
std::optional<std::pair<std::string, std::string>> RenamedBy(const testing::SystemCall& call) {
  if (call.Number == SYS_rename) {
    return std::pair{testing::TraceeText(call.Pid, call.Args[0]),
                     testing::TraceeText(call.Pid, call.Args[1])};
  }
  if (call.Number == SYS_renameat || call.Number == SYS_renameat2) {
    return std::pair{testing::TraceeText(call.Pid, call.Args[1]),
                     testing::TraceeText(call.Pid, call.Args[3])};
  }
  return std::nullopt;
}

// Each file is on the disk before it is renamed into place, and the output is renamed
// after both bulletins: the system calls of a traced run, the file each one is about.
TEST_P(OutputTest, ItIsFlushedAndPutInPlaceAfterTheBulletins_NeedsPtrace) {
  TOLVANE_SKIP_WITHOUT_PTRACE();
  std::set<std::string> flushed;
  std::vector<std::string> renamed;
  std::vector<std::string> renamed_unflushed;
  const ChildResult result = testing::RunChildTraced(
      Command({Option(), Path().string()}), [&](const testing::SystemCall& call) {
        if (call.Number == SYS_fsync || call.Number == SYS_fdatasync) {
          const fs::path fd =
              "/proc/" + std::to_string(call.Pid) + "/fd/" + std::to_string(call.Args[0]);
          std::error_code error;
          flushed.insert(fs::read_symlink(fd, error).string());
        }
        if (const auto move = RenamedBy(call)) {
          renamed.push_back(fs::path(move->second).filename().string());
          if (!flushed.contains(move->first)) renamed_unflushed.push_back(move->first);
        }
        return 0;
      });
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(renamed,
            (std::vector<std::string>{"Tolvane.Asc", "Tolvane.Ans", Path().filename().string()}));
  EXPECT_TRUE(renamed_unflushed.empty()) << renamed_unflushed.front();
  EXPECT_EQ(flushed.size(), 3U);
}

class BulletinsAloneTest : public OutputsFixture {};

TEST_F(BulletinsAloneTest, ARunWithoutAnOutputOptionWritesOnlyTheBulletins) {
  ASSERT_EQ(Run({}).ExitCode, 0);
  EXPECT_TRUE(Names(www_).empty());
  EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

// As root, who may replace anything: a bulletin linked to /dev/null is written into, and
// the device and the link stay.
TEST_F(BulletinsAloneTest, ABulletinLinkedToADeviceIsWrittenInto_AsRootInAPrivateMountNamespace) {
  TOLVANE_SKIP_WITHOUT_ROOT("it makes a private mount namespace and a device");
  TOLVANE_PRIVATE_DEVICES(devices);
  fs::create_symlink("/dev/null", bbs_.Bulletins() / "Tolvane.Asc");
  const ChildResult result = Run({});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_TRUE(IsCharacterDevice("/dev/null", 3));
  EXPECT_TRUE(fs::is_symlink(bbs_.Bulletins() / "Tolvane.Asc"));
  EXPECT_TRUE(bbs_.Ansi().ends_with("To Continue\x01\x1b[0m"));
  EXPECT_EQ(bbs_.BulletinNames(), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

}  // namespace
}  // namespace tolvane
