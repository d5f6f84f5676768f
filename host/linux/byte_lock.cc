// host/linux: tovik and tovikls on Linux and the Raspberry Pi, seen by tool/ and run/ only through
// host/'s interfaces. Its rule: system calls on descriptors, no heap but for a long command line,
// and every wait and retry ended by the monotonic clock.
#include "host/linux/byte_lock.h"

#include <fcntl.h>
#include <time.h>

#include <cerrno>

#include "host/linux/interrupted_call.h"
#include "host/linux/linux_failure.h"

namespace {

// Asks again for the lock, which answered `error`, until it is had or answered for good, making
// no call once the monotonic clock has passed `deadline`: 0, or the errno of the last answer.
// Kept apart, so that a lock had at once costs no more.
[[gnu::noinline, gnu::cold]] int waitForLock(int fd, LockOwner owner, short type, off_t offset,
                                             off_t count, double deadline, int error) {
  while (heldByAnother(error) || error == EINTR) {
    if (heldByAnother(error)) {
      const timespec pause = {0, 20L * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    if (secondsNow() >= deadline) break;
    error = setLock(fd, owner, type, offset, count);
  }
  return error;  // had, none here, a failure, or the last refusal of the wait
}

}  // namespace

int setLock(int fd, LockOwner owner, short type, off_t offset, off_t count) {
  struct flock range = {};  // an open file description's lock must name no process
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = count;
  const int command = owner == LockOwner::kOpenFile ? F_OFD_SETLK : F_SETLK;
  return ::fcntl(fd, command, &range) == 0 ? 0 : errno;
}

int lockWithin(int fd, LockOwner owner, short type, off_t offset, off_t count, double deadline) {
  const int error = setLock(fd, owner, type, offset, count);
  return error == 0 ? 0 : waitForLock(fd, owner, type, offset, count, deadline, error);
}

bool heldByAnother(int error) { return error == EACCES || error == EAGAIN; }

// ENOTSUP is EOPNOTSUPP on Linux; EINVAL, as every range asked for is valid, is a file that
// takes none.
bool meansNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

FileFailure lockFailure(int error) {
  return heldByAnother(error) ? kPermissionDenied : failureOf(error, FileStep::kUse);
}
