/* The floor for a scan of outbound directories: list each directory given and stat every
 * entry whose second character is '-', which is all the work any outbound report must do
 * on the disk. Prints the count and total size of the regular files and directories so
 * stated, so that the work cannot be optimised away and a run can be checked.
 *
 * FLOOR_PAUSE_MS=n waits n milliseconds first, as tolvane's logo does in terminal mode: the
 * same listing right after an idle pause is the floor for the time after the logo.
 *
 * A first argument --write=DIR:BYTES,BYTES,... also writes one file of each size into
 * DIR the way a report that must survive a crash or a power cut is written: each to a
 * temporary file, all sent on their way to the disk, each flushed, then renamed over the
 * previous one. That is the least a run must add to the listing to leave its bulletins
 * durably. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kMaxOutputs = 8 };

/* Writes `bytes` bytes of text to a new temporary file in `dir`; its descriptor, or -1. */
static int WriteTemporary(const char* dir, int number, long bytes) {
  char path[4200];
  snprintf(path, sizeof path, "%s/floor-%d.tmp", dir, number);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  static char block[65536];
  memset(block, 'x', sizeof block);
  for (long left = bytes; left > 0;) {
    const long size = left < (long)sizeof block ? left : (long)sizeof block;
    const ssize_t n = write(fd, block, (size_t)size);
    if (n <= 0) return -1;
    left -= n;
  }
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return fd;
}

static int WriteOutputs(const char* request) {
  const char* colon = strchr(request, ':');
  if (colon == NULL) return 2;
  char dir[4096];
  snprintf(dir, sizeof dir, "%.*s", (int)(colon - request), request);
  int fds[kMaxOutputs];
  int count = 0;
  for (const char* size = colon + 1; *size != '\0' && count < kMaxOutputs; count++) {
    char* end;
    fds[count] = WriteTemporary(dir, count, strtol(size, &end, 10));
    if (fds[count] < 0) return 3;
    size = *end == ',' ? end + 1 : end;
  }
  for (int i = 0; i < count; i++) {
    char from[4200];
    char to[4200];
    snprintf(from, sizeof from, "%s/floor-%d.tmp", dir, i);
    snprintf(to, sizeof to, "%s/floor-%d", dir, i);
    if (fsync(fds[i]) != 0 || close(fds[i]) != 0 || rename(from, to) != 0) return 3;
  }
  return 0;
}

int main(int argc, char** argv) {
  const char* pause = getenv("FLOOR_PAUSE_MS");
  if (pause != NULL) {
    const long ms = strtol(pause, NULL, 10);
    const struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
  }
  const char* outputs = NULL;
  int first = 1;
  if (argc > 1 && strncmp(argv[1], "--write=", 8) == 0) {
    outputs = argv[1] + 8;
    first = 2;
  }
  long count = 0;
  long long total = 0;
  for (int i = first; i < argc; i++) {
    DIR* dir = opendir(argv[i]);
    if (dir == NULL) {
      perror(argv[i]);
      return 3;
    }
    const struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
      if (entry->d_name[0] == '\0' || entry->d_name[1] != '-') continue;
      struct stat st;
      if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0) continue;
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      count++;
      total += st.st_size;
    }
    closedir(dir);
  }
  if (outputs != NULL && WriteOutputs(outputs) != 0) {
    perror("--write");
    return 3;
  }
  printf("%ld %lld\n", count, total);
  return 0;
}
