// The node file read on Linux. Its locks are advisory and stop no read: the words are read under a
// read lock of the open file's own, which waits for a run's lock on them and keeps the next run
// off them until the close.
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
    const NodeOpen opened = openNodeForReading(directory, name);
    fd_ = opened.fd;
    return {opened.found, opened.failure};
  }

  FileFailure lockForReading(std::uint32_t offset, std::uint32_t length) override {
    // The wait ends by the clock, from here, whatever each call then takes.
    const double deadline = secondsNow() + kLockWaitSeconds;
    // The open file's own lock, which leaves the process's own record locks on the file alone
    // (a board's, were the read ever made in its process); only a kernel older than such locks
    // (3.15) refuses it, with EINVAL, and is asked for a lock of the process's.
    int error = lockWithin(fd_, LockOwner::kOpenFile, F_RDLCK, offset, length, deadline);
    if (error == EINVAL) {
      if (secondsNow() >= deadline) return kPermissionDenied;  // a slow share's call took it all
      error = lockWithin(fd_, LockOwner::kProcess, F_RDLCK, offset, length, deadline);
    }
    return error == 0 || meansNoLocks(error) ? kFileOk : lockFailure(error);
  }

  BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) override {
    auto* at = static_cast<unsigned char*>(bytes);
    std::size_t got = 0;
    while (got < count) {
      const ssize_t read = retried(::pread, fd_, at + got, count - got, offset + got);
      if (read < 0) return {failureOf(errno, FileStep::kWrite), got};
      if (read == 0) break;  // the file's end
      got += static_cast<std::size_t>(read);
    }
    return {kFileOk, got};
  }

  // The close lets go of the read lock: an open file's lock goes with its last descriptor, which
  // is this one, and the process's with any of its descriptors on the file.
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

NodeReader& systemNodeReader() {
  static LinuxNodeReader reader;
  return reader;
}
