#include "dos/replace.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "dos/error.h"
#include "dos/path.h"

namespace tolvane {

struct StagedFiles::File {
  std::string Target;     // host path
  std::string Temporary;  // empty when no temporary file exists
  // Kept until the renames are done: while it exists, no other run takes the
  // temporary file for one left behind by a killed run.
  std::unique_ptr<HostWriter> Writer;
};

namespace {

constexpr int kMaxAttempts = 100;
constexpr int kMostLinks = 40;  // as many as the kernel follows in one path

// What a file's replacement goes over.
struct Target {
  std::uint16_t Error = 0;             // a DOS error number: this file cannot be replaced
  std::string Named;                   // the host path of the file as named
  std::optional<HostStat> NamedEntry;  // what that is, a link not followed
  std::string HostPath;                // what is replaced: Named, or where its links lead
  std::optional<HostStat> Previous;    // the regular file there, whose identity is kept
  std::vector<HostStat> Links;         // the links followed to it, the named one first

  // The named entry is replaced as a plain file, a link too.
  void ReplaceNamed() {
    HostPath = Named;
    Previous.reset();
    Links.clear();
  }
};

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// Follows the link `path`, and the links it leads to, to an existing file or directory;
// false when a link may not be followed, cannot be read, dangles, loops, or leads to
// anything else (a fifo or device is never replaced through a link).
bool FollowLinks(HostFs& fs, std::string path, HostStat status, Target* target) {
  std::vector<HostStat> links;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::string text;
    if (!MayFollow(fs, path, status) || fs.ReadLink(path, &text) != 0 || text.empty()) {
      return false;
    }
    links.push_back(status);
    path = LinkTarget(path, text);
    if (fs.LinkStat(path, &status) != 0) return false;
    if (status.Kind == HostKind::kRegular || status.Kind == HostKind::kDirectory) {
      target->HostPath = path;
      target->Previous = status;
      target->Links = std::move(links);
      return true;
    }
    if (status.Kind != HostKind::kSymlink) return false;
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

// A link that cannot be followed is replaced itself, as a plain file.
Target FindTarget(const ReplacementFile& file, const Environment& env, HostFs& fs) {
  Target target;
  const ResolvedPath path =
      file.IsHostPath ? HostTarget(file.Path, fs) : ResolveDosPath(file.Path, env, fs);
  if (path.Error != 0) {
    target.Error = path.Error;
    return target;
  }
  target.Named = target.HostPath = path.HostPath;
  HostStat status;
  if (!path.Found || fs.LinkStat(path.HostPath, &status) != 0) return target;
  target.NamedEntry = status;
  if (status.Kind == HostKind::kSymlink) {
    (void)FollowLinks(fs, path.HostPath, status, &target);
  } else {
    target.Previous = status;
  }
  if (target.Previous && target.Previous->Kind == HostKind::kDirectory) {
    target.Error = dos_error::kAccessDenied;
  } else if (target.Previous && target.Previous->Kind != HostKind::kRegular) {
    target.Previous.reset();
  }
  return target;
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
// replaced.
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
      if (j != i && targets[j].Error == 0 && targets[j].Previous &&
          SameFile(*targets[j].Previous, *targets[i].Previous)) {
        targets[i].ReplaceNamed();
      }
    }
  }
}

// One that a killed run left behind is taken over, unless it is what one of the files
// replaces; one in use is stepped over.
int CreateTemporary(HostFs& fs, const std::vector<Target>& targets, StagedFiles::File& staged) {
  int error = EEXIST;
  for (int attempt = 1; error == EEXIST && attempt <= kMaxAttempts; ++attempt) {
    staged.Temporary = TemporaryPath(staged.Target, attempt);
    error = fs.CreateNew(staged.Temporary, &staged.Writer);
    HostStat status;
    if (error == EEXIST && fs.LinkStat(staged.Temporary, &status) == 0 &&
        !IsTargetOf(targets, status) && fs.RemoveAbandoned(staged.Temporary) == 0) {
      error = fs.CreateNew(staged.Temporary, &staged.Writer);
    }
  }
  if (error != 0) staged.Temporary.clear();
  return error;
}

std::uint16_t Stage(const ReplacementFile& file, const std::vector<Target>& targets,
                    const Target& target, HostFs& fs, StagedFiles::File& staged) {
  if (target.Error != 0) return target.Error;
  staged.Target = target.HostPath;
  if (const int error = CreateTemporary(fs, targets, staged); error != 0) {
    // The temporary file is made in the target's folder: without it, the path is wrong.
    return error == ENOENT ? dos_error::kPathNotFound : DosErrorFromOpen(error);
  }
  // Before any byte is written: the contents are never readable by more than the old
  // file's readers.
  if (target.Previous) {
    if (const int error = staged.Writer->TakeIdentity(*target.Previous); error != 0) {
      return DosErrorFromOpen(error);
    }
  }
  return staged.Writer->Write(file.Bytes) != 0 ? dos_error::kDiskWriteError : 0;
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
      // and the next run takes it over.
    }
  }
}

std::string TemporaryPath(const std::string& host_path, int attempt) {
  const std::size_t slash = host_path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // A leading dot keeps it out of DOS listings and out of sight of the BBS.
  return host_path.substr(0, name_start) + "." + host_path.substr(name_start) + "." +
         std::to_string(attempt) + ".tmp";
}

std::uint16_t StageFiles(std::span<const ReplacementFile> files, const Environment& env, HostFs& fs,
                         StagedFiles* staged) {
  staged->fs_ = &fs;
  // Every target is known before any temporary file is made, but failures come in the
  // files' order.
  std::vector<Target> targets;
  for (const ReplacementFile& file : files) targets.push_back(FindTarget(file, env, fs));
  KeepTargetsApart(targets);
  staged->files_.resize(files.size());
  std::uint16_t error = 0;
  for (std::size_t i = 0; i < files.size() && error == 0; ++i) {
    error = Stage(files[i], targets, targets[i], fs, staged->files_[i]);
  }
  // All are written before any is closed: the disk then makes them all durable at once.
  for (std::size_t i = 0; i < files.size() && error == 0; ++i) {
    if (staged->files_[i].Writer->Close() != 0) error = dos_error::kDiskWriteError;
  }
  return error;
}

std::uint16_t CommitStagedFiles(StagedFiles& staged, HostFs& fs) {
  for (StagedFiles::File& file : staged.files_) {
    if (const int error = fs.Rename(file.Temporary, file.Target); error != 0) {
      return DosErrorFromOpen(error);
    }
    file.Temporary.clear();
  }
  return 0;
}

std::uint16_t ReplaceFiles(std::span<const ReplacementFile> files, const Environment& env,
                           HostFs& fs) {
  StagedFiles staged;
  const std::uint16_t error = StageFiles(files, env, fs, &staged);
  return error != 0 ? error : CommitStagedFiles(staged, fs);
}

}  // namespace tolvane
