/* The least a run of "tovik /HS" must cost: the same lines, one open, three writes, the sync,
 * one close. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

static void line(const char* text) { (void)!write(1, text, strlen(text)); }

int main(void) {
  static const unsigned char one[2] = {1, 0};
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
