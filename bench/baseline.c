/* The least a run of "tovik /HS" must cost: the same system calls (a closed pipe must not kill
 * it, the colour waits for a terminal; the same lines, one open, three writes, the sync, one
 * close). */
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

static void line(const char* text) { (void)!write(1, text, strlen(text)); }

int main(void) {
  static const unsigned char one[2] = {1, 0};
  signal(SIGPIPE, SIG_IGN);
  if (isatty(1)) return 1; /* measured with its output elsewhere */
  line("Tovik  - a TriBBS utility\n");
  line("Sets the slowest caller speed this node accepts\n");
  int fd = open("node.dat", O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return 1;
  line("\n");
  (void)!pwrite(fd, one, 2, 101);
  (void)!pwrite(fd, one, 2, 103);
  (void)!pwrite(fd, one, 2, 121);
  (void)!fdatasync(fd);
  line("High Speed only\n");
  close(fd);
  line("\n");
  return 0;
}
