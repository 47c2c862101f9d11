// A slow disk for the tests and the benchmarks: a FUSE file system that shows a folder as
// it is, but takes its time over every request that reaches it.
//
//   tolvane_slow_fs SOURCE MOUNTPOINT MILLISECONDS
//
// It runs in the foreground and on one thread, so that requests wait in turn. A request
// is never cut short: a signal to the process that made it does not end the wait, the
// kernel waits for the answer, as it does for a disk's. The kernel's name cache works as
// usual (a name looked up stays known for a minute); every status, listing, open, read,
// write, flush, sync, rename and removal is a request. Unmounting the folder, or SIGTERM,
// ends it.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static int source = -1;
static struct timespec delay;

static void Pause(void) {
  struct timespec left = delay;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The path inside the source folder.
static const char* Inside(const char* path) {
  while (*path == '/') ++path;
  return *path != '\0' ? path : ".";
}

static int Result(int result) {
  return result == -1 ? -errno : 0;
}

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  Pause();
  if (fi != NULL) return Result(fstat((int)fi->fh, st));
  return Result(fstatat(source, Inside(path), st, AT_SYMLINK_NOFOLLOW));
}

static int ReadLink(const char* path, char* buffer, size_t size) {
  Pause();
  const ssize_t n = readlinkat(source, Inside(path), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

static int MakeNode(const char* path, mode_t mode, dev_t device) {
  Pause();
  return Result(mknodat(source, Inside(path), mode, device));
}

static int MakeDirectory(const char* path, mode_t mode) {
  Pause();
  return Result(mkdirat(source, Inside(path), mode));
}

static int Unlink(const char* path) {
  Pause();
  return Result(unlinkat(source, Inside(path), 0));
}

static int RemoveDirectory(const char* path) {
  Pause();
  return Result(unlinkat(source, Inside(path), AT_REMOVEDIR));
}

static int SymbolicLink(const char* target, const char* path) {
  Pause();
  return Result(symlinkat(target, source, Inside(path)));
}

static int Rename(const char* from, const char* to, unsigned int flags) {
  Pause();
  return Result(renameat2(source, Inside(from), source, Inside(to), flags));
}

static int Link(const char* from, const char* to) {
  Pause();
  return Result(linkat(source, Inside(from), source, Inside(to), 0));
}

static int ChangeMode(const char* path, mode_t mode, struct fuse_file_info* fi) {
  Pause();
  if (fi != NULL) return Result(fchmod((int)fi->fh, mode));
  return Result(fchmodat(source, Inside(path), mode, 0));
}

static int ChangeOwner(const char* path, uid_t user, gid_t group, struct fuse_file_info* fi) {
  Pause();
  if (fi != NULL) return Result(fchown((int)fi->fh, user, group));
  return Result(fchownat(source, Inside(path), user, group, AT_SYMLINK_NOFOLLOW));
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  Pause();
  if (fi != NULL) return Result(ftruncate((int)fi->fh, size));
  const int fd = openat(source, Inside(path), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int result = Result(ftruncate(fd, size));
  close(fd);
  return result;
}

static int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info* fi) {
  Pause();
  if (fi != NULL) return Result(futimens((int)fi->fh, times));
  return Result(utimensat(source, Inside(path), times, AT_SYMLINK_NOFOLLOW));
}

static int Open(const char* path, struct fuse_file_info* fi) {
  Pause();
  const int fd = openat(source, Inside(path), fi->flags | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  Pause();
  const int fd = openat(source, Inside(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* fi) {
  (void)path;
  Pause();
  const ssize_t n = pread((int)fi->fh, buffer, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int Write(const char* path, const char* buffer, size_t size, off_t offset,
                 struct fuse_file_info* fi) {
  (void)path;
  Pause();
  const ssize_t n = pwrite((int)fi->fh, buffer, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int StatFs(const char* path, struct statvfs* out) {
  (void)path;
  Pause();
  return Result(fstatvfs(source, out));
}

static int Flush(const char* path, struct fuse_file_info* fi) {
  (void)path;
  (void)fi;
  Pause();
  return 0;
}

// No process waits for a release: the kernel sends it once the last descriptor is gone.
static int Release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int Sync(const char* path, int data_only, struct fuse_file_info* fi) {
  (void)path;
  Pause();
  return Result(data_only ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

struct Listing {
  DIR* Dir;
  struct dirent* Pending;  // read but not yet taken by the kernel
  off_t Offset;
};

static int OpenDirectory(const char* path, struct fuse_file_info* fi) {
  Pause();
  const int fd = openat(source, Inside(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct Listing* listing = calloc(1, sizeof(struct Listing));
  if (listing == NULL || (listing->Dir = fdopendir(fd)) == NULL) {
    free(listing);
    close(fd);
    return -ENOMEM;
  }
  fi->fh = (uint64_t)(uintptr_t)listing;
  return 0;
}

// One request of the kernel's for each block of names: each takes its time.
static int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                         struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)path;
  (void)flags;
  Pause();
  struct Listing* listing = (struct Listing*)(uintptr_t)fi->fh;
  if (offset != listing->Offset) {
    seekdir(listing->Dir, offset);
    listing->Pending = NULL;
    listing->Offset = offset;
  }
  for (;;) {
    if (listing->Pending == NULL && (listing->Pending = readdir(listing->Dir)) == NULL) break;
    struct stat st;
    memset(&st, 0, sizeof(st));
    st.st_ino = listing->Pending->d_ino;
    st.st_mode = (mode_t)listing->Pending->d_type << 12;
    const off_t next = telldir(listing->Dir);
    if (fill(buffer, listing->Pending->d_name, &st, next, 0) != 0) break;
    listing->Pending = NULL;
    listing->Offset = next;
  }
  return 0;
}

static int ReleaseDirectory(const char* path, struct fuse_file_info* fi) {
  (void)path;
  struct Listing* listing = (struct Listing*)(uintptr_t)fi->fh;
  closedir(listing->Dir);
  free(listing);
  return 0;
}

static void* Start(struct fuse_conn_info* connection, struct fuse_config* config) {
  (void)connection;
  config->use_ino = 1;
  config->nullpath_ok = 1;
  config->hard_remove = 1;  // a removed file that is still open is gone all the same
  config->entry_timeout = 60;
  config->negative_timeout = 0;
  config->attr_timeout = 0;
  return NULL;
}

int main(int argc, char* argv[]) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s SOURCE MOUNTPOINT MILLISECONDS\n", argv[0]);
    return 64;
  }
  source = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (source < 0) {
    perror(argv[1]);
    return 66;
  }
  const long milliseconds = strtol(argv[3], NULL, 10);
  delay.tv_sec = milliseconds / 1000;
  delay.tv_nsec = (milliseconds % 1000) * 1000000L;
  static const struct fuse_operations operations = {
      .getattr = GetAttr,
      .readlink = ReadLink,
      .mknod = MakeNode,
      .mkdir = MakeDirectory,
      .unlink = Unlink,
      .rmdir = RemoveDirectory,
      .symlink = SymbolicLink,
      .rename = Rename,
      .link = Link,
      .chmod = ChangeMode,
      .chown = ChangeOwner,
      .truncate = Truncate,
      .open = Open,
      .read = Read,
      .write = Write,
      .statfs = StatFs,
      .flush = Flush,
      .release = Release,
      .fsync = Sync,
      .opendir = OpenDirectory,
      .readdir = ReadDirectory,
      .releasedir = ReleaseDirectory,
      .init = Start,
      .create = Create,
      .utimens = SetTimes,
  };
  char* fuse_argv[] = {argv[0], "-f", "-s", "-o", "fsname=tolvane-slow,subtype=slow",
                       argv[2], NULL};
  return fuse_main(6, fuse_argv, &operations, NULL);
}
