#include "dos/replace.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <utility>

#include "base/text.h"
#include "dos/error.h"
#include "dos/path.h"
#include "platform/signals.h"

namespace tolvane {

// How an output goes in place.
enum class Way : std::uint8_t { kReplace, kWriteInto, kStandardOutput };

struct StagedFiles::File {
  Way How = Way::kReplace;
  std::string Target;     // host path
  std::string Temporary;  // empty when no temporary file exists
  std::function<int(ByteSink&)> Contents;
  // Kept until the renames are done: while it exists, no other run takes the temporary
  // file for one left behind by a killed run. What is written into is written with it.
  std::unique_ptr<HostWriter> Writer;
};

namespace {

// Thrown by the sink once Ctrl-C was pressed: the rest of the contents is not even made,
// as making a large queue's JSON alone takes seconds.
struct WritingStopped {};

// The contents as they are made go out in blocks; once a write fails, nothing more is
// written and the rest of the contents is only passed over.
class BlockSink final : public ByteSink {
 public:
  static constexpr std::size_t kBlockBytes = 65536;

  explicit BlockSink(HostWriter& writer) : writer_(writer) { block_.reserve(kBlockBytes); }
  void Write(std::string_view bytes) override {
    if (BreakRequested()) throw WritingStopped{};
    while (error_ == 0 && !bytes.empty()) {
      const std::size_t taken = std::min(bytes.size(), kBlockBytes - block_.size());
      block_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (block_.size() == kBlockBytes) Flush();
    }
  }
  int Finish() {
    Flush();
    return error_;
  }

 private:
  void Flush() {
    if (BreakRequested()) throw WritingStopped{};
    if (error_ == 0 && !block_.empty()) error_ = writer_.Write(block_);
    block_.clear();
  }

  HostWriter& writer_;
  std::string block_;
  int error_ = 0;
};

int WriteContents(const std::function<int(ByteSink&)>& contents, HostWriter& writer) {
  try {
    BlockSink sink(writer);
    const int error = contents ? contents(sink) : 0;
    const int written = sink.Finish();
    return error != 0 ? error : written;
  } catch (const WritingStopped&) {
    return EINTR;
  }
}

constexpr int kMostLinks = 40;  // as many as the kernel follows in one path
constexpr std::uint32_t kSticky = 01000;
constexpr std::string_view kTemporarySuffix = ".tmp";

// What a file's replacement goes over.
struct Target {
  std::uint16_t Error = 0;  // a DOS error number: this file cannot be put in place
  Way How = Way::kReplace;
  std::string Named;                   // the host path of the file as named
  std::optional<HostStat> NamedEntry;  // what that is, a link not followed
  std::string HostPath;                // what is replaced: Named, or where its links lead
  std::optional<HostStat> Previous;    // the file there: a regular one's identity is kept
  std::vector<HostStat> Links;         // the links followed to it, the named one first
  bool ThroughDescriptor = false;      // HostPath is a descriptor's link, the host follows it

  // The named entry is replaced as a plain file, a link too.
  void ReplaceNamed() {
    How = Way::kReplace;
    HostPath = Named;
    Previous.reset();
    Links.clear();
    ThroughDescriptor = false;
  }
};

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file's name up to its random text.
std::string TemporaryPrefix(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  return host_path.substr(0, name_start) + "." + host_path.substr(name_start) + ".";
}

// A relative link target starts from the link's folder.
std::string LinkTarget(const std::string& link, const std::string& text) {
  const std::size_t slash = link.find_last_of('/');
  if (text.starts_with('/') || slash == std::string::npos) return text;
  return link.substr(0, slash + 1) + text;
}

// The rule the kernel applies to links in shared sticky folders, here applied to every
// link: a link planted in a folder that others may write to never makes a run (as root,
// say) replace a file somewhere else. Links inside the folders on the way are the
// kernel's business.
bool MayFollow(HostFs& fs, const std::string& link, const HostStat& status) {
  if (status.Owner == fs.ProcessUser()) return true;
  HostStat folder;
  return fs.Stat(Folder(link), &folder) == 0 && folder.Owner == status.Owner;
}

// The rule the kernel applies to fifos in sticky folders: one that another user planted
// there is not written into, so that it cannot hold a run up. It is replaced instead.
bool MayWriteInto(HostFs& fs, const std::string& path, const HostStat& status) {
  if (status.Owner == fs.ProcessUser()) return true;
  HostStat folder;
  return fs.Stat(Folder(path), &folder) == 0 &&
         ((folder.Mode & kSticky) == 0 || folder.Owner == status.Owner);
}

// Follows the link `path`, and the links it leads to, to an existing entry that is no
// link; false when a link may not be followed, cannot be read, dangles or loops.
bool FollowLinks(HostFs& fs, std::string path, HostStat status, Target* target) {
  std::vector<HostStat> links;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::string text;
    if (!MayFollow(fs, path, status) || fs.ReadLink(path, &text) != 0 || text.empty()) {
      return false;
    }
    links.push_back(status);
    const std::string next = LinkTarget(path, text);
    if (fs.LinkStat(next, &status) != 0) {
      // A descriptor's link in /proc ("pipe:[4711]") names no path: only the host can
      // follow it, to what is written into.
      if (fs.Stat(path, &status) != 0 || status.Kind != HostKind::kOther) return false;
      target->ThroughDescriptor = true;
    } else {
      path = next;
      if (status.Kind == HostKind::kSymlink) continue;
    }
    target->HostPath = path;
    target->Previous = status;
    target->Links = std::move(links);
    return true;
  }
  return false;
}

// A host path names the file as it is; whether it is there is for the lookups to tell.
ResolvedPath HostTarget(const std::string& path, HostFs& fs) {
  ResolvedPath resolved;
  resolved.HostPath = path;
  resolved.Found = fs.Exists(path) == 0;
  return resolved;
}

// What is at the named path, links followed where that is safe; a link that cannot be
// followed is replaced itself, as a plain file.
void FindEntry(const ResolvedPath& path, HostFs& fs, Target* target) {
  HostStat status;
  if (!path.Found || fs.LinkStat(path.HostPath, &status) != 0) return;
  target->NamedEntry = status;
  if (status.Kind != HostKind::kSymlink) {
    target->Previous = status;
  } else if (!FollowLinks(fs, path.HostPath, status, target)) {
    target->ReplaceNamed();
  }
}

Target FindTarget(const ReplacementFile& file, const Environment& env, HostFs& fs) {
  Target target;
  if (file.ToStandardOutput) {
    target.How = Way::kStandardOutput;
    return target;
  }
  const ResolvedPath path =
      file.IsHostPath ? HostTarget(file.Path, fs) : ResolveDosPath(file.Path, env, fs);
  if (path.Error != 0) {
    target.Error = path.Error;
    return target;
  }
  target.Named = target.HostPath = path.HostPath;
  FindEntry(path, fs, &target);
  if (!target.Previous) return target;
  if (target.Previous->Kind == HostKind::kDirectory) {
    target.Error = dos_error::kAccessDenied;
  } else if (target.Previous->Kind == HostKind::kOther) {
    target.How = Way::kWriteInto;
    // A descriptor's link is the process's own; any other entry must pass the rule.
    if (!target.ThroughDescriptor && !MayWriteInto(fs, target.HostPath, *target.Previous)) {
      target.ReplaceNamed();
    }
  }
  return target;
}

std::vector<Target> FindTargets(std::span<const ReplacementFile> files, const Environment& env,
                                HostFs& fs) {
  std::vector<Target> targets;
  targets.reserve(files.size());
  for (const ReplacementFile& file : files) targets.push_back(FindTarget(file, env, fs));
  return targets;
}

bool SameFile(const HostStat& a, const HostStat& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

bool IsTargetOf(const std::vector<Target>& targets, const HostStat& status) {
  return std::any_of(targets.begin(), targets.end(), [&](const Target& target) {
    return target.Error == 0 && target.Previous && SameFile(*target.Previous, status);
  });
}

bool PassesThrough(const Target& target, const HostStat& entry) {
  return std::any_of(target.Links.begin(), target.Links.end(),
                     [&](const HostStat& link) { return SameFile(link, entry); });
}

// Links are followed only where each file then gets its own new contents, whatever the
// links point at: not through another file's own name (which that file may replace by a
// plain file), and not to a file that another file is replaced at (a link from one
// bulletin to the other). The file reached through links gives way: its named link is
// replaced. What is written into may be shared: each file is written into it in turn.
void KeepTargetsApart(std::vector<Target>& targets) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < targets.size() && !targets[i].Links.empty(); ++j) {
      if (j != i && targets[j].NamedEntry && PassesThrough(targets[i], *targets[j].NamedEntry)) {
        targets[i].ReplaceNamed();
      }
    }
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < targets.size() && !targets[i].Links.empty(); ++j) {
      if (j != i && targets[i].How == Way::kReplace && targets[j].Error == 0 &&
          targets[j].Previous && SameFile(*targets[j].Previous, *targets[i].Previous)) {
        targets[i].ReplaceNamed();
      }
    }
  }
}

// The temporary files in `folder` of the targets replaced there that killed runs left:
// of this process's user, not in use by any run, and none of the targets themselves.
void RemoveLeftovers(HostFs& fs, const std::string& folder, const std::vector<Target>& targets) {
  std::unique_ptr<HostDirectory> listing;
  if (fs.OpenDirectory(folder, &listing) != 0) return;
  std::vector<std::string> leftovers;
  std::string_view name;
  bool at_end = false;
  while (listing->Next(&name, &at_end) == 0 && !at_end) {
    for (const Target& target : targets) {
      if (target.Error == 0 && target.How == Way::kReplace && Folder(target.HostPath) == folder &&
          IsTemporaryName(name, BaseName(target.HostPath))) {
        leftovers.push_back(folder + "/" + std::string(name));
        break;
      }
    }
  }
  listing.reset();
  for (const std::string& path : leftovers) {
    HostStat status;
    if (fs.LinkStat(path, &status) == 0 && status.Kind == HostKind::kRegular &&
        status.Owner == fs.ProcessUser() && !IsTargetOf(targets, status)) {
      (void)fs.RemoveAbandoned(path);  // one in use stays
    }
  }
}

void RemoveAllLeftovers(HostFs& fs, const std::vector<Target>& targets) {
  std::vector<std::string> folders;
  for (const Target& target : targets) {
    if (target.Error != 0 || target.How != Way::kReplace) continue;
    std::string folder = Folder(target.HostPath);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    RemoveLeftovers(fs, folder, targets);
    folders.push_back(std::move(folder));
  }
}

// Who loses the file when it becomes `now`: its previous owner, when the file is no
// longer theirs and they cannot read it through its group (kept) or as anyone; the
// previous group's members, when the group could read it and is not kept.
std::optional<LostReaders> LosesReaders(const HostStat& previous, const HostStat& now) {
  constexpr std::uint32_t kOwnerRead = 0400;
  constexpr std::uint32_t kGroupRead = 0040;
  constexpr std::uint32_t kOthersRead = 0004;
  if ((now.Mode & kOthersRead) != 0) return std::nullopt;
  const bool group_kept = now.Group == previous.Group;
  LostReaders lost;
  lost.Owner = now.Owner;
  if (previous.Owner != now.Owner && (previous.Mode & kOwnerRead) != 0 &&
      !(group_kept && (now.Mode & kGroupRead) != 0)) {
    lost.User = previous.Owner;
  }
  if ((previous.Mode & kGroupRead) != 0 && !group_kept) lost.Group = previous.Group;
  if (!lost.User && !lost.Group) return std::nullopt;
  return lost;
}

std::uint16_t StageReplacement(std::size_t index, const ReplacementFile& file, const Target& target,
                               HostFs& fs, StagedFiles::File& staged,
                               std::vector<LostReaders>* losses) {
  if (const int error =
          fs.CreateUnique(TemporaryPrefix(target.HostPath), std::string(kTemporarySuffix),
                          &staged.Temporary, &staged.Writer);
      error != 0) {
    staged.Temporary.clear();
    // The temporary file is made in the target's folder: without it, the path is wrong.
    return error == ENOENT ? dos_error::kPathNotFound : DosErrorFromOpen(error);
  }
  // Before any byte is written: the contents are never readable by more than the old
  // file's readers.
  if (target.Previous) {
    if (const int error = staged.Writer->TakeIdentity(*target.Previous); error != 0) {
      return DosErrorFromOpen(error);
    }
    HostStat now;
    if (staged.Writer->Status(&now) == 0) {
      if (auto lost = LosesReaders(*target.Previous, now)) {
        lost->File = index;
        lost->HostPath = target.HostPath;
        losses->push_back(std::move(*lost));
      }
    }
  }
  return WriteContents(file.Contents, *staged.Writer) != 0 ? dos_error::kDiskWriteError : 0;
}

std::uint16_t Stage(std::size_t index, const ReplacementFile& file, const Target& target,
                    HostFs& fs, StagedFiles::File& staged, std::vector<LostReaders>* losses) {
  if (target.Error != 0) return target.Error;
  staged.How = target.How;
  staged.Target = target.HostPath;
  staged.Contents = file.Contents;
  int error = 0;
  switch (target.How) {
    case Way::kReplace:
      return StageReplacement(index, file, target, fs, staged, losses);
    case Way::kWriteInto:
      error = fs.OpenExisting(target.HostPath, &staged.Writer);
      break;
    case Way::kStandardOutput:
      error = fs.OpenStandardOutput(&staged.Writer);
      break;
  }
  return error == 0 ? 0 : DosErrorFromOpen(error);
}

// Each identity a target has: what it is named, what it leads to, and for a file that is
// not there yet, its folder's with its name.
struct Identity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::string Name;
  friend bool operator==(const Identity&, const Identity&) = default;
};

std::vector<Identity> IdentitiesOf(const Target& target, HostFs& fs) {
  std::vector<Identity> identities;
  if (target.Error != 0 || target.How == Way::kStandardOutput) return identities;
  if (target.NamedEntry)
    identities.push_back({target.NamedEntry->Device, target.NamedEntry->Inode, {}});
  if (target.Previous) identities.push_back({target.Previous->Device, target.Previous->Inode, {}});
  HostStat folder;
  if (!target.NamedEntry && fs.Stat(Folder(target.Named), &folder) == 0) {
    identities.push_back({folder.Device, folder.Inode, std::string(BaseName(target.Named))});
  }
  return identities;
}

bool Overlap(const std::vector<Identity>& a, const std::vector<Identity>& b) {
  return std::any_of(a.begin(), a.end(), [&](const Identity& identity) {
    return std::find(b.begin(), b.end(), identity) != b.end();
  });
}

}  // namespace

StagedFiles::StagedFiles() = default;

StagedFiles::~StagedFiles() {
  for (const File& file : files_) {
    if (file.Temporary.empty()) continue;
    try {
      (void)fs_->Remove(file.Temporary);
    } catch (const std::bad_alloc&) {
      // Out of memory while a failure unwinds: the file stays behind, as after a kill,
      // and the next run removes it.
    }
  }
}

std::vector<LostReaders> StagedFiles::Losses() const {
  std::vector<LostReaders> renamed;
  for (const LostReaders& lost : losses_) {
    if (files_.at(lost.File).Temporary.empty()) renamed.push_back(lost);
  }
  return renamed;
}

std::string TemporaryPath(const std::string& host_path, std::string_view text) {
  return TemporaryPrefix(host_path) + std::string(text) + std::string(kTemporarySuffix);
}

bool IsTemporaryName(std::string_view name, std::string_view target_name) {
  const std::size_t head = target_name.size() + 2;  // the dots around the target's name
  if (name.size() <= head + kTemporarySuffix.size() || name[0] != '.' ||
      name.substr(1, target_name.size()) != target_name || name[head - 1] != '.' ||
      !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string_view text = name.substr(head, name.size() - head - kTemporarySuffix.size());
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

std::uint16_t StageFiles(std::span<const ReplacementFile> files, const Environment& env, HostFs& fs,
                         StagedFiles* staged) {
  staged->fs_ = &fs;
  // Every target is known before any temporary file is made, but failures come in the
  // files' order.
  std::vector<Target> targets = FindTargets(files, env, fs);
  KeepTargetsApart(targets);
  RemoveAllLeftovers(fs, targets);
  staged->files_.resize(files.size());
  std::uint16_t error = 0;
  for (std::size_t i = 0; i < files.size() && error == 0; ++i) {
    error = Stage(i, files[i], targets[i], fs, staged->files_[i], &staged->losses_);
    if (error != 0) staged->failed_ = i;
  }
  // All are written before any is closed: the disk then makes them all durable at once.
  for (std::size_t i = 0; i < files.size() && error == 0; ++i) {
    StagedFiles::File& file = staged->files_[i];
    if (file.How == Way::kReplace && file.Writer->Close() != 0) {
      error = dos_error::kDiskWriteError;
      staged->failed_ = i;
    }
  }
  return error;
}

std::uint16_t CommitStagedFiles(StagedFiles& staged, HostFs& fs) {
  for (std::size_t i = 0; i < staged.files_.size(); ++i) {
    StagedFiles::File& file = staged.files_[i];
    if (file.How != Way::kReplace) continue;
    if (const int error = fs.Rename(file.Temporary, file.Target); error != 0) {
      staged.failed_ = i;
      staged.failed_in_rename_ = true;
      return DosErrorFromOpen(error);
    }
    file.Temporary.clear();
  }
  for (std::size_t i = 0; i < staged.files_.size(); ++i) {
    StagedFiles::File& file = staged.files_[i];
    if (file.How == Way::kReplace) continue;
    const int error = WriteContents(file.Contents, *file.Writer);
    if (file.Writer->Close() != 0 || error != 0) {
      staged.failed_ = i;
      return dos_error::kDiskWriteError;
    }
    file.Writer.reset();
  }
  return 0;
}

std::uint16_t ReplaceFiles(std::span<const ReplacementFile> files, const Environment& env,
                           HostFs& fs) {
  StagedFiles staged;
  const std::uint16_t error = StageFiles(files, env, fs, &staged);
  return error != 0 ? error : CommitStagedFiles(staged, fs);
}

std::optional<FileClash> FindFileClash(std::span<const ReplacementFile> files,
                                       std::span<const std::string> read, const Environment& env,
                                       HostFs& fs) {
  std::vector<std::vector<Identity>> written;
  for (const Target& target : FindTargets(files, env, fs)) {
    written.push_back(IdentitiesOf(target, fs));
  }
  std::vector<std::vector<Identity>> only_read;
  for (const std::string& path : read) {
    only_read.push_back(IdentitiesOf(FindTarget({path, {}}, env, fs), fs));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].StandsAlone) continue;
    for (std::size_t j = 0; j < files.size(); ++j) {
      if (j != i && Overlap(written[i], written[j])) return FileClash{i, j, false};
    }
    for (std::size_t k = 0; k < read.size(); ++k) {
      if (Overlap(written[i], only_read[k])) return FileClash{i, k, true};
    }
  }
  return std::nullopt;
}

}  // namespace tolvane
