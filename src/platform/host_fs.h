// The host file system as the operating system sees it: host paths as raw bytes,
// results as errno values (0 for success). Everything DOS-shaped (drive letters,
// case-blind names, error numbers, 8.3 listings) is built on top of this, so the same
// rules run against the real disk and against the in-memory fake used by the tests.
//
// Once Ctrl-C was pressed, the host's calls that read or make anything fail at once with
// EINTR (a wait for a pipe included), and Rename and Remove still run: a run on a slow
// disk ends within the call under way, and still puts in place or removes what it staged.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// kSymlink only from LinkStat: every other call follows links.
enum class HostKind : std::uint8_t { kRegular, kDirectory, kOther, kSymlink };

// A modification time broken down in local time, with the instant it stands for. An
// instant the host cannot turn into a date has the year kYearBeforeDates or
// kYearAfterDates, and the rest of the date as the default.
inline constexpr int kYearBeforeDates = INT_MIN;
inline constexpr int kYearAfterDates = INT_MAX;
struct HostTime {
  int Year = 1980;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  std::int64_t Seconds = 0;  // since 1970-01-01 00:00 UTC
  int UtcOffset = 0;         // seconds east of UTC of the local time above
};

struct HostStat {
  HostKind Kind = HostKind::kRegular;
  std::int64_t Size = 0;
  HostTime Modified;
  std::uint32_t Mode = 0644;  // the permission bits, set-ID and sticky bits included
  std::uint32_t Owner = 0;    // user ID
  std::uint32_t Group = 0;    // group ID
  // Together, which file this is: two names with the same pair are the same file.
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

class HostReader {
 public:
  virtual ~HostReader() = default;
  // Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual int Read(char* buffer, std::size_t size, std::size_t* got) = 0;
  virtual int Close() = 0;
};

class HostWriter {
 public:
  virtual ~HostWriter() = default;
  // Writes all of `bytes`; a short write is an error (ENOSPC when the host gave none).
  virtual int Write(std::string_view bytes) = 0;
  // Status of the file written, as it is now.
  virtual int Status(HostStat* out) = 0;
  // Gives the new file the permission bits of `previous` (never set-user-ID, set-group-ID
  // or sticky) and its owner and group as far as the process may set them (the group
  // alone when it may not give the file away). Being refused any of these is no error.
  virtual int TakeIdentity(const HostStat& previous) = 0;
  virtual int Close() = 0;
};

class HostDirectory {
 public:
  virtual ~HostDirectory() = default;
  // The next name of the listing, in the host's order; `*at_end` once none is left. The
  // name stays valid until the next call: a huge outbound is listed without a copy of
  // every name in it.
  virtual int Next(std::string_view* name, bool* at_end) = 0;
  // Status of an entry of this directory, following symbolic links.
  virtual int StatEntry(const std::string& name, HostStat* out) = 0;
  // What the listing says the last name is, without a look at it (kSymlink for a link);
  // none where the file system does not say.
  [[nodiscard]] virtual std::optional<HostKind> ListedKind() const = 0;
};

// A file without a name for a run's own working data, gone with the process.
class HostScratch {
 public:
  virtual ~HostScratch() = default;
  // Appends all of `bytes`; a short write is an error.
  virtual int Append(std::string_view bytes) = 0;
  // Reads up to `size` bytes at `offset`; `*got` is 0 past the end.
  virtual int ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) = 0;
};

class HostFs {
 public:
  virtual ~HostFs() = default;
  // 0 when a directory entry of that name exists, a dangling link included.
  virtual int Exists(const std::string& path) = 0;
  virtual int OpenDirectory(const std::string& path, std::unique_ptr<HostDirectory>* out) = 0;
  // Opens a file for reading; a directory gives EISDIR.
  virtual int OpenRead(const std::string& path, std::unique_ptr<HostReader>* out) = 0;
  // Opens a regular file for reading and gives its status as opened; anything else (a
  // fifo, a device, a directory that took the name) is closed again at once, unread,
  // with EINVAL. The open itself never waits for a fifo's writer.
  virtual int OpenRegular(const std::string& path, std::unique_ptr<HostReader>* out,
                          HostStat* status) = 0;
  // Creates a new file that must not exist yet (EEXIST otherwise, also when another
  // process took the file over in the moment it was made). The file counts as in use,
  // for every process, from its creation until the writer is destroyed (closing it is
  // not enough). Until it is renamed or removed, a signal that ends the process removes
  // it (platform/temporary_files.h).
  virtual int CreateNew(const std::string& path, std::unique_ptr<HostWriter>* out) = 0;
  // CreateNew of `prefix`, a text of letters and digits that no one can foresee, and
  // `suffix`; `*path` is the name made. A name that exists is never followed or reused:
  // another text is tried.
  virtual int CreateUnique(const std::string& prefix, const std::string& suffix, std::string* path,
                           std::unique_ptr<HostWriter>* out) = 0;
  // Opens an existing file that is neither a regular file nor a directory (a device, a
  // fifo, a descriptor's link such as /proc/self/fd/1) to write into it: it is never
  // created, truncated, made the controlling terminal or waited for (ENXIO for a fifo
  // without a reader). EEXIST when the path leads to a regular file, EISDIR to a directory.
  virtual int OpenExisting(const std::string& path, std::unique_ptr<HostWriter>* out) = 0;
  // The process's standard output, to write into; EBADF when it is closed or not open for
  // writing.
  virtual int OpenStandardOutput(std::unique_ptr<HostWriter>* out) = 0;
  // Renames `from` over `to`; a symbolic link named `to` is replaced, not followed.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Removes a file made by CreateNew whose writer is gone (its process was killed);
  // EBUSY while it is in use or when that cannot be told.
  virtual int RemoveAbandoned(const std::string& path) = 0;
  // Status of the file a path leads to, following symbolic links.
  virtual int Stat(const std::string& path, HostStat* out) = 0;
  // Status of the entry itself: a symbolic link is not followed (kSymlink).
  virtual int LinkStat(const std::string& path, HostStat* out) = 0;
  // The target of a symbolic link, as the link holds it (EINVAL for any other entry).
  virtual int ReadLink(const std::string& path, std::string* target) = 0;
  // A scratch file in the folder of TMPDIR, else /tmp, that only this process can reach.
  virtual int CreateScratch(std::unique_ptr<HostScratch>* out) = 0;
  // The user ID the process acts as towards the file system.
  virtual std::uint32_t ProcessUser() = 0;
  // The absolute path of the current directory.
  virtual std::string CurrentDirectory() = 0;
};

}  // namespace tolvane
