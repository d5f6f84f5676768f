/* The least a run of "tovikls node" must cost: the same system calls. The node directory opened
 * and looked at, its names read for the node file's in any case, the file opened for reading and
 * looked at, the six bytes of the words read, the file and directory closed, the line written.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  struct stat here, file;
  (void)geteuid(); /* whose directory it is, for the rule on links */
  int dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fstat(dir, &here) != 0) return 1;
  char entries[2048];
  long length;
  while ((length = getdents64(dir, entries, sizeof entries)) > 0) {
    for (long at = 0; at < length;) {
      const struct dirent64* entry = (const struct dirent64*)(entries + at);
      at += entry->d_reclen;
      if (strcasecmp(entry->d_name, "node.dat") == 0) break;
    }
  }
  int fd = openat(dir, "node.dat", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 || fstat(fd, &file) != 0) return 1;
  unsigned char first[4], last[2];
  if (pread(fd, first, sizeof first, 101) != 4 || pread(fd, last, sizeof last, 121) != 2) return 1;
  close(fd);
  close(dir);
  const char line[] = "node: /HS\n";
  return write(1, line, sizeof line - 1) == sizeof line - 1 ? 0 : 1;
}
