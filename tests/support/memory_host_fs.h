// An in-memory host file system for tests and fuzzing: directories, files, symbolic
// links and "other" entries (fifos, devices), with owners and modes, standard output, and
// injectable errors. Everything it makes belongs to the process's user (user and group ID 1000
// unless set otherwise) and has the mode of a fresh file or directory under umask 022.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host_fs.h"

namespace tolvane {

enum class FsOp : std::uint8_t {
  kExists,
  kOpenDirectory,
  kReadDirectory,
  kStat,
  kOpenRead,
  kRead,
  kCreate,
  kWrite,
  kClose,
  kRename,
  kRemove,     // Remove and RemoveAbandoned
  kIdentity,   // a writer's TakeIdentity
  kOpenWrite,  // OpenExisting, and OpenStandardOutput at kStandardOutput
  kScratch,    // CreateScratch (path "*"), and appends to a scratch file
};

class MemoryHostFs final : public HostFs {
 public:
  enum class NodeKind : std::uint8_t { kFile, kDirectory, kSymlink, kOther };
  struct Node {
    NodeKind Kind = NodeKind::kFile;
    std::string Data;  // file contents, or the target of a link
    HostTime Modified;
    std::int64_t ReportedSize = -1;  // when set, the size a stat reports instead of Data's
    std::uint32_t Mode = 0644;
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
    std::uint64_t Inode = 0;  // unique to the node, kept when it is renamed
  };
  static constexpr std::uint32_t kDefaultUser = 1000;
  // The path that injections name for standard output.
  static constexpr const char* kStandardOutput = "/dev/stdout";

  // Starts with the root directory and `cwd` (created) as the current directory.
  explicit MemoryHostFs(std::string cwd = "/work");

  // Builders; parent directories are made as needed. Paths are host paths.
  void AddDirectory(const std::string& path, HostTime modified = {});
  void AddFile(const std::string& path, std::string data, HostTime modified = {});
  void AddSymlink(const std::string& path, std::string target);
  void AddOther(const std::string& path);
  // A listed size that differs from the contents (a huge file without its bytes).
  void SetReportedSize(const std::string& path, std::int64_t size);
  // Of the entry itself, a link included (as lchown and chmod would).
  void SetOwner(const std::string& path, std::uint32_t owner, std::uint32_t group);
  void SetMode(const std::string& path, std::uint32_t mode);
  // The user the process acts as; only user 0 may give a file away (TakeIdentity), and
  // any user may set a file's group, as if a member of every group.
  void SetProcessUser(std::uint32_t user) { process_user_ = user; }
  // Standard output as if started with it closed (`>&-`).
  void CloseStandardOutput() { standard_output_closed_ = true; }

  // The operation `op` on `path` ("*" for any path) fails with `error`; for reads and
  // writes only once `after_bytes` bytes have gone through.
  void InjectError(FsOp op, const std::string& path, int error, std::size_t after_bytes = 0);

  // Inspection for tests.
  [[nodiscard]] const Node* Find(const std::string& path) const;
  [[nodiscard]] const Node* FindThroughLinks(const std::string& path) const;
  [[nodiscard]] std::vector<std::string> List(const std::string& directory) const;
  // Everything written to standard output.
  [[nodiscard]] const std::string& StandardOutput() const { return standard_output_; }

  int Exists(const std::string& path) override;
  int OpenDirectory(const std::string& path, std::unique_ptr<HostDirectory>* out) override;
  int OpenRead(const std::string& path, std::unique_ptr<HostReader>* out) override;
  int OpenRegular(const std::string& path, std::unique_ptr<HostReader>* out,
                  HostStat* status) override;
  int CreateNew(const std::string& path, std::unique_ptr<HostWriter>* out) override;
  // The texts are counted, not random: "000001", "000002", ...
  int CreateUnique(const std::string& prefix, const std::string& suffix, std::string* path,
                   std::unique_ptr<HostWriter>* out) override;
  // A writer into an "other" entry sets its contents to what it wrote.
  int OpenExisting(const std::string& path, std::unique_ptr<HostWriter>* out) override;
  int OpenStandardOutput(std::unique_ptr<HostWriter>* out) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  // A file is in use while a writer that CreateNew gave for it exists.
  int RemoveAbandoned(const std::string& path) override;
  int Stat(const std::string& path, HostStat* out) override;
  int LinkStat(const std::string& path, HostStat* out) override;
  int ReadLink(const std::string& path, std::string* target) override;
  // In memory; counted by ScratchFiles.
  int CreateScratch(std::unique_ptr<HostScratch>* out) override;
  [[nodiscard]] int ScratchFiles() const { return scratch_files_; }
  std::uint32_t ProcessUser() override { return process_user_; }
  std::string CurrentDirectory() override { return cwd_; }

  // Used by the reader, writer and listing objects of this fake.
  struct Injection {
    int Error = 0;
    std::size_t AfterBytes = 0;
  };
  [[nodiscard]] const Injection* InjectionFor(FsOp op, const std::string& path) const;
  int StatResolved(const std::string& absolute, HostStat* out) const;
  void StoreFile(const std::string& absolute, std::string data);
  void TakeIdentity(const std::string& absolute, const HostStat& previous);
  void Hold(const std::string& absolute) { held_.insert(absolute); }
  void Release(const std::string& absolute) { held_.erase(held_.find(absolute)); }

 private:
  [[nodiscard]] std::string Absolute(const std::string& path) const;
  // Follows links in every component (and the last one unless `keep_last_link`);
  // gives the absolute path of the entry, or an errno value.
  int Walk(const std::string& path, bool keep_last_link, std::string* resolved) const;
  void MakeParents(const std::string& absolute);
  // An existing entry that is no directory, for OpenRead and OpenExisting.
  int OpenFile(FsOp op, const std::string& path, std::string* resolved, const Node** node) const;
  Node MakeNode(NodeKind kind, std::string data = {}, HostTime modified = {});

  std::string cwd_;
  std::map<std::string, Node> nodes_;
  std::map<std::pair<FsOp, std::string>, Injection> injections_;
  std::multiset<std::string> held_;  // files whose writers exist
  std::uint32_t process_user_ = kDefaultUser;
  std::uint64_t last_inode_ = 0;
  std::uint64_t last_unique_ = 0;
  std::string standard_output_;
  bool standard_output_closed_ = false;
  int scratch_files_ = 0;
};

}  // namespace tolvane
