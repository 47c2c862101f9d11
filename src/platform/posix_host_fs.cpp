#include "platform/posix_host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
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

// Once Ctrl-C was pressed, no call that reads or makes anything reaches the disk: it fails
// at once as interrupted. On a disk that takes its time over every call, the run then ends
// within the one call under way, whatever loop it was in. Renames and removals still run:
// they put staged files in place or clear them away.
int Stopped() {
  return BreakRequested() ? EINTR : 0;
}

// Waits until `fd` is ready for `events`, or Ctrl-C. The break is held back from its check
// until the wait lets it in, so that one pressed just after the check still ends the wait:
// otherwise an idle pipe would hold the run for as long as it stays idle.
int AwaitReady(int fd, short events) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);  // NOLINT(concurrency-mt-unsafe): one thread
  sigset_t during = previous;
  sigdelset(&during, SIGINT);
  struct pollfd wanted {
    fd, events, 0
  };
  int error = 0;
  for (;;) {
    error = Stopped();
    if (error != 0 || ::ppoll(&wanted, 1, nullptr, &during) >= 0) break;
    if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);  // NOLINT(concurrency-mt-unsafe)
  return error;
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
  // A pipe or device is read without blocking (its descriptor is the reader's own): when it
  // has nothing yet, the wait for it is one that Ctrl-C ends.
  int Read(char* buffer, std::size_t size, std::size_t* got) override {
    for (;;) {
      if (const int error = Stopped(); error != 0) return error;
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno == EAGAIN) {
        if (const int error = AwaitReady(fd_, POLLIN); error != 0) return error;
      } else if (!RetryAfterInterrupt()) {
        return errno;
      }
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

// Whether `fd` is a pipe that blocks writes: such a pipe is written a page at a time, each
// once there is room for it, so that no write waits where Ctrl-C cannot end the wait.
bool IsBlockingPipe(int fd) {
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && flags >= 0 && (flags & O_NONBLOCK) == 0;
}

// Writes into a descriptor. Made by CreateNew, it also holds the lock taken on the file
// when it was created, through a second descriptor of the same open file that outlives
// Close: the file stays "in use" until the writer is destroyed, and the lock goes with the
// process however it ends. Such a file is flushed to the disk at Close; what is written
// into a device, a pipe or standard output is not.
class FdWriter final : public HostWriter {
 public:
  FdWriter(int fd, int lock_fd)
      : fd_(fd), lock_fd_(lock_fd), paced_(lock_fd < 0 && IsBlockingPipe(fd)) {}
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;
  ~FdWriter() override {
    if (fd_ >= 0) ::close(fd_);
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }
  // A descriptor that the caller may share with others who made it non-blocking, or one
  // opened non-blocking, is waited for when it is full.
  int Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (const int error = paced_ ? AwaitReady(fd_, POLLOUT) : Stopped(); error != 0) {
        return error;
      }
      const std::size_t size =
          paced_ ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
      const ssize_t n = ::write(fd_, bytes.data(), size);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n == 0) {
        return ENOSPC;
      } else if (errno == EAGAIN) {
        if (const int error = AwaitReady(fd_, POLLOUT); error != 0) return error;
      } else if (!RetryAfterInterrupt()) {
        return errno;
      }
    }
    // The data starts for the disk now, so that one flush at Close finds all the files
    // written before it on their way, and makes them durable together.
    if (lock_fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return 0;
  }
  int Status(HostStat* out) override {
    if (const int error = Stopped(); error != 0) return error;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return errno;
    *out = StatFromPosix(st);
    return 0;
  }
  // The owner first: a change of owner may clear mode bits.
  int TakeIdentity(const HostStat& previous) override {
    if (const int error = Stopped(); error != 0) return error;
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
    // The data must be on the disk before the file is renamed over a previous bulletin;
    // after Ctrl-C it never will be.
    int sync_error = lock_fd_ < 0 ? 0 : Stopped();
    if (sync_error == 0 && lock_fd_ >= 0 && ::fsync(fd) != 0 && errno != EINVAL) sync_error = errno;
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return sync_error;
  }

 private:
  int fd_;
  int lock_fd_;  // -1: not a file made by CreateNew
  bool paced_;   // a blocking pipe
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
      if (const int error = Stopped(); error != 0) return error;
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
    type_ = entry->d_type;
    return 0;
  }

  [[nodiscard]] std::optional<HostKind> ListedKind() const override {
    if (type_ == DT_REG) return HostKind::kRegular;
    if (type_ == DT_DIR) return HostKind::kDirectory;
    if (type_ == DT_LNK) return HostKind::kSymlink;
    if (type_ == DT_UNKNOWN) return std::nullopt;
    return HostKind::kOther;
  }

  int StatEntry(const std::string& name, HostStat* out) override {
    if (const int error = Stopped(); error != 0) return error;
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, 0) != 0) return errno;
    *out = StatFromPosix(st);
    return 0;
  }

 private:
  static constexpr std::size_t kBlockBytes = 32768;
  int fd_;
  // Aligned for the kernel's records, which start on 8-byte boundaries.
  // Left unset: the kernel fills what is read, and a run opens thousands of folders.
  alignas(struct dirent64) std::array<char, kBlockBytes> block_;  // NOLINT(*-member-init)
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  unsigned char type_ = DT_UNKNOWN;  // of the last name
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

// Letters and digits from the kernel's random source: 12 of 62 are over 71 bits, which no
// one guesses in advance.
int RandomText(std::string* text) {
  constexpr std::string_view kCharacters =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::array<unsigned char, 12> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && !RetryAfterInterrupt()) return errno;
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  text->clear();
  // 62 does not divide 256: the few first characters come up a little more often, which
  // takes less than a bit from the whole.
  for (const unsigned char byte : bytes) text->push_back(kCharacters[byte % kCharacters.size()]);
  return 0;
}

// Whether `fd` is the file `st` tells of.
bool Holds(int fd, const struct stat& st) {
  struct stat held {};
  return ::fstat(fd, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino;
}

// The descriptor that a descriptor's link of this process names (/proc/self/fd/1,
// /dev/fd/63, where /dev/stdout leads), or -1.
int LinkedDescriptor(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  struct stat folder {};
  struct stat own {};
  if (slash == std::string::npos || ::stat(path.substr(0, slash + 1).c_str(), &folder) != 0 ||
      ::stat("/proc/self/fd", &own) != 0 || folder.st_dev != own.st_dev ||
      folder.st_ino != own.st_ino) {
    return -1;
  }
  char* end = nullptr;
  const long number = std::strtol(path.c_str() + slash + 1, &end, 10);
  const bool whole = end != path.c_str() + slash + 1 && *end == '\0';
  return whole && number >= 0 && number <= INT_MAX ? static_cast<int>(number) : -1;
}

// What a descriptor of this process is open on (a descriptor's link of it, or the terminal
// or pipe that standard output or error is) is written through that descriptor when it is
// open for writing: opening it anew would check the permissions of a pipe or terminal
// that another user made (sudo -u, setpriv) and cannot open a socket (systemd gives
// services one as standard output).
int OpenOwnDescriptor(const std::string& path, int* fd) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  const int linked = LinkedDescriptor(path);
  for (const int candidate : {linked, STDOUT_FILENO, STDERR_FILENO}) {
    if (candidate < 0 || !Holds(candidate, st)) continue;
    const int flags = ::fcntl(candidate, F_GETFL);
    if (flags < 0 || (flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY) continue;
    *fd = ::fcntl(candidate, F_DUPFD_CLOEXEC, 3);
    return *fd >= 0 ? 0 : errno;
  }
  return ENOENT;
}

// Opens `path` non-blocking, so that a fifo cannot hang the run: one without a writer reads
// as empty, one without a reader fails at once (ENXIO). The descriptor stays non-blocking:
// FdReader and FdWriter wait for it in a wait that Ctrl-C ends. A file of the kind
// `refused` (S_IFDIR, S_IFREG) gives `refusal` instead.
int OpenWithoutWaiting(const std::string& path, int flags, mode_t refused, int refusal, int* fd) {
  if (const int error = Stopped(); error != 0) return error;
  do {
    *fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (*fd < 0 && RetryAfterInterrupt());
  if (*fd < 0) return errno;
  struct stat st {};
  const int error = ::fstat(*fd, &st) != 0 ? errno : (st.st_mode & S_IFMT) == refused ? refusal : 0;
  if (error != 0) {
    ::close(*fd);
    *fd = -1;
    return error;
  }
  return 0;
}

}  // namespace

void ReserveClosedStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as the streams below it are open.
    const int fd = ::open("/", O_PATH | O_CLOEXEC);
    if (fd >= 0 && fd != stream) {
      (void)::dup2(fd, stream);
      ::close(fd);
    }
  }
}

int PosixHostFs::Exists(const std::string& path) {
  if (const int error = Stopped(); error != 0) return error;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

int PosixHostFs::OpenDirectory(const std::string& path, std::unique_ptr<HostDirectory>* out) {
  if (const int error = Stopped(); error != 0) return error;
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
  if (const int error = OpenWithoutWaiting(path, O_RDONLY, S_IFDIR, EISDIR, &fd); error != 0) {
    return error;
  }
  *out = std::make_unique<FdReader>(fd);
  return 0;
}

int PosixHostFs::CreateNew(const std::string& path, std::unique_ptr<HostWriter>* out) {
  if (const int error = Stopped(); error != 0) return error;
  // A signal that ends the run finds the file either not made yet or recorded for removal.
  const EndSignalsHeld held;
  int fd = -1;
  do {
    fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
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

int PosixHostFs::CreateUnique(const std::string& prefix, const std::string& suffix,
                              std::string* path, std::unique_ptr<HostWriter>* out) {
  constexpr int kMostAttempts = 100;
  int error = EEXIST;
  std::string text;
  for (int attempt = 0; error == EEXIST && attempt < kMostAttempts; ++attempt) {
    if (const int random_error = RandomText(&text); random_error != 0) return random_error;
    *path = prefix;
    *path += text;
    *path += suffix;
    error = CreateNew(*path, out);
  }
  return error;
}

int PosixHostFs::OpenExisting(const std::string& path, std::unique_ptr<HostWriter>* out) {
  if (const int error = Stopped(); error != 0) return error;
  int fd = -1;
  if (OpenOwnDescriptor(path, &fd) == 0) {
    *out = std::make_unique<FdWriter>(fd, -1);
    return 0;
  }
  // A regular file is never written into but replaced whole: one here came in the moment
  // after the path was looked at.
  if (const int error = OpenWithoutWaiting(path, O_WRONLY, S_IFREG, EEXIST, &fd); error != 0) {
    return error;
  }
  *out = std::make_unique<FdWriter>(fd, -1);
  return 0;
}

int PosixHostFs::OpenStandardOutput(std::unique_ptr<HostWriter>* out) {
  if (const int error = Stopped(); error != 0) return error;
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return errno;
  // Closed at the start (ReserveClosedStandardStreams holds its number) or read-only.
  if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY) return EBADF;
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return errno;
  *out = std::make_unique<FdWriter>(fd, -1);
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
  if (const int error = Stopped(); error != 0) return error;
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
  if (const int error = Stopped(); error != 0) return error;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  *out = StatFromPosix(st);
  return 0;
}

int PosixHostFs::LinkStat(const std::string& path, HostStat* out) {
  if (const int error = Stopped(); error != 0) return error;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  *out = StatFromPosix(st);
  return 0;
}

int PosixHostFs::ReadLink(const std::string& path, std::string* target) {
  if (const int error = Stopped(); error != 0) return error;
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
  if (const int error = Stopped(); error != 0) return error;
  // Non-blocking for good: it changes nothing for a regular file, and anything else is
  // closed again unread.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && RetryAfterInterrupt());
  if (fd < 0) return errno;
  struct stat st {};
  const int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  *status = StatFromPosix(st);
  *out = std::make_unique<FdReader>(fd);
  return 0;
}

namespace {

class FdScratch final : public HostScratch {
 public:
  explicit FdScratch(int fd) : fd_(fd) {}
  FdScratch(const FdScratch&) = delete;
  FdScratch& operator=(const FdScratch&) = delete;
  ~FdScratch() override { ::close(fd_); }
  int Append(std::string_view bytes) override {
    if (const int error = Stopped(); error != 0) return error;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && RetryAfterInterrupt()) continue;
      if (n <= 0) return n < 0 ? errno : ENOSPC;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }
  int ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) override {
    if (const int error = Stopped(); error != 0) return error;
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return 0;
      }
      if (!RetryAfterInterrupt()) return errno;
    }
  }

 private:
  int fd_;
};

// An unnamed file where the file system can make one, else a file named at random that is
// removed at once: either way no other process can open it by name.
int OpenScratch(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/.tolvane.XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

int PosixHostFs::CreateScratch(std::unique_ptr<HostScratch>* out) {
  if (const int error = Stopped(); error != 0) return error;
  const char* folder = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): one thread
  const int fd = OpenScratch(folder != nullptr && *folder != '\0' ? folder : "/tmp");
  if (fd < 0) return errno;
  *out = std::make_unique<FdScratch>(fd);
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
