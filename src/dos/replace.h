// Replacing files whole: each new file is written to a temporary file beside its
// target, and only when all of them are completely written and closed are they renamed
// over their targets, in order. A failure before the renames leaves every target as it
// was; the temporary files never outlive the StagedFiles that holds them, unless the
// process is killed: a later run then takes over what it left behind. Between staging
// and committing, a caller may still give the whole replacement up.
//
// A replaced file keeps what it is: the new one takes the old one's permission bits and,
// as far as the process may set them, its owner and group. A symbolic link that may be
// followed safely (see FindTarget in replace.cpp) is followed to the file it leads to,
// which is replaced in its own folder; any other link is replaced by the new file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/host_fs.h"

namespace tolvane {

struct ReplacementFile {
  // A DOS path, found case-blind: an existing "TOLVANE.ASC" is the one replaced; or, with
  // IsHostPath, a host path used as it is.
  std::string Path;
  std::string_view Bytes;  // the whole new contents
  bool IsHostPath = false;
};

// Temporary files that are completely written, on the disk and closed, each waiting to be
// renamed over its target. Each stays locked against other runs until this object goes;
// those not renamed by then are removed.
class StagedFiles {
 public:
  StagedFiles();
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  StagedFiles(StagedFiles&&) = delete;
  StagedFiles& operator=(StagedFiles&&) = delete;

  struct File;

 private:
  friend std::uint16_t StageFiles(std::span<const ReplacementFile> files, const Environment& env,
                                  HostFs& fs, StagedFiles* staged);
  friend std::uint16_t CommitStagedFiles(StagedFiles& staged, HostFs& fs);
  HostFs* fs_ = nullptr;
  std::vector<File> files_;
};

// Writes every file to a temporary file beside its target, then flushes and closes them
// all; `staged` is a fresh object. 0, or the DOS error number of the first failure:
// creation as opening a file maps it (5 when the target is a directory), 101 for a failed
// write or close. After a failure `staged` holds only what it removes when it goes.
[[nodiscard]] std::uint16_t StageFiles(std::span<const ReplacementFile> files,
                                       const Environment& env, HostFs& fs, StagedFiles* staged);

// Renames what StageFiles staged (when it gave 0) over the targets, in order. 0, or the
// DOS error number of the first rename that failed; the renames before it are done.
[[nodiscard]] std::uint16_t CommitStagedFiles(StagedFiles& staged, HostFs& fs);

// StageFiles, then CommitStagedFiles.
[[nodiscard]] std::uint16_t ReplaceFiles(std::span<const ReplacementFile> files,
                                         const Environment& env, HostFs& fs);

// The temporary file for a target's host path; `attempt` counts from 1 and moves on
// when such a file already exists.
[[nodiscard]] std::string TemporaryPath(const std::string& host_path, int attempt);

}  // namespace tolvane
