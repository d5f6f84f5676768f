/* The least a run of "tovik /HS" must cost: the same system calls. Neither a closed pipe nor a
 * file past the size limit must kill it, and the colour waits for a terminal; the lines; the
 * directory read for the node file's name in any case, and the file looked at; the clock read
 * for the lock's wait, the size limit asked, the locks taken and the clock read again, then every
 * signal held back (the kernel's call, as the C library's leaves two out) through the three
 * writes; the signals let through, the words let go, the sync, the run's lock let go; one close.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void line(const char* text) { (void)!write(1, text, strlen(text)); }

int main(void) {
  static const unsigned char one[2] = {1, 0};
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  if (isatty(1)) return 1; /* measured with its output elsewhere */
  line("Tovik  - a TriBBS utility\n");
  line("Sets the slowest caller speed this node accepts\n");
  struct stat here, file;
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fstat(dir, &here) != 0 || here.st_uid != geteuid()) return 1;
  char entries[2048];
  while (getdents64(dir, entries, sizeof entries) > 0) {
  }
  int fd = openat(dir, "node.dat", O_WRONLY | O_CREAT | O_NOFOLLOW, 0666);
  close(dir);
  if (fd < 0 || fstat(fd, &file) != 0) return 1;
  line("\n");
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  struct rlimit size;
  if (getrlimit(RLIMIT_FSIZE, &size) != 0 ||
      (size.rlim_cur != RLIM_INFINITY && size.rlim_cur < 123))
    return 1;
  struct flock run = {.l_type = F_WRLCK,
                      .l_whence = SEEK_SET,
                      .l_start = 1 << 28,
                      .l_len = (1 << 30) + 1 - (1 << 28)};
  struct flock words = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 101, .l_len = 22};
  struct flock all = {.l_type = F_UNLCK, .l_whence = SEEK_SET};
  fcntl(fd, F_SETLK, &run);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (now.tv_sec > start.tv_sec + 3) return 1;
  fcntl(fd, F_SETLK, &words);
  uint64_t ending = ~(uint64_t)0, saved;
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &ending, &saved, sizeof ending);
  (void)!pwrite(fd, one, 2, 101);
  (void)!pwrite(fd, one, 2, 103);
  (void)!pwrite(fd, one, 2, 121);
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &saved, 0, sizeof saved);
  words.l_type = F_UNLCK;
  fcntl(fd, F_SETLK, &words);
  (void)!fdatasync(fd);
  fcntl(fd, F_SETLK, &all);
  line("High Speed only\n");
  close(fd);
  line("\n");
  return 0;
}
