/*
 * Forks a child that takes an fcntl record lock, with a pipe that keeps the constructor waiting
 * until the child has the lock or has failed.
 */
#include "tests/linux/lock_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

Holder::Holder(const std::filesystem::path& node, off_t offset, off_t count, short type,
               double seconds) {
  int ready[2];
  if (pipe(ready) != 0) abort();
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(node.c_str(), type == F_WRLCK ? O_WRONLY : O_RDONLY);
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = count;
    if (fd < 0 || fcntl(fd, F_SETLK, &range) != 0) _exit(1);
    if (write(ready[1], "!", 1) != 1) _exit(1);
    usleep(static_cast<useconds_t>(seconds * 1e6));
    _exit(0);
  }
  // With this copy of the write end closed, a child that exits without sending its byte gives end
  // of file below, so held_ becomes false instead of the read blocking.
  close(ready[1]);
  char byte;
  held_ = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
}

Holder::~Holder() {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}
