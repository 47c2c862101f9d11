#include "support/memory_host_fs.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tolvane {
namespace {

using NodeKind = MemoryHostFs::NodeKind;
constexpr int kMaxLinkHops = 40;

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string Parent(const std::string& absolute) {
  const auto slash = absolute.find_last_of('/');
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

class MemoryReader final : public HostReader {
 public:
  MemoryReader(MemoryHostFs& fs, std::string path, std::string data)
      : fs_(fs), path_(std::move(path)), data_(std::move(data)) {}
  int Read(char* buffer, std::size_t size, std::size_t* got) override {
    if (const auto* inj = fs_.InjectionFor(FsOp::kRead, path_)) {
      if (offset_ >= inj->AfterBytes) return inj->Error;
      size = std::min(size, inj->AfterBytes - offset_);
    }
    const std::size_t n = std::min(size, data_.size() - offset_);
    data_.copy(buffer, n, offset_);
    offset_ += n;
    *got = n;
    return 0;
  }
  int Close() override {
    const auto* inj = fs_.InjectionFor(FsOp::kClose, path_);
    return inj != nullptr ? inj->Error : 0;
  }

 private:
  MemoryHostFs& fs_;
  std::string path_;
  std::string data_;
  std::size_t offset_ = 0;
};

class MemoryWriter final : public HostWriter {
 public:
  MemoryWriter(MemoryHostFs& fs, std::string path) : fs_(fs), path_(std::move(path)) {
    fs_.Hold(path_);
  }
  MemoryWriter(const MemoryWriter&) = delete;
  MemoryWriter& operator=(const MemoryWriter&) = delete;
  ~MemoryWriter() override { fs_.Release(path_); }
  int TakeIdentity(const HostStat& previous) override {
    if (const auto* inj = fs_.InjectionFor(FsOp::kIdentity, path_)) return inj->Error;
    fs_.TakeIdentity(path_, previous);
    return 0;
  }
  int Write(std::string_view bytes) override {
    if (const auto* inj = fs_.InjectionFor(FsOp::kWrite, path_)) {
      const std::size_t room = inj->AfterBytes > data_.size() ? inj->AfterBytes - data_.size() : 0;
      if (bytes.size() > room) {
        Append(bytes.substr(0, room));
        return inj->Error;
      }
    }
    Append(bytes);
    return 0;
  }
  int Status(HostStat* out) override { return fs_.StatResolved(path_, out); }
  int Close() override {
    const auto* inj = fs_.InjectionFor(FsOp::kClose, path_);
    return inj != nullptr ? inj->Error : 0;
  }

 private:
  void Append(std::string_view bytes) {
    data_.append(bytes);
    fs_.StoreFile(path_, data_);
  }
  MemoryHostFs& fs_;
  std::string path_;
  std::string data_;
};

// Standard output: what is written is added to `sink`.
class MemoryStreamWriter final : public HostWriter {
 public:
  MemoryStreamWriter(MemoryHostFs& fs, std::string& sink) : fs_(fs), sink_(sink) {}
  int TakeIdentity(const HostStat& /*previous*/) override { return 0; }
  int Write(std::string_view bytes) override {
    if (const auto* inj = fs_.InjectionFor(FsOp::kWrite, MemoryHostFs::kStandardOutput)) {
      const std::size_t room = inj->AfterBytes > written_ ? inj->AfterBytes - written_ : 0;
      if (bytes.size() > room) {
        sink_.append(bytes.substr(0, room));
        written_ += room;
        return inj->Error;
      }
    }
    sink_.append(bytes);
    written_ += bytes.size();
    return 0;
  }
  int Status(HostStat* out) override {
    *out = HostStat{};
    out->Kind = HostKind::kOther;
    return 0;
  }
  int Close() override {
    const auto* inj = fs_.InjectionFor(FsOp::kClose, MemoryHostFs::kStandardOutput);
    return inj != nullptr ? inj->Error : 0;
  }

 private:
  MemoryHostFs& fs_;
  std::string& sink_;
  std::size_t written_ = 0;
};

class MemoryDirectory final : public HostDirectory {
 public:
  MemoryDirectory(MemoryHostFs& fs, std::string path, std::vector<std::string> names)
      : fs_(fs), path_(std::move(path)), names_(std::move(names)) {}
  int Next(std::string_view* name, bool* at_end) override {
    if (const auto* inj = fs_.InjectionFor(FsOp::kReadDirectory, path_)) {
      if (next_ >= inj->AfterBytes) return inj->Error;
    }
    *at_end = next_ >= names_.size();
    if (!*at_end) *name = names_[next_++];
    return 0;
  }
  int StatEntry(const std::string& name, HostStat* out) override {
    return fs_.Stat(Join(path_, name), out);
  }
  // As a file system that gives the entry's own type with each name.
  [[nodiscard]] std::optional<HostKind> ListedKind() const override {
    HostStat own;
    if (next_ == 0 || fs_.LinkStat(Join(path_, names_[next_ - 1]), &own) != 0) return std::nullopt;
    return own.Kind;
  }

 private:
  MemoryHostFs& fs_;
  std::string path_;
  std::vector<std::string> names_;
  std::size_t next_ = 0;
};

}  // namespace

MemoryHostFs::MemoryHostFs(std::string cwd) : cwd_(std::move(cwd)) {
  nodes_["/"] = MakeNode(NodeKind::kDirectory);
  AddDirectory(cwd_);
}

MemoryHostFs::Node MemoryHostFs::MakeNode(NodeKind kind, std::string data, HostTime modified) {
  Node node{kind, std::move(data), modified};
  node.Mode = kind == NodeKind::kDirectory ? 0755 : kind == NodeKind::kSymlink ? 0777 : 0644;
  node.Owner = process_user_;
  node.Group = process_user_;
  node.Inode = ++last_inode_;
  return node;
}

std::string MemoryHostFs::Absolute(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  return path.empty() ? cwd_ : Join(cwd_, path);
}

int MemoryHostFs::Walk(const std::string& path, bool keep_last_link, std::string* resolved) const {
  std::vector<std::string> pending = SplitPath(Absolute(path));
  std::reverse(pending.begin(), pending.end());
  std::string current = "/";
  int hops = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    const auto dir = nodes_.find(current);
    if (dir == nodes_.end()) return ENOENT;
    if (dir->second.Kind != NodeKind::kDirectory) return ENOTDIR;
    if (part == ".") continue;
    if (part == "..") {
      current = Parent(current);
      continue;
    }
    if (part.size() > 255) return ENAMETOOLONG;
    std::string next = Join(current, part);
    const auto node = nodes_.find(next);
    const bool is_last = pending.empty();
    if (node != nodes_.end() && node->second.Kind == NodeKind::kSymlink &&
        !(is_last && keep_last_link)) {
      if (++hops > kMaxLinkHops) return ELOOP;
      const std::string& target = node->second.Data;
      if (!target.empty() && target[0] == '/') current = "/";
      auto parts = SplitPath(target);
      pending.insert(pending.end(), parts.rbegin(), parts.rend());
      continue;
    }
    if (node == nodes_.end() && !is_last) return ENOENT;
    current = std::move(next);
  }
  *resolved = current;
  return 0;
}

void MemoryHostFs::MakeParents(const std::string& absolute) {
  std::string current = "/";
  const auto parts = SplitPath(absolute);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    current = Join(current, parts[i]);
    if (!nodes_.contains(current)) nodes_[current] = MakeNode(NodeKind::kDirectory);
  }
}

void MemoryHostFs::AddDirectory(const std::string& path, HostTime modified) {
  const std::string absolute = Absolute(path);
  MakeParents(absolute);
  nodes_[absolute] = MakeNode(NodeKind::kDirectory, {}, modified);
}

void MemoryHostFs::AddFile(const std::string& path, std::string data, HostTime modified) {
  const std::string absolute = Absolute(path);
  MakeParents(absolute);
  nodes_[absolute] = MakeNode(NodeKind::kFile, std::move(data), modified);
}

void MemoryHostFs::AddSymlink(const std::string& path, std::string target) {
  const std::string absolute = Absolute(path);
  MakeParents(absolute);
  nodes_[absolute] = MakeNode(NodeKind::kSymlink, std::move(target));
}

void MemoryHostFs::AddOther(const std::string& path) {
  const std::string absolute = Absolute(path);
  MakeParents(absolute);
  nodes_[absolute] = MakeNode(NodeKind::kOther);
}

void MemoryHostFs::SetReportedSize(const std::string& path, std::int64_t size) {
  nodes_.at(Absolute(path)).ReportedSize = size;
}

void MemoryHostFs::SetOwner(const std::string& path, std::uint32_t owner, std::uint32_t group) {
  Node& node = nodes_.at(Absolute(path));
  node.Owner = owner;
  node.Group = group;
}

void MemoryHostFs::SetMode(const std::string& path, std::uint32_t mode) {
  nodes_.at(Absolute(path)).Mode = mode;
}

void MemoryHostFs::InjectError(FsOp op, const std::string& path, int error,
                               std::size_t after_bytes) {
  injections_[{op, path == "*" ? path : Absolute(path)}] = Injection{error, after_bytes};
}

const MemoryHostFs::Injection* MemoryHostFs::InjectionFor(FsOp op, const std::string& path) const {
  auto it = injections_.find({op, Absolute(path)});
  if (it == injections_.end()) it = injections_.find({op, "*"});
  return it == injections_.end() ? nullptr : &it->second;
}

const MemoryHostFs::Node* MemoryHostFs::Find(const std::string& path) const {
  const auto it = nodes_.find(Absolute(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

const MemoryHostFs::Node* MemoryHostFs::FindThroughLinks(const std::string& path) const {
  std::string resolved;
  return Walk(path, false, &resolved) == 0 ? Find(resolved) : nullptr;
}

std::vector<std::string> MemoryHostFs::List(const std::string& directory) const {
  const std::string absolute = Absolute(directory);
  const std::string prefix = absolute == "/" ? "/" : absolute + "/";
  std::vector<std::string> names;
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    const std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

void MemoryHostFs::StoreFile(const std::string& absolute, std::string data) {
  nodes_[absolute].Data = std::move(data);
}

void MemoryHostFs::TakeIdentity(const std::string& absolute, const HostStat& previous) {
  Node& node = nodes_.at(absolute);
  if (process_user_ == 0) node.Owner = previous.Owner;
  node.Group = previous.Group;
  node.Mode = previous.Mode & 0777U;
}

int MemoryHostFs::Exists(const std::string& path) {
  if (const auto* inj = InjectionFor(FsOp::kExists, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, true, &resolved); error != 0) return error;
  return nodes_.contains(resolved) ? 0 : ENOENT;
}

int MemoryHostFs::OpenDirectory(const std::string& path, std::unique_ptr<HostDirectory>* out) {
  if (const auto* inj = InjectionFor(FsOp::kOpenDirectory, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, false, &resolved); error != 0) return error;
  const auto it = nodes_.find(resolved);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.Kind != NodeKind::kDirectory) return ENOTDIR;
  std::vector<std::string> names{".", ".."};
  const auto children = List(resolved);
  names.insert(names.end(), children.begin(), children.end());
  *out = std::make_unique<MemoryDirectory>(*this, resolved, std::move(names));
  return 0;
}

int MemoryHostFs::OpenFile(FsOp op, const std::string& path, std::string* resolved,
                           const Node** node) const {
  if (const auto* inj = InjectionFor(op, path)) return inj->Error;
  if (const int error = Walk(path, false, resolved); error != 0) return error;
  const auto it = nodes_.find(*resolved);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.Kind == NodeKind::kDirectory) return EISDIR;
  *node = &it->second;
  return 0;
}

int MemoryHostFs::OpenRead(const std::string& path, std::unique_ptr<HostReader>* out) {
  std::string resolved;
  const Node* node = nullptr;
  if (const int error = OpenFile(FsOp::kOpenRead, path, &resolved, &node); error != 0) {
    return error;
  }
  const std::string data = node->Kind == NodeKind::kFile ? node->Data : std::string();
  *out = std::make_unique<MemoryReader>(*this, resolved, data);
  return 0;
}

int MemoryHostFs::OpenRegular(const std::string& path, std::unique_ptr<HostReader>* out,
                              HostStat* status) {
  if (const auto* inj = InjectionFor(FsOp::kOpenRead, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, false, &resolved); error != 0) return error;
  const auto it = nodes_.find(resolved);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.Kind != NodeKind::kFile) return EINVAL;
  (void)StatResolved(resolved, status);
  *out = std::make_unique<MemoryReader>(*this, resolved, it->second.Data);
  return 0;
}

int MemoryHostFs::CreateNew(const std::string& path, std::unique_ptr<HostWriter>* out) {
  if (const auto* inj = InjectionFor(FsOp::kCreate, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, true, &resolved); error != 0) return error;
  if (nodes_.contains(resolved)) return EEXIST;
  const auto parent = nodes_.find(Parent(resolved));
  if (parent == nodes_.end()) return ENOENT;
  if (parent->second.Kind != NodeKind::kDirectory) return ENOTDIR;
  nodes_[resolved] = MakeNode(NodeKind::kFile);
  *out = std::make_unique<MemoryWriter>(*this, resolved);
  return 0;
}

int MemoryHostFs::CreateUnique(const std::string& prefix, const std::string& suffix,
                               std::string* path, std::unique_ptr<HostWriter>* out) {
  int error = EEXIST;
  for (int attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
    std::string text = std::to_string(++last_unique_);
    *path = prefix + std::string(6 - std::min<std::size_t>(text.size(), 6), '0') + text + suffix;
    error = CreateNew(*path, out);
  }
  return error;
}

int MemoryHostFs::OpenExisting(const std::string& path, std::unique_ptr<HostWriter>* out) {
  std::string resolved;
  const Node* node = nullptr;
  if (const int error = OpenFile(FsOp::kOpenWrite, path, &resolved, &node); error != 0) {
    return error;
  }
  if (node->Kind == NodeKind::kFile) return EEXIST;
  *out = std::make_unique<MemoryWriter>(*this, resolved);
  return 0;
}

int MemoryHostFs::OpenStandardOutput(std::unique_ptr<HostWriter>* out) {
  if (const auto* inj = InjectionFor(FsOp::kOpenWrite, kStandardOutput)) return inj->Error;
  if (standard_output_closed_) return EBADF;
  *out = std::make_unique<MemoryStreamWriter>(*this, standard_output_);
  return 0;
}

int MemoryHostFs::Rename(const std::string& from, const std::string& to) {
  if (const auto* inj = InjectionFor(FsOp::kRename, from)) return inj->Error;
  std::string source;
  std::string target;
  if (const int error = Walk(from, true, &source); error != 0) return error;
  if (const int error = Walk(to, true, &target); error != 0) return error;
  const auto it = nodes_.find(source);
  if (it == nodes_.end()) return ENOENT;
  const auto existing = nodes_.find(target);
  if (existing != nodes_.end() && existing->second.Kind == NodeKind::kDirectory) return EISDIR;
  Node moved = it->second;
  nodes_.erase(it);
  nodes_[target] = std::move(moved);
  return 0;
}

namespace {

class MemoryScratch final : public HostScratch {
 public:
  explicit MemoryScratch(const MemoryHostFs::Injection* injection) : injection_(injection) {}
  int Append(std::string_view bytes) override {
    if (injection_ != nullptr && data_.size() + bytes.size() > injection_->AfterBytes) {
      return injection_->Error;
    }
    data_.append(bytes);
    return 0;
  }
  int ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) override {
    *got = offset >= data_.size() ? 0 : std::min<std::size_t>(size, data_.size() - offset);
    std::copy_n(data_.data() + offset, *got, buffer);
    return 0;
  }

 private:
  const MemoryHostFs::Injection* injection_;
  std::string data_;
};

}  // namespace

int MemoryHostFs::CreateScratch(std::unique_ptr<HostScratch>* out) {
  const Injection* injection = InjectionFor(FsOp::kScratch, "*");
  if (injection != nullptr && injection->AfterBytes == 0) return injection->Error;
  ++scratch_files_;
  *out = std::make_unique<MemoryScratch>(injection);
  return 0;
}

int MemoryHostFs::Remove(const std::string& path) {
  if (const auto* inj = InjectionFor(FsOp::kRemove, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, true, &resolved); error != 0) return error;
  const auto it = nodes_.find(resolved);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.Kind == NodeKind::kDirectory) return EISDIR;
  nodes_.erase(it);
  return 0;
}

int MemoryHostFs::RemoveAbandoned(const std::string& path) {
  std::string resolved;
  if (const int error = Walk(path, true, &resolved); error != 0) return error;
  const auto it = nodes_.find(resolved);
  if (it == nodes_.end()) return ENOENT;
  if (held_.contains(resolved) || it->second.Kind != NodeKind::kFile) return EBUSY;
  return Remove(path);
}

int MemoryHostFs::Stat(const std::string& path, HostStat* out) {
  if (const auto* inj = InjectionFor(FsOp::kStat, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, false, &resolved); error != 0) return error;
  return StatResolved(resolved, out);
}

int MemoryHostFs::LinkStat(const std::string& path, HostStat* out) {
  if (const auto* inj = InjectionFor(FsOp::kStat, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, true, &resolved); error != 0) return error;
  return StatResolved(resolved, out);
}

int MemoryHostFs::ReadLink(const std::string& path, std::string* target) {
  if (const auto* inj = InjectionFor(FsOp::kStat, path)) return inj->Error;
  std::string resolved;
  if (const int error = Walk(path, true, &resolved); error != 0) return error;
  const auto it = nodes_.find(resolved);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.Kind != NodeKind::kSymlink) return EINVAL;
  *target = it->second.Data;
  return 0;
}

int MemoryHostFs::StatResolved(const std::string& absolute, HostStat* out) const {
  const auto it = nodes_.find(absolute);
  if (it == nodes_.end()) return ENOENT;
  const Node& node = it->second;
  out->Kind = node.Kind == NodeKind::kFile        ? HostKind::kRegular
              : node.Kind == NodeKind::kDirectory ? HostKind::kDirectory
              : node.Kind == NodeKind::kSymlink   ? HostKind::kSymlink
                                                  : HostKind::kOther;
  out->Mode = node.Mode;
  out->Owner = node.Owner;
  out->Group = node.Group;
  out->Device = 1;
  out->Inode = node.Inode;
  out->Size =
      node.ReportedSize >= 0 ? node.ReportedSize : static_cast<std::int64_t>(node.Data.size());
  if (node.Kind == NodeKind::kDirectory && node.ReportedSize < 0) out->Size = 0;
  out->Modified = node.Modified;
  return 0;
}

}  // namespace tolvane
