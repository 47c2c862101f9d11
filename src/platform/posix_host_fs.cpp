#include "platform/posix_host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <vector>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/temporary_files.h"

namespace tolvane {
namespace {

// An interrupted call is repeated, unless Ctrl-C interrupted it: then the caller sees the
// failure and the console ends the run at its next write.
bool RetryAfterInterrupt() {
  return errno == EINTR && !BreakRequested();
}

HostStat StatFromPosix(const struct stat& st) {
  HostStat out;
  if (S_ISREG(st.st_mode)) {
    out.Kind = HostKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    out.Kind = HostKind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    out.Kind = HostKind::kSymlink;
  } else {
    out.Kind = HostKind::kOther;
  }
  out.Size = st.st_size;
  out.Mode = st.st_mode & 07777U;
  out.Owner = st.st_uid;
  out.Group = st.st_gid;
  out.Device = st.st_dev;
  out.Inode = st.st_ino;
  out.Modified = LocalHostTime(st.st_mtim.tv_sec);
  return out;
}

class FdReader final : public HostReader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  FdReader(const FdReader&) = delete;
  FdReader& operator=(const FdReader&) = delete;
  ~FdReader() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int Read(char* buffer, std::size_t size, std::size_t* got) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return 0;
      }
      if (!RetryAfterInterrupt()) return errno;
    }
  }
  int Close() override {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

// What keeps a file as it was made when a process may not change its owner or mode: it
// may not give files away, the user namespace or the file system cannot hold the ID, or
// the file system has no modes.
bool Refused(int error) {
  return error == EPERM || error == EINVAL || error == ENOTSUP;
}

// Besides the file it writes, it holds the lock taken on the file when it was created,
// through a second descriptor of the same open file that outlives Close: the file stays
// "in use" until the writer is destroyed, and the lock goes with the process however it
// ends.
class FdWriter final : public HostWriter {
 public:
  FdWriter(int fd, int lock_fd) : fd_(fd), lock_fd_(lock_fd) {}
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;
  ~FdWriter() override {
    if (fd_ >= 0) ::close(fd_);
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }
  int Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n == 0) {
        return ENOSPC;
      } else if (!RetryAfterInterrupt()) {
        return errno;
      }
    }
    // The data starts for the disk now, so that one flush at Close finds all the files
    // written before it on their way, and makes them durable together.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
  }
  // The owner first: a change of owner may clear mode bits.
  int TakeIdentity(const HostStat& previous) override {
    if (::fchown(fd_, previous.Owner, previous.Group) != 0) {
      if (!Refused(errno)) return errno;
      if (::fchown(fd_, static_cast<uid_t>(-1), previous.Group) != 0 && !Refused(errno)) {
        return errno;
      }
    }
    if (::fchmod(fd_, previous.Mode & 0777U) != 0 && !Refused(errno)) return errno;
    return 0;
  }
  int Close() override {
    const int fd = fd_;
    fd_ = -1;
    // The data must be on the disk before the file is renamed over a previous bulletin.
    const int sync_error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return sync_error;
  }

 private:
  int fd_;
  int lock_fd_;
};

// Reads the directory in blocks straight from the kernel: an outbound of 100,000 entries
// is listed with a few instructions per entry beyond the kernel's own work (no stream
// lock, no copy of the name).
class PosixDirectory final : public HostDirectory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;
  ~PosixDirectory() override { ::close(fd_); }

  int Next(std::string_view* name, bool* at_end) override {
    if (next_ >= filled_) {
      const ssize_t got = ::getdents64(fd_, block_.data(), block_.size());
      if (got < 0) return errno;
      next_ = 0;
      filled_ = static_cast<std::size_t>(got);
      *at_end = got == 0;
      if (*at_end) return 0;
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(block_.data() + next_);
    next_ += entry->d_reclen;
    *at_end = false;
    *name = entry->d_name;
    return 0;
  }

  int StatEntry(const std::string& name, HostStat* out) override {
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, 0) != 0) return errno;
    *out = StatFromPosix(st);
    return 0;
  }

 private:
  static constexpr std::size_t kBlockBytes = 32768;
  int fd_;
  // Aligned for the kernel's records, which start on 8-byte boundaries.
  alignas(struct dirent64) std::array<char, kBlockBytes> block_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

// 0 when `path` names the file open as `fd`, EEXIST when it names another file or none.
int NamesFile(const std::string& path, int fd) {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) != 0) return errno;
  if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? EEXIST : errno;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? 0 : EEXIST;
}

// Locks a file just made through the descriptor that made it, then makes sure the name
// still leads to it: in the instant before the lock, another run may have found the file
// unlocked, taken it for a killed run's leftover and removed it (RemoveAbandoned, which
// holds the lock while it checks and removes). Once locked and still named, it is ours
// until the lock goes. EEXIST when it was taken over.
int LockAsMade(const std::string& path, int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Held by a run that is taking it over; where the file system has no locks, no run
    // ever takes a file over.
    return errno == EWOULDBLOCK ? EEXIST : 0;
  }
  return NamesFile(path, fd);
}

// Non-blocking for the open only, so that a FIFO named by mistake cannot hang the run.
int OpenForReading(const std::string& path, int* fd) {
  do {
    *fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (*fd < 0 && RetryAfterInterrupt());
  return *fd < 0 ? errno : 0;
}

}  // namespace

int PosixHostFs::Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

int PosixHostFs::OpenDirectory(const std::string& path, std::unique_ptr<HostDirectory>* out) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && RetryAfterInterrupt());
  if (fd < 0) return errno;
  *out = std::make_unique<PosixDirectory>(fd);
  return 0;
}

int PosixHostFs::OpenRead(const std::string& path, std::unique_ptr<HostReader>* out) {
  int fd = -1;
  if (const int error = OpenForReading(path, &fd); error != 0) return error;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return error;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *out = std::make_unique<FdReader>(fd);
  return 0;
}

int PosixHostFs::CreateNew(const std::string& path, std::unique_ptr<HostWriter>* out) {
  // A signal that ends the run finds the file either not made yet or recorded for removal.
  const EndSignalsHeld held;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  } while (fd < 0 && RetryAfterInterrupt());
  if (fd < 0) return errno;
  if (const int error = LockAsMade(path, fd); error != 0) {
    ::close(fd);  // the name is another run's now
    return error;
  }
  // The lock belongs to the open file, which this second descriptor keeps open past Close.
  const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd < 0) {
    const int error = errno;
    ::unlink(path.c_str());
    ::close(fd);
    return error;
  }
  (void)RecordTemporaryFile(path);
  *out = std::make_unique<FdWriter>(fd, lock_fd);
  return 0;
}

int PosixHostFs::Rename(const std::string& from, const std::string& to) {
  ForgetTemporaryFile(from);
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixHostFs::Remove(const std::string& path) {
  ForgetTemporaryFile(path);
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int PosixHostFs::RemoveAbandoned(const std::string& path) {
  // Only a plain file is opened: no link, and no fifo or device that bears the name.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return errno;
  if (!S_ISREG(named.st_mode)) return EBUSY;
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | kFlags);
  // One that took a read-only bulletin's mode is locked through a descriptor for reading
  // (enough but over NFS, where an exclusive lock needs one for writing).
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) return errno;
  int result = EBUSY;
  // Locked by us, and still the file of that name: no writer holds it any more, and none
  // can lock it before it is gone.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(path, fd) == 0) {
    result = ::unlink(path.c_str()) == 0 ? 0 : errno;
  }
  ::close(fd);
  return result;
}

int PosixHostFs::Stat(const std::string& path, HostStat* out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  *out = StatFromPosix(st);
  return 0;
}

int PosixHostFs::LinkStat(const std::string& path, HostStat* out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  *out = StatFromPosix(st);
  return 0;
}

int PosixHostFs::ReadLink(const std::string& path, std::string* target) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);  // it may have been cut short
  }
}

int PosixHostFs::OpenRegular(const std::string& path, std::unique_ptr<HostReader>* out,
                             HostStat* status) {
  int fd = -1;
  if (const int error = OpenForReading(path, &fd); error != 0) return error;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    return error;
  }
  *status = StatFromPosix(st);
  *out = std::make_unique<FdReader>(fd);
  return 0;
}

std::uint32_t PosixHostFs::ProcessUser() {
  return ::geteuid();
}

std::string PosixHostFs::CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace tolvane
