// The node file read on Linux. Its locks are advisory and stop no read: the words are read under
// read locks of the open file's own, on the run's bytes and on the words, which wait for a run's
// locks and keep the next run off them until the close.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/linux/byte_lock.h"
#include "host/linux/interrupted_call.h"
#include "host/linux/linux_failure.h"
#include "host/linux/node_path.h"
#include "host/node_reader.h"

namespace {

class LinuxNodeReader final : public NodeReader {
 public:
  NodeOpened open(const char* directory, const char* name) override {
    return openNodeForReading(directory, name, fd_);
  }

  FileFailure lockForReading(std::uint32_t offset, std::uint32_t length) override {
    // The wait ends by the clock, from here, whatever each call then takes.
    const double deadline = secondsNow() + kLockWaitSeconds;
    // The run's bytes first, as a run takes them: a run holds them while it writes, and
    // TOVIK.COM, under an emulator, holds only them. Then the words, which a program may hold.
    int error = readLock(kRunLockStart, kRunLockLength, deadline);
    if (error == 0 || meansNoLocks(error)) {
      // No call begun once the wait is over: a slow share's call may have taken it all.
      error = secondsNow() >= deadline ? EAGAIN : readLock(offset, length, deadline);
    }
    return error == 0 || meansNoLocks(error) ? kFileOk : lockFailure(error);
  }

  BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) override {
    auto* at = static_cast<unsigned char*>(bytes);
    std::size_t got = 0;
    while (got < count) {
      const ssize_t read = retried(::pread, fd_, at + got, count - got, offset + got);
      if (read < 0) return {failureOf(errno, FileStep::kUse), got};
      if (read == 0) break;  // the file's end
      got += static_cast<std::size_t>(read);
    }
    return {kFileOk, got};
  }

  // The close lets go of the read locks: an open file's lock goes with its last descriptor, which
  // is this one, and the process's with any of its descriptors on the file.
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Takes a read lock on `count` bytes from `offset` as lockWithin() does, beginning no call once
  // `deadline` is past after the first: 0, or the errno of the last answer. The open file's own
  // lock, which
  // leaves the process's own record locks on the file alone (a board's, were the read ever made
  // in its process); only a kernel older than such locks (3.15) refuses it, with EINVAL, and is
  // asked for locks of the process's from then on.
  int readLock(off_t offset, off_t count, double deadline) {
    int error = lockWithin(fd_, owner_, F_RDLCK, offset, count, deadline);
    if (error == EINVAL && owner_ == LockOwner::kOpenFile) {
      owner_ = LockOwner::kProcess;
      if (secondsNow() >= deadline) return EAGAIN;
      error = lockWithin(fd_, owner_, F_RDLCK, offset, count, deadline);
    }
    return error;
  }

  int fd_ = -1;
  LockOwner owner_ = LockOwner::kOpenFile;
};

}  // namespace

NodeReader& systemNodeReader() {
  static LinuxNodeReader reader;
  return reader;
}
