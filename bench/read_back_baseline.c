/* The least a run of "tovikls node" must cost: the same system calls. The node directory opened
 * by its path alone, then for reading its names, read for the node file's in any case, and looked
 * at; the file opened by its path alone and looked at, then opened for reading through /proc and
 * looked at; the clock read and the words locked for reading (the open file's own lock), the six
 * bytes of the words read, the file and directory closed, the line written.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  struct stat here, file;
  (void)geteuid(); /* whose directory it is, for the rule on links */
  int path = open(argv[1], O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int dir = openat(path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (path < 0 || dir < 0) return 1;
  char entries[2048];
  long length;
  while ((length = getdents64(dir, entries, sizeof entries)) > 0) {
    for (long at = 0; at < length;) {
      const struct dirent64* entry = (const struct dirent64*)(entries + at);
      at += entry->d_reclen;
      if (strcasecmp(entry->d_name, "node.dat") == 0) break;
    }
  }
  if (fstat(path, &here) != 0) return 1;
  int named = openat(path, "node.dat", O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (named < 0 || fstat(named, &file) != 0 || !S_ISREG(file.st_mode)) return 1;
  char proc[32] = "/proc/self/fd/", digits[12];
  int count = 0;
  for (int rest = named; count == 0 || rest != 0; rest /= 10)
    digits[count++] = (char)('0' + rest % 10);
  char* end = proc + 14;
  while (count > 0) *end++ = digits[--count];
  *end = '\0';
  int fd = open(proc, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  close(named);
  if (fd < 0 || fstat(fd, &file) != 0) return 1;
  close(dir);
  close(path);
  if (argc < 3) { /* "base node unlocked" leaves out the lock alone, to tell what it costs */
    struct timespec start; /* the lock's wait is counted from here */
    clock_gettime(CLOCK_MONOTONIC, &start);
    struct flock run = {.l_type = F_RDLCK,
                        .l_whence = SEEK_SET,
                        .l_start = 1 << 28,
                        .l_len = (1 << 30) + 1 - (1 << 28)};
    struct flock words = {.l_type = F_RDLCK, .l_whence = SEEK_SET, .l_start = 101, .l_len = 22};
    if (fcntl(fd, F_OFD_SETLK, &run) != 0) return 1;
    struct timespec now; /* no call begun once the wait is over */
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (fcntl(fd, F_OFD_SETLK, &words) != 0) return 1;
  }
  unsigned char first[4], last[2];
  if (pread(fd, first, sizeof first, 101) != 4 || pread(fd, last, sizeof last, 121) != 2) return 1;
  close(fd);
  const char line[] = "node: /HS\n";
  return write(1, line, sizeof line - 1) == sizeof line - 1 ? 0 : 1;
}
