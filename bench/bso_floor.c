/* The floor for a report of a BinkleyTerm-style outbound: list the base folder, its zone
 * folders (base.zzz, siblings of the base) and the points' folders (NNNNnnnn.pnt) in them,
 * look at (stat) every netmail packet (*.?ut), read every flow file (*.?lo) and look at each
 * file that a line still to send names, once; and with a list of file boxes, list each box
 * root and the folders in it and each node's box, and look at every entry of those boxes.
 * That is the least any report of the queue's bytes must ask of the kernel; it writes
 * nothing. Prints the number of packets, referenced regular files and box files so looked
 * at and their total size, so that the work cannot be optimised away and a run can be
 * checked.
 *
 *   bso_floor BASE... [--boxes LIST]
 *
 * LIST has a line "root FOLDER" for each box root and "box FOLDER" for each node's box.
 * Entries whose names begin with "." are no part of a box.
 *
 * Lines may end with LF or CR LF; "~" and "!" mark a line already sent; "#", "^", "-" and
 * "@" are the actions after sending. Paths are absolute host paths or relative to the flow
 * file's folder (drive letters are left to the program that maps them).
 *
 * For diagnosis, each of these variables (set to anything) adds one piece of work that a
 * reader may do beyond the floor, so that its cost can be measured side by side:
 *   BSO_FLOOR_FULL_PATHS   packets and flow files by their whole path, not relative to the
 *                          open folder
 *   BSO_FLOOR_STAT_FIRST   each flow file looked at (stat) before it is opened
 *   BSO_FLOOR_READ_TO_END  each flow file read once more, until a read gives nothing */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static long count;
static long long total;
static int full_paths, stat_first, read_to_end;
static char folder_path[4096]; /* the folder being listed, for BSO_FLOOR_FULL_PATHS */

/* The name of an entry of the folder being listed, as the call takes it. */
static const char* entry_path(const char* name, char* buffer, size_t size) {
  if (!full_paths) return name;
  snprintf(buffer, size, "%s/%s", folder_path, name);
  return buffer;
}

static void look_at(int dir_fd, const char* path) {
  struct stat st;
  if (fstatat(dir_fd, path, &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
  count++;
  total += st.st_size;
}

static void read_flow(int dir_fd, const char* name) {
  char buffer[8192];
  const char* path = entry_path(name, buffer, sizeof buffer);
  struct stat st;
  if (stat_first && fstatat(dir_fd, path, &st, 0) != 0) return;
  const int fd = openat(dir_fd, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  char* text = NULL;
  ssize_t got = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (text = malloc(st.st_size + 1)) != NULL) {
    got = read(fd, text, st.st_size);
    char more[1];
    if (read_to_end && got > 0) (void)!read(fd, more, sizeof more);
  }
  close(fd);
  if (got <= 0) {
    free(text);
    return;
  }
  text[got] = '\0';
  for (char* line = text; line < text + got;) {
    char* end = memchr(line, '\n', (size_t)(text + got - line));
    if (end == NULL) end = text + got;
    char* next = end + 1;
    if (end > line && end[-1] == '\r') end--;
    *end = '\0';
    if (*line == '#' || *line == '^' || *line == '-' || *line == '@') line++;
    if (*line != '\0' && *line != '~' && *line != '!') look_at(dir_fd, line);
    line = next;
  }
  free(text);
}

/* Entries NNNNnnnn.ext: 8 hex digits, a dot, 3 characters. */
static int bso_name(const char* name) {
  for (int i = 0; i < 8; i++) {
    if (!isxdigit((unsigned char)name[i])) return 0;
  }
  return name[8] == '.' && strlen(name) == 12;
}

static void scan_folder(const char* path, int points) {
  DIR* dir = opendir(path);
  if (dir == NULL) {
    perror(path);
    exit(3);
  }
  snprintf(folder_path, sizeof folder_path, "%s", path);
  const struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    const char* name = entry->d_name;
    if (!bso_name(name)) continue;
    const char* ext = name + 9;
    const char flavour = (char)tolower((unsigned char)ext[0]);
    if (strcasecmp(ext + 1, "ut") == 0 && strchr("icdoh", flavour) != NULL) {
      char buffer[8192];
      look_at(dirfd(dir), entry_path(name, buffer, sizeof buffer));
    } else if (strcasecmp(ext + 1, "lo") == 0 && strchr("icdfh", flavour) != NULL) {
      read_flow(dirfd(dir), name);
    } else if (points && strcasecmp(ext, "pnt") == 0 &&
               (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)) {
      char sub[4096];
      snprintf(sub, sizeof sub, "%s/%s", path, name);
      scan_folder(sub, 0);
      snprintf(folder_path, sizeof folder_path, "%s", path);
    }
  }
  closedir(dir);
}

/* The base and its zone folders: the siblings named base.zzz (hex digits). */
static void scan_base(const char* base) {
  char parent[4096];
  snprintf(parent, sizeof parent, "%s", base);
  char* slash = strrchr(parent, '/');
  const char* stem = slash != NULL ? slash + 1 : parent;
  const size_t stem_length = strlen(stem);
  if (slash != NULL) *slash = '\0';
  DIR* dir = opendir(slash != NULL ? (slash == parent ? "/" : parent) : ".");
  if (dir == NULL) {
    perror(base);
    exit(3);
  }
  const struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    const char* name = entry->d_name;
    if (strncasecmp(name, stem, stem_length) != 0) continue;
    const char* zone = name + stem_length;
    if (*zone != '\0' &&
        (*zone != '.' || strspn(zone + 1, "0123456789abcdefABCDEF") != strlen(zone + 1) ||
         zone[1] == '\0')) {
      continue;
    }
    char folder[8192];
    snprintf(folder, sizeof folder, "%s/%s", slash != NULL ? parent : ".", name);
    scan_folder(folder, 1);
  }
  closedir(dir);
}

/* Every entry of a box that is no folder and whose name does not begin with ".". */
static void scan_box(int parent_fd, const char* path) {
  const int fd = openat(parent_fd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? NULL : fdopendir(fd);
  if (dir == NULL) {
    if (fd >= 0) close(fd);
    return;
  }
  const struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] != '.' && entry->d_type != DT_DIR) look_at(dirfd(dir), entry->d_name);
  }
  closedir(dir);
}

/* Each folder in a box root is a box. */
static void scan_box_root(const char* path) {
  DIR* dir = opendir(path);
  if (dir == NULL) {
    perror(path);
    exit(3);
  }
  const struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    const unsigned char type = entry->d_type;
    if (entry->d_name[0] == '.' || (type != DT_DIR && type != DT_UNKNOWN && type != DT_LNK)) {
      continue;
    }
    scan_box(dirfd(dir), entry->d_name);
  }
  closedir(dir);
}

static void scan_boxes(const char* list) {
  FILE* in = fopen(list, "r");
  if (in == NULL) {
    perror(list);
    exit(2);
  }
  char line[8192];
  while (fgets(line, sizeof line, in) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    if (strncmp(line, "root ", 5) == 0) scan_box_root(line + 5);
    if (strncmp(line, "box ", 4) == 0) scan_box(AT_FDCWD, line + 4);
  }
  fclose(in);
}

int main(int argc, char** argv) {
  full_paths = getenv("BSO_FLOOR_FULL_PATHS") != NULL;
  stat_first = getenv("BSO_FLOOR_STAT_FIRST") != NULL;
  read_to_end = getenv("BSO_FLOOR_READ_TO_END") != NULL;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--boxes") == 0 && i + 1 < argc) {
      scan_boxes(argv[++i]);
    } else {
      scan_base(argv[i]);
    }
  }
  printf("%ld %lld\n", count, total);
  return 0;
}
