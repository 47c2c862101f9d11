// Putting a run's outputs in place: the bulletins and the extra outputs the command line
// names (the queue as JSON). One rule set for all of them:
//
// - A regular file, or one not there yet, is replaced whole: its new contents go to a
//   temporary file beside it, and only when every such file is completely written and on
//   the disk are they renamed over their targets, in the list's order. A failure before
//   the renames leaves every target as it was. The temporary files never outlive the
//   StagedFiles that holds them, unless the process is killed: a later run then removes
//   what it left behind. Between staging and committing, a caller may still give the
//   whole replacement up.
// - An existing file that is neither a regular file nor a directory (a device, a fifo, a
//   descriptor's link such as /dev/stdout) is written into, never replaced, once the
//   renames are done; so is standard output.
// - A directory cannot be replaced (error 5).
//
// A replaced file keeps what it is: the new one takes the old one's permission bits and,
// as far as the process may set them, its owner and group. A symbolic link that may be
// followed safely (see FindTarget in replace.cpp) is followed to the file it leads to,
// which is replaced (or written into) in its own folder; any other link is replaced by
// the new file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_sink.h"
#include "platform/environment.h"
#include "platform/host_fs.h"

namespace tolvane {

struct ReplacementFile {
  // A DOS path, found case-blind: an existing "TOLVANE.ASC" is the one replaced; or, with
  // IsHostPath, a host path used as it is.
  std::string Path;
  // Writes the new contents, streaming, and gives 0 or the errno value of what it failed
  // to read. A file that is replaced is written while it is staged; what is written into
  // a file rather than replacing it is written at CommitStagedFiles: what this reads must
  // last until then.
  std::function<int(ByteSink&)> Contents;
  bool IsHostPath = false;
  bool ToStandardOutput = false;  // Path is not used
  // It may be none of the other files of the list, nor one that is only read (an extra
  // output must never overwrite a bulletin or the configuration file).
  bool StandsAlone = false;
};

// A file that the process could not give back to the owner of the one it replaces (only
// root may give files away), nor keep in its group: who could read the file before and
// cannot now.
struct LostReaders {
  std::size_t File = 0;                // in the list given to StageFiles
  std::string HostPath;                // the file replaced
  std::uint32_t Owner = 0;             // the new file's owner
  std::optional<std::uint32_t> User;   // the previous owner
  std::optional<std::uint32_t> Group;  // the previous group
};

// The outputs that are completely written, each waiting to be put in place: temporary
// files flushed to the disk and closed, and files to write into, open. Each temporary
// file stays locked against other runs until this object goes; those not renamed by then
// are removed.
class StagedFiles {
 public:
  StagedFiles();
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  StagedFiles(StagedFiles&&) = delete;
  StagedFiles& operator=(StagedFiles&&) = delete;

  // The files renamed into place that their previous readers lose.
  [[nodiscard]] std::vector<LostReaders> Losses() const;
  // The file of the list whose staging or putting in place failed, after a failure, and
  // whether it was its rename that failed.
  [[nodiscard]] std::optional<std::size_t> Failed() const { return failed_; }
  [[nodiscard]] bool FailedInRename() const { return failed_in_rename_; }

  struct File;

 private:
  friend std::uint16_t StageFiles(std::span<const ReplacementFile> files, const Environment& env,
                                  HostFs& fs, StagedFiles* staged);
  friend std::uint16_t CommitStagedFiles(StagedFiles& staged, HostFs& fs);
  HostFs* fs_ = nullptr;
  std::vector<File> files_;
  std::vector<LostReaders> losses_;
  std::optional<std::size_t> failed_;
  bool failed_in_rename_ = false;
};

// Removes the temporary files that killed runs left beside the targets, then writes every
// file to a temporary file beside its target or opens what it is written into, then
// flushes and closes the temporary files; `staged` is a fresh object. 0, or the DOS error
// number of the first failure: creation and opening as opening a file maps them (5 when
// the target is a directory, 152 for a fifo without a reader, 6 for a closed standard
// output), 101 for a failed write or close, and for a write that Ctrl-C cut short (the
// contents are then no longer written). After a failure `staged` holds only what it
// removes when it goes.
[[nodiscard]] std::uint16_t StageFiles(std::span<const ReplacementFile> files,
                                       const Environment& env, HostFs& fs, StagedFiles* staged);

// Renames what StageFiles staged (when it gave 0) over the targets, in order, then writes
// into the files that are written into, in order. 0, or the DOS error number of the first
// failure (101 for a failed write); what came before it is done.
[[nodiscard]] std::uint16_t CommitStagedFiles(StagedFiles& staged, HostFs& fs);

// StageFiles, then CommitStagedFiles.
[[nodiscard]] std::uint16_t ReplaceFiles(std::span<const ReplacementFile> files,
                                         const Environment& env, HostFs& fs);

// A file of the list marked StandsAlone that is the same file as Other: another file of
// the list, or with OtherIsRead, the file `read[Other]`.
struct FileClash {
  std::size_t File = 0;
  std::size_t Other = 0;
  bool OtherIsRead = false;
};
// The first such pair, compared by what the files are (device and inode, for a file not
// there yet its folder's and its name) as StageFiles would find them. `read` holds DOS
// paths of files that are read, never written.
[[nodiscard]] std::optional<FileClash> FindFileClash(std::span<const ReplacementFile> files,
                                                     std::span<const std::string> read,
                                                     const Environment& env, HostFs& fs);

// Temporary files are named after their target's host path: its folder, a dot, its name,
// a dot, a text of letters and digits, ".tmp" (".Tolvane.Asc.3fQ0x9LkT2aB.tmp"). The
// leading dot keeps them out of DOS listings and out of sight of the BBS.
[[nodiscard]] std::string TemporaryPath(const std::string& host_path, std::string_view text);
// Whether `name` is a temporary file's name of the target named `target_name`.
[[nodiscard]] bool IsTemporaryName(std::string_view name, std::string_view target_name);

}  // namespace tolvane
