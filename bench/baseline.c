/* The least a run of "tovik /HS" must cost: the same system calls. A closed pipe must not kill
 * it, and the colour waits for a terminal; the lines; the directory read for the node file's
 * name in any case, and the file looked at; the signals held back and the locks taken around
 * the three writes and the sync; one close. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

static void line(const char* text) { (void)!write(1, text, strlen(text)); }

int main(void) {
  static const unsigned char one[2] = {1, 0};
  signal(SIGPIPE, SIG_IGN);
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
  sigset_t ending, saved;
  sigfillset(&ending);
  sigprocmask(SIG_BLOCK, &ending, &saved);
  struct flock run = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 1 << 30, .l_len = 1};
  struct flock words = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 101, .l_len = 22};
  struct flock all = {.l_type = F_UNLCK, .l_whence = SEEK_SET};
  fcntl(fd, F_SETLK, &run);
  fcntl(fd, F_SETLK, &words);
  (void)!pwrite(fd, one, 2, 101);
  (void)!pwrite(fd, one, 2, 103);
  (void)!pwrite(fd, one, 2, 121);
  (void)!fdatasync(fd);
  fcntl(fd, F_SETLK, &all);
  sigprocmask(SIG_SETMASK, &saved, 0);
  line("High Speed only\n");
  close(fd);
  line("\n");
  return 0;
}
