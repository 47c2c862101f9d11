#include "dos/replace.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "dos/error.h"
#include "dos/path.h"

namespace tolvane {
namespace {

constexpr int kMaxAttempts = 100;

struct StagedFile {
  std::string Target;     // host path
  std::string Temporary;  // empty when no temporary file exists
  // Kept until the renames are done: while it exists, no other run takes the
  // temporary file for one left behind by a killed run.
  std::unique_ptr<HostWriter> Writer;
};

int CreateTemporary(HostFs& fs, StagedFile& staged) {
  int error = EEXIST;
  for (int attempt = 1; error == EEXIST && attempt <= kMaxAttempts; ++attempt) {
    staged.Temporary = TemporaryPath(staged.Target, attempt);
    error = fs.CreateNew(staged.Temporary, &staged.Writer);
    // One that a killed run left behind is taken over; one in use is stepped over.
    if (error == EEXIST && fs.RemoveAbandoned(staged.Temporary) == 0) {
      error = fs.CreateNew(staged.Temporary, &staged.Writer);
    }
  }
  if (error != 0) staged.Temporary.clear();
  return error;
}

std::uint16_t Stage(const ReplacementFile& file, const Environment& env, HostFs& fs,
                    StagedFile& staged) {
  const ResolvedPath path = ResolveDosPath(file.DosPath, env, fs);
  if (path.Error != 0) return path.Error;
  HostStat status;
  if (path.Found && fs.Stat(path.HostPath, &status) == 0 && status.Kind == HostKind::kDirectory) {
    return dos_error::kAccessDenied;
  }
  staged.Target = path.HostPath;
  if (const int error = CreateTemporary(fs, staged); error != 0) {
    return DosErrorFromOpen(error);
  }
  return staged.Writer->Write(file.Bytes) != 0 ? dos_error::kDiskWriteError : 0;
}

}  // namespace

std::string TemporaryPath(const std::string& host_path, int attempt) {
  const std::size_t slash = host_path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // A leading dot keeps it out of DOS listings and out of sight of the BBS.
  return host_path.substr(0, name_start) + "." + host_path.substr(name_start) + "." +
         std::to_string(attempt) + ".tmp";
}

std::uint16_t ReplaceFiles(std::span<const ReplacementFile> files, const Environment& env,
                           HostFs& fs) {
  std::vector<StagedFile> staged(files.size());
  std::uint16_t error = 0;
  for (std::size_t i = 0; i < files.size() && error == 0; ++i) {
    error = Stage(files[i], env, fs, staged[i]);
  }
  // All are written before any is closed: the disk then makes them all durable at once.
  for (std::size_t i = 0; i < staged.size() && error == 0; ++i) {
    if (staged[i].Writer->Close() != 0) error = dos_error::kDiskWriteError;
  }
  for (std::size_t i = 0; i < staged.size() && error == 0; ++i) {
    if (const int host_error = fs.Rename(staged[i].Temporary, staged[i].Target); host_error != 0) {
      error = DosErrorFromOpen(host_error);
    } else {
      staged[i].Temporary.clear();
    }
  }
  for (const StagedFile& file : staged) {
    if (!file.Temporary.empty()) (void)fs.Remove(file.Temporary);
  }
  return error;
}

}  // namespace tolvane
