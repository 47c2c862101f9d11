#include "dos/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/path.h"
#include "platform/posix_host_fs.h"
#include "support/child_process.h"
#include "support/contents.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

class ReplaceFilesTest : public ::testing::Test {
 protected:
  ReplaceFilesTest() {
    env.Set("TOLVANE_DRIVE_C", "/dos");
    fs.AddFile("/dos/bbs/Tolvane.Asc", "old plain");
    fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
  }
  static std::array<ReplacementFile, 2> Files(const std::string& directory = "C:\\BBS\\") {
    return {{{directory + "Tolvane.Asc", testing::Writes("new plain")},
             {directory + "Tolvane.Ans", testing::Writes("new ansi")}}};
  }
  std::uint16_t Replace(const std::string& directory = "C:\\BBS\\") {
    return ReplaceFiles(Files(directory), env, fs);
  }
  std::string Contents(const std::string& path) {
    const auto* node = fs.Find(path);
    return node == nullptr ? "<missing>" : node->Data;
  }
  void ExpectUntouched() {
    EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "old plain");
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "old ansi");
  }

  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
};

TEST_F(ReplaceFilesTest, ReplacesBothAndLeavesNothingElse) {
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "new ansi");
}

TEST_F(ReplaceFilesTest, CreatesNewFilesWithTheGivenCase) {
  fs.AddDirectory("/dos/empty");
  EXPECT_EQ(Replace("C:\\EMPTY\\"), 0);
  EXPECT_EQ(fs.List("/dos/empty"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
}

TEST_F(ReplaceFilesTest, AnExistingNameInAnotherCaseIsTheOneReplaced) {
  fs.AddFile("/dos/upper/TOLVANE.ASC", "old");
  fs.AddFile("/dos/upper/tolvane.ans", "old");
  EXPECT_EQ(Replace("C:\\UPPER\\"), 0);
  EXPECT_EQ(fs.List("/dos/upper"), (std::vector<std::string>{"TOLVANE.ASC", "tolvane.ans"}));
  EXPECT_EQ(Contents("/dos/upper/TOLVANE.ASC"), "new plain");
  EXPECT_EQ(Contents("/dos/upper/tolvane.ans"), "new ansi");
}

TEST_F(ReplaceFilesTest, ATemporaryFileInUseIsSteppedOver) {
  std::unique_ptr<HostWriter> other_run;
  ASSERT_EQ(fs.CreateNew(TemporaryPath("/dos/bbs/Tolvane.Asc", "000001"), &other_run), 0);
  ASSERT_EQ(other_run->Write("someone else's"), 0);
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents(TemporaryPath("/dos/bbs/Tolvane.Asc", "000001")), "someone else's");
}

// Of the files named like temporary files, those a killed run of this user left go; one
// in use, another user's, one of another name and a link stay. (A file that one of the
// targets is stays too: "to a file named like the other's temporary file" below.)
TEST_F(ReplaceFilesTest, WhatKilledRunsLeftBehindIsRemoved) {
  fs.AddDirectory("/web");
  for (const char* path : {"/dos/bbs/.Tolvane.Asc.1.tmp", "/dos/bbs/.Tolvane.Asc.aB3xYz90QqWe.tmp",
                           "/dos/bbs/.Tolvane.Ans.7.tmp", "/web/.tolvane.asc.x1.tmp"}) {
    std::unique_ptr<HostWriter> killed_run;
    ASSERT_EQ(fs.CreateNew(path, &killed_run), 0);
    ASSERT_EQ(killed_run->Write("half a bull"), 0);
  }
  std::unique_ptr<HostWriter> running;
  ASSERT_EQ(fs.CreateNew("/dos/bbs/.Tolvane.Ans.running.tmp", &running), 0);
  fs.AddFile("/dos/bbs/.Tolvane.Asc.others.tmp", "another user's");
  fs.SetOwner("/dos/bbs/.Tolvane.Asc.others.tmp", 3000, 3000);
  fs.AddSymlink("/dos/bbs/.Tolvane.Asc.link.tmp", "/web/tolvane.asc");
  fs.AddFile("/dos/bbs/.Tolvane.Asc.not-ours.tmp", "");
  fs.AddFile("/dos/bbs/.Tolvane.Asc..tmp", "");
  EXPECT_EQ(Replace(), 0);
  EXPECT_EQ(fs.List("/dos/bbs"),
            (std::vector<std::string>{".Tolvane.Ans.running.tmp", ".Tolvane.Asc..tmp",
                                      ".Tolvane.Asc.link.tmp", ".Tolvane.Asc.not-ours.tmp",
                                      ".Tolvane.Asc.others.tmp", "Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_NE(fs.Find("/web/.tolvane.asc.x1.tmp"), nullptr);  // no target's folder
}

TEST_F(ReplaceFilesTest, FailuresLeaveThePreviousFilesAndNoTemporaryFile) {
  // The fake's texts are counted: the plain one is made first.
  const std::string plain_temporary = TemporaryPath("/dos/bbs/Tolvane.Asc", "000001");
  const std::string ansi_temporary = TemporaryPath("/dos/bbs/Tolvane.Ans", "000002");
  struct Case {
    const char* what;
    FsOp op;
    std::string path;
    int error;
    std::uint16_t result;
  };
  for (const Case& c : {
           Case{"plain create", FsOp::kCreate, plain_temporary, EACCES, 5},
           Case{"plain owner and mode", FsOp::kIdentity, plain_temporary, EIO, 162},
           Case{"ansi owner and mode over quota", FsOp::kIdentity, ansi_temporary, EDQUOT, 101},
           Case{"ansi create", FsOp::kCreate, ansi_temporary, EIO, 162},
           Case{"ansi create on a full disk", FsOp::kCreate, ansi_temporary, ENOSPC, 101},
           Case{"plain write", FsOp::kWrite, plain_temporary, ENOSPC, 101},
           Case{"ansi write", FsOp::kWrite, ansi_temporary, EFBIG, 101},
           Case{"plain close", FsOp::kClose, plain_temporary, EIO, 101},
           Case{"ansi close", FsOp::kClose, ansi_temporary, EIO, 101},
           Case{"plain rename", FsOp::kRename, plain_temporary, EACCES, 5},
       }) {
    fs = MemoryHostFs{"/bbs"};
    fs.AddFile("/dos/bbs/Tolvane.Asc", "old plain");
    fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
    fs.InjectError(c.op, c.path, c.error, 3);
    EXPECT_EQ(Replace(), c.result) << c.what;
    ExpectUntouched();
  }
}

TEST_F(ReplaceFilesTest, PathsThatCannotHoldTheFiles) {
  fs.AddDirectory("/dos/dirs/Tolvane.Ans");
  fs.AddFile("/dos/plain", "");
  EXPECT_EQ(Replace("C:\\DIRS\\"), dos_error::kAccessDenied);
  EXPECT_EQ(fs.List("/dos/dirs"), std::vector<std::string>{"Tolvane.Ans"});
  EXPECT_EQ(Replace("C:\\MISSING\\"), dos_error::kPathNotFound);
  EXPECT_EQ(Replace("C:\\PLAIN\\"), dos_error::kPathNotFound);
  EXPECT_EQ(Replace("Q:\\"), dos_error::kInvalidDrive);
  fs.AddSymlink("/dos/linked/Tolvane.Asc", "../dirs");
  EXPECT_EQ(Replace("C:\\LINKED\\"), dos_error::kAccessDenied);
  EXPECT_EQ(fs.List("/dos/linked"), std::vector<std::string>{"Tolvane.Asc"});
  ExpectUntouched();
}

TEST_F(ReplaceFilesTest, StagedFilesAreCompleteAndOnlyCommittingPutsThemInPlace) {
  {
    StagedFiles staged;
    ASSERT_EQ(StageFiles(Files(), env, fs, &staged), 0);
    const std::vector<std::string> names = fs.List("/dos/bbs");
    ASSERT_EQ(names.size(), 4U);
    EXPECT_EQ(Contents("/dos/bbs/" + names[1]), "new plain");
    EXPECT_EQ(Contents("/dos/bbs/" + names[0]), "new ansi");
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "old plain");
  }
  ExpectUntouched();  // given up: nothing is left of them
  StagedFiles staged;
  ASSERT_EQ(StageFiles(Files(), env, fs, &staged), 0);
  EXPECT_EQ(CommitStagedFiles(staged, fs), 0);
  EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "new plain");
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "new ansi");
}

// Outputs that are not regular files, and standard output: opened at staging, written
// into only once the regular files are renamed; their failures and their order.
TEST_F(ReplaceFilesTest, WhatIsWrittenIntoIsWrittenAfterTheRenames) {
  fs.AddOther("/dev/null");
  fs.AddSymlink("/dos/bbs/Tolvane.Asc", "/dev/null");
  const std::array<ReplacementFile, 3> files = {
      {{"C:\\BBS\\Tolvane.Asc", testing::Writes("new plain")},
       {"C:\\BBS\\Tolvane.Ans", testing::Writes("new ansi")},
       {"", testing::Writes("new json"), true, true, true}}};
  {
    StagedFiles staged;
    ASSERT_EQ(StageFiles(files, env, fs, &staged), 0);
    EXPECT_EQ(Contents("/dev/null"), "");
    EXPECT_EQ(fs.StandardOutput(), "");
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "old ansi");
    ASSERT_EQ(CommitStagedFiles(staged, fs), 0);
  }
  EXPECT_EQ(Contents("/dev/null"), "new plain");
  EXPECT_EQ(fs.Find("/dos/bbs/Tolvane.Asc")->Kind, MemoryHostFs::NodeKind::kSymlink);
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "new ansi");
  EXPECT_EQ(fs.StandardOutput(), "new json");
  EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));

  struct Case {
    const char* what;
    FsOp op;
    std::string path;
    int error;
    std::uint16_t result;
    bool ansi_new;
  };
  for (const Case& c :
       {Case{"a fifo without a reader", FsOp::kOpenWrite, "/dev/null", ENXIO, 152, false},
        Case{"standard output closed", FsOp::kOpenWrite, MemoryHostFs::kStandardOutput, EBADF, 6,
             false},
        Case{"a full device", FsOp::kWrite, "/dev/null", ENOSPC, 101, true},
        Case{"a full standard output", FsOp::kWrite, MemoryHostFs::kStandardOutput, ENOSPC, 101,
             true}}) {
    fs = MemoryHostFs{"/bbs"};
    fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
    fs.AddOther("/dev/null");
    fs.AddSymlink("/dos/bbs/Tolvane.Asc", "/dev/null");
    fs.InjectError(c.op, c.path, c.error);
    EXPECT_EQ(ReplaceFiles(files, env, fs), c.result) << c.what;
    EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), c.ansi_new ? "new ansi" : "old ansi") << c.what;
    EXPECT_EQ(fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}))
        << c.what;
  }
}

// An extra output may be none of the other files, nor the file only read, whatever path
// leads to it, there or not yet.
TEST_F(ReplaceFilesTest, AFileThatStandsAloneIsNoneOfTheOthers) {
  fs.AddFile("/etc/TOLVANE.CFG", "MYZONE 2");
  fs.AddSymlink("/www/linked.json", "/dos/bbs/Tolvane.Ans");
  fs.AddFile("/www/queue.json", "old json");
  const std::array<std::string, 1> read = {"\\ETC\\TOLVANE.CFG"};
  struct Case {
    std::string json;
    std::optional<std::size_t> other;  // the index of the file it is; 3: the one read
  };
  for (const Case& c : {Case{"/dos/bbs/Tolvane.Asc", 0}, Case{"/dos/bbs/../bbs/./Tolvane.Ans", 1},
                        Case{"/www/linked.json", 1}, Case{"/dos/bbs/../bbs/Tolvane.New", 2},
                        Case{"/etc/TOLVANE.CFG", 3}, Case{"/www/queue.json", std::nullopt},
                        Case{"/www/new.json", std::nullopt},
                        Case{"/dos/bbs/tolvane.new", std::nullopt}, Case{"-", std::nullopt}}) {
    const std::array<ReplacementFile, 4> files = {
        {{"C:\\BBS\\Tolvane.Asc", testing::Writes("new plain")},
         {"C:\\BBS\\Tolvane.Ans", testing::Writes("new ansi")},
         {"C:\\BBS\\Tolvane.New", testing::Writes("new")},
         {c.json, testing::Writes("new json"), true, c.json == "-", true}}};
    const std::optional<FileClash> clash = FindFileClash(files, read, env, fs);
    ASSERT_EQ(clash.has_value(), c.other.has_value()) << c.json;
    if (!clash) continue;
    EXPECT_EQ(clash->File, 3U) << c.json;
    EXPECT_EQ(clash->OtherIsRead ? 3 : clash->Other, *c.other) << c.json;
  }
}

// Who loses a replaced file that the process could not give back: its owner unless the
// kept group or anyone may read it, and its group when that is not kept.
TEST_F(ReplaceFilesTest, ReadersWhoLoseAReplacedFileAreTold) {
  struct Case {
    std::uint32_t mode;
    std::uint32_t group;
    std::optional<std::uint32_t> user_lost;
    std::optional<std::uint32_t> group_lost;
  };
  // The fake, as a user who is not root, sets any group and never the owner 3000; a lost
  // group is held on the real program (WhoLosesABulletinIsWarned).
  for (const Case& c :
       {Case{0600, 4000, 3000, std::nullopt}, Case{0640, 4000, std::nullopt, std::nullopt},
        Case{0604, 4000, std::nullopt, std::nullopt},
        Case{0200, 4000, std::nullopt, std::nullopt}}) {
    fs = MemoryHostFs{"/bbs"};
    fs.AddFile("/dos/bbs/Tolvane.Asc", "old plain");
    fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
    fs.SetMode("/dos/bbs/Tolvane.Asc", c.mode);
    fs.SetOwner("/dos/bbs/Tolvane.Asc", 3000, c.group);
    StagedFiles staged;
    ASSERT_EQ(StageFiles(Files(), env, fs, &staged), 0);
    EXPECT_TRUE(staged.Losses().empty()) << std::oct << c.mode;  // nothing renamed yet
    ASSERT_EQ(CommitStagedFiles(staged, fs), 0);
    const std::vector<LostReaders> losses = staged.Losses();
    ASSERT_EQ(losses.size(), c.user_lost || c.group_lost ? 1U : 0U) << std::oct << c.mode;
    if (losses.empty()) continue;
    EXPECT_EQ(losses[0].HostPath, "/dos/bbs/Tolvane.Asc");
    EXPECT_EQ(losses[0].Owner, MemoryHostFs::kDefaultUser);
    EXPECT_EQ(losses[0].User, c.user_lost);
    EXPECT_EQ(losses[0].Group, c.group_lost);
  }
}

// Where a test's files are: the in-memory disk, or a temporary folder on the real one
// with PosixHostFs, as root (who may give entries to other users). The rules of
// replace.cpp about who owns what and which file is which are held on both, so that
// they hold on the real host and not only on the fake's copy of them.
class Disk {
 public:
  enum class Kind : std::uint8_t { kFile, kDirectory, kSymlink, kOther };
  using Snapshot = std::map<std::string, std::pair<Kind, std::string>>;
  virtual ~Disk() = default;
  [[nodiscard]] virtual HostFs& Host() = 0;
  // The host path of a test's path ("/dos/bbs/Tolvane.Asc").
  [[nodiscard]] virtual std::string At(const std::string& path) const = 0;
  virtual void AddFile(const std::string& path, const std::string& data) = 0;
  virtual void AddDirectory(const std::string& path) = 0;
  // An absolute target is one of the test's paths.
  virtual void AddSymlink(const std::string& path, const std::string& target) = 0;
  // A fifo, which the test reads.
  virtual void AddFifo(const std::string& path) = 0;
  // Of the entry itself, a link included.
  virtual void SetOwner(const std::string& path, std::uint32_t owner, std::uint32_t group) = 0;
  virtual void SetMode(const std::string& path, std::uint32_t mode) = 0;
  // Every entry: its kind and contents (a link's target, what a fifo was given).
  [[nodiscard]] virtual Snapshot Take() = 0;
  [[nodiscard]] HostStat StatusOf(const std::string& path) {
    HostStat status;
    EXPECT_EQ(Host().LinkStat(At(path), &status), 0) << path;
    return status;
  }
};

class MemoryDisk final : public Disk {
 public:
  MemoryDisk() { fs_.SetProcessUser(0); }
  HostFs& Host() override { return fs_; }
  [[nodiscard]] std::string At(const std::string& path) const override { return path; }
  void AddFile(const std::string& path, const std::string& data) override {
    fs_.AddFile(path, data);
  }
  void AddDirectory(const std::string& path) override { fs_.AddDirectory(path); }
  void AddSymlink(const std::string& path, const std::string& target) override {
    fs_.AddSymlink(path, target);
  }
  void AddFifo(const std::string& path) override { fs_.AddOther(path); }
  void SetOwner(const std::string& path, std::uint32_t owner, std::uint32_t group) override {
    fs_.SetOwner(path, owner, group);
  }
  void SetMode(const std::string& path, std::uint32_t mode) override { fs_.SetMode(path, mode); }
  Snapshot Take() override {
    Snapshot out;
    Collect("/", &out);
    return out;
  }

 private:
  void Collect(const std::string& dir, Snapshot* out) {
    for (const std::string& name : fs_.List(dir)) {
      const std::string path = dir == "/" ? "/" + name : dir + "/" + name;
      const auto* node = fs_.Find(path);
      (*out)[path] = {static_cast<Kind>(node->Kind), node->Data};
      if (node->Kind == MemoryHostFs::NodeKind::kDirectory) Collect(path, out);
    }
  }
  MemoryHostFs fs_{"/bbs"};
};

class RealDisk final : public Disk {
 public:
  RealDisk() { std::filesystem::create_directory(root_.Path() / "bbs"); }
  RealDisk(const RealDisk&) = delete;
  RealDisk& operator=(const RealDisk&) = delete;
  ~RealDisk() override {
    for (const auto& [path, fd] : readers_) ::close(fd);
  }
  HostFs& Host() override { return fs_; }
  [[nodiscard]] std::string At(const std::string& path) const override {
    return root_.Path().string() + path;
  }
  void AddFile(const std::string& path, const std::string& data) override {
    std::filesystem::create_directories(std::filesystem::path(At(path)).parent_path());
    testing::WriteWholeFile(At(path), data);
  }
  void AddDirectory(const std::string& path) override {
    std::filesystem::create_directories(At(path));
  }
  void AddSymlink(const std::string& path, const std::string& target) override {
    std::filesystem::create_directories(std::filesystem::path(At(path)).parent_path());
    std::filesystem::create_symlink(target.starts_with('/') ? At(target) : target, At(path));
  }
  void AddFifo(const std::string& path) override {
    std::filesystem::create_directories(std::filesystem::path(At(path)).parent_path());
    ASSERT_EQ(::mkfifo(At(path).c_str(), 0644), 0);
    readers_[path] = ::open(At(path).c_str(), O_RDONLY | O_NONBLOCK);
  }
  void SetOwner(const std::string& path, std::uint32_t owner, std::uint32_t group) override {
    ASSERT_EQ(::lchown(At(path).c_str(), owner, group), 0) << path;
  }
  void SetMode(const std::string& path, std::uint32_t mode) override {
    ASSERT_EQ(::chmod(At(path).c_str(), mode), 0) << path;
  }
  Snapshot Take() override {
    Snapshot out;
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(root_.Path())) {
      const std::string path = entry.path().string().substr(root_.Path().string().size());
      const fs::file_status status = entry.symlink_status();
      if (fs::is_symlink(status)) {
        std::string target = fs::read_symlink(entry.path()).string();
        if (target.starts_with(root_.Path().string())) {
          target.erase(0, root_.Path().string().size());
        }
        out[path] = {Kind::kSymlink, target};
      } else if (fs::is_directory(status)) {
        out[path] = {Kind::kDirectory, ""};
      } else if (fs::is_regular_file(status)) {
        out[path] = {Kind::kFile, testing::ReadWholeFile(entry.path())};
      } else {
        out[path] = {Kind::kOther, Received(path)};
      }
    }
    return out;
  }

 private:
  // What a fifo's reader has been given so far.
  std::string Received(const std::string& path) {
    std::string& got = received_[path];
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while (readers_.contains(path) &&
           (n = ::read(readers_[path], buffer.data(), buffer.size())) > 0) {
      got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return got;
  }
  testing::TemporaryDirectory root_;
  PosixHostFs fs_;
  std::map<std::string, int> readers_;
  std::map<std::string, std::string> received_;
};

class OnBothDisksTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      TOLVANE_SKIP_WITHOUT_ROOT("the real disk's cases chown");
      disk_ = std::make_unique<RealDisk>();
    } else {
      disk_ = std::make_unique<MemoryDisk>();
    }
    env_.Set("TOLVANE_DRIVE_C", disk_->At("/dos"));
    disk_->AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
  }
  std::uint16_t Replace(const std::string& directory = "C:\\BBS\\") {
    const std::array<ReplacementFile, 2> files = {
        {{directory + "Tolvane.Asc", testing::Writes("new plain")},
         {directory + "Tolvane.Ans", testing::Writes("new ansi")}}};
    return ReplaceFiles(files, env_, disk_->Host());
  }

  MemoryEnvironment env_;
  std::unique_ptr<Disk> disk_;
};

std::string DiskName(const ::testing::TestParamInfo<bool>& disk) {
  return disk.param ? "RealDiskAsRoot" : "MemoryDisk";
}

INSTANTIATE_TEST_SUITE_P(, OnBothDisksTest, ::testing::Values(false, true), DiskName);

// As root: the new file takes the old one's mode, owner and group; a first one is made
// as any new file is.
TEST_P(OnBothDisksTest, TheNewFileTakesTheModeOwnerAndGroup) {
  disk_->AddFile("/dos/bbs/Tolvane.Asc", "old plain");
  disk_->SetMode("/dos/bbs/Tolvane.Asc", 0604);
  disk_->SetOwner("/dos/bbs/Tolvane.Asc", 3000, 4000);
  ASSERT_EQ(Replace(), 0);
  HostStat replaced = disk_->StatusOf("/dos/bbs/Tolvane.Asc");
  EXPECT_EQ(replaced.Mode, 0604U);
  EXPECT_EQ(replaced.Owner, 3000U);
  EXPECT_EQ(replaced.Group, 4000U);
  disk_->AddDirectory("/dos/empty");
  ASSERT_EQ(Replace("C:\\EMPTY\\"), 0);
  const HostStat created = disk_->StatusOf("/dos/empty/Tolvane.Asc");
  EXPECT_EQ(created.Owner, 0U);
  EXPECT_EQ(created.Mode & 0600U, 0600U);
}

TEST_P(OnBothDisksTest, ALinkIsFollowedOnlyWhereThatIsSafe) {
  using Kind = Disk::Kind;
  const std::string own = "/dos/bbs/Tolvane.Asc";
  const std::string web = "/web/tolvane.asc";
  struct Case {
    const char* what;
    std::function<void(Disk&)> make;  // makes the plain bulletin a link
    std::string replaced;             // what ends up with the new plain bulletin
  };
  const Case cases[] = {
      {"a link of the process's user",
       [](Disk& d) { d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc"); }, web},
      {"relative", [](Disk& d) { d.AddSymlink("/dos/bbs/Tolvane.Asc", "../../web/./tolvane.asc"); },
       web},
      {"a link of the folder's owner",
       [](Disk& d) {
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc");
         d.SetOwner("/dos/bbs/Tolvane.Asc", 3000, 3000);
         d.SetOwner("/dos/bbs", 3000, 3000);
       },
       web},
      {"a link of another user",
       [](Disk& d) {
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc");
         d.SetOwner("/dos/bbs/Tolvane.Asc", 3000, 3000);
       },
       own},
      {"a chain",
       [](Disk& d) {
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/link");
         d.AddSymlink("/web/link", "tolvane.asc");
       },
       web},
      {"a chain through a link of another user",
       [](Disk& d) {
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/link");
         d.AddSymlink("/web/link", "tolvane.asc");
         d.SetOwner("/web/link", 3000, 3000);
       },
       own},
      {"dangling", [](Disk& d) { d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/missing"); }, own},
      {"a loop",
       [](Disk& d) {
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/a");
         d.AddSymlink("/web/a", "b");
         d.AddSymlink("/web/b", "a");
       },
       own},
      {"to a fifo, which is written into",
       [](Disk& d) {
         d.AddFifo("/web/fifo");
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/fifo");
       },
       "/web/fifo"},
      {"to a fifo of another user in a sticky folder",
       [](Disk& d) {
         d.AddFifo("/web/fifo");
         d.SetOwner("/web/fifo", 3000, 3000);
         d.SetMode("/web", 01777);
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/fifo");
       },
       own},
      {"to the other bulletin",
       [](Disk& d) { d.AddSymlink("/dos/bbs/Tolvane.Asc", "Tolvane.Ans"); }, own},
      {"while the other bulletin is a link through it",
       [](Disk& d) {
         d.AddSymlink("/dos/bbs/Tolvane.Asc", "/web/tolvane.asc");
         d.AddSymlink("/dos/bbs/Tolvane.Ans", "Tolvane.Asc");
       },
       web},
      {"to a file named like the other's temporary file",
       [](Disk& d) {
         d.AddFile("/dos/bbs/.Tolvane.Ans.1.tmp", "left behind");
         d.AddSymlink("/dos/bbs/Tolvane.Asc", ".Tolvane.Ans.1.tmp");
       },
       "/dos/bbs/.Tolvane.Ans.1.tmp"},
  };
  for (const Case& c : cases) {
    if (GetParam()) {
      disk_ = std::make_unique<RealDisk>();
      env_.Set("TOLVANE_DRIVE_C", disk_->At("/dos"));
    } else {
      disk_ = std::make_unique<MemoryDisk>();
    }
    if (std::string_view(c.what) != "while the other bulletin is a link through it") {
      disk_->AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
    }
    disk_->AddFile(web, "old web");
    disk_->SetMode(web, 0640);
    disk_->SetOwner(web, 1000, 4000);
    c.make(*disk_);
    const Disk::Snapshot before = disk_->Take();
    ASSERT_EQ(Replace(), 0) << c.what;
    const Disk::Snapshot after = disk_->Take();
    // The same names, no temporary file among them, and only the two replaced changed.
    std::set<std::string> names;
    for (const auto& entry : before) names.insert(entry.first);
    for (const auto& entry : after) names.insert(entry.first);
    for (const std::string& name : names) {
      auto expected =
          before.contains(name) ? before.at(name) : std::pair{Kind::kOther, std::string("gone")};
      if (name == c.replaced) {
        expected = {before.contains(name) && before.at(name).first == Kind::kOther ? Kind::kOther
                                                                                   : Kind::kFile,
                    "new plain"};
      }
      if (name == "/dos/bbs/Tolvane.Ans") expected = {Kind::kFile, "new ansi"};
      EXPECT_TRUE(after.contains(name) && after.at(name) == expected) << c.what << ": " << name;
    }
    if (c.replaced == web) {
      EXPECT_EQ(disk_->StatusOf(web).Mode, 0640U) << c.what;
      EXPECT_EQ(disk_->StatusOf(web).Group, 4000U) << c.what;
    }
  }
}

TEST(TemporaryPathTest, HiddenBesideItsTarget) {
  EXPECT_EQ(TemporaryPath("/dos/bbs/Tolvane.Asc", "1"), "/dos/bbs/.Tolvane.Asc.1.tmp");
  EXPECT_EQ(TemporaryPath("Tolvane.Ans", "x9Z"), ".Tolvane.Ans.x9Z.tmp");
  for (const char* name : {".Tolvane.Asc.1.tmp", ".Tolvane.Asc.aB3xYz90QqWe.tmp"}) {
    EXPECT_TRUE(IsTemporaryName(name, "Tolvane.Asc")) << name;
  }
  for (const char* name :
       {"Tolvane.Asc.1.tmp", ".Tolvane.Asc..tmp", ".Tolvane.Asc.1.tmp~", ".Tolvane.Asc.a-b.tmp",
        ".Tolvane.Ans.1.tmp", ".Tolvane.Asc.tmp", ".TOLVANE.ASC.1.tmp", ".Tolvane.AscX1.tmp"}) {
    EXPECT_FALSE(IsTemporaryName(name, "Tolvane.Asc")) << name;
  }
}

TEST(CurrentDirectoryTextTest, DriveTextsInsideMappedDrivesOtherwiseTheHostPath) {
  struct Case {
    const char* cwd;
    const char* text;
  };
  MemoryEnvironment env;
  env.Set("TOLVANE_DRIVE_B", "/srv/dos/");
  env.Set("TOLVANE_DRIVE_C", "/srv/dos");
  env.Set("TOLVANE_DRIVE_D", "/srv/dos/bbs");
  env.Set("TOLVANE_DRIVE_E", "");
  for (const Case c : {Case{"/srv/dos", "B:\\"}, Case{"/srv/dos/bbs/files", "B:\\bbs\\files"},
                       Case{"/srv/dosx", "/srv/dosx"}, Case{"/home/sysop/bbs", "/home/sysop/bbs"},
                       Case{"/", "/"}}) {
    MemoryHostFs fs{c.cwd};
    EXPECT_EQ(CurrentDirectoryText(env, fs), c.text) << c.cwd;
  }
  env.Set("TOLVANE_DRIVE_R", "/");
  MemoryHostFs root{"/"};
  EXPECT_EQ(CurrentDirectoryText(env, root), "R:\\");
  MemoryHostFs home{"/home/sysop"};
  EXPECT_EQ(CurrentDirectoryText(env, home), "R:\\home\\sysop");
}

}  // namespace
}  // namespace tolvane
