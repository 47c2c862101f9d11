/* The floor for a scan of outbound directories: list each directory given and stat every
 * entry whose second character is '-', which is all the work any outbound report must do
 * on the disk. Prints the count and total size of the regular files and directories so
 * stated, so that the work cannot be optimised away and a run can be checked.
 *
 * FLOOR_PAUSE_MS=n waits n milliseconds first, as tolvane's logo does in terminal mode: the
 * same listing right after an idle pause is the floor for the time after the logo. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

int main(int argc, char** argv) {
  const char* pause = getenv("FLOOR_PAUSE_MS");
  if (pause != NULL) {
    const long ms = strtol(pause, NULL, 10);
    const struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
  }
  long count = 0;
  long long total = 0;
  for (int i = 1; i < argc; i++) {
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
  printf("%ld %lld\n", count, total);
  return 0;
}
