// The node file on a POSIX file system.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/file.h"
#include "host/posix/file_failure.h"

namespace {

// The file's data on its medium; its times may follow later.
int syncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

class PosixFile final : public File {
 public:
  FileFailure openForWriting(const char* name) override {
    // Non-blocking, so that a FIFO or a device of that name fails instead of hanging.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return failureOf(errno, FileStep::kOpen);
    if (fd <= STDERR_FILENO) {
      // A standard stream was closed: keep screen text from ever landing in the node file.
      const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      const int error = errno;
      ::close(fd);
      if (high < 0) return failureOf(error, FileStep::kOpen);
      fd = high;
    }
    fd_ = fd;
    return kFileOk;
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    const ssize_t written = ::pwrite(fd_, bytes, count, static_cast<off_t>(offset));
    if (written < 0) return failureOf(errno, FileStep::kWrite);
    return static_cast<std::size_t>(written) < count ? kDiskFull : kFileOk;
  }

  // The kernel keeps written bytes in its cache and may meet a failing disk only when it writes
  // them back, which close() never reports: only a sync does.
  FileFailure commit() override {
    int result;
    while ((result = syncData(fd_)) < 0 && errno == EINTR) {
    }
    // EINVAL: a file that knows no synchronization (a device such as /dev/null) has nothing
    // left to put anywhere.
    if (result < 0 && errno != EINVAL) return failureOf(errno, FileStep::kWrite);
    return kFileOk;
  }

  FileFailure close() override {
    if (fd_ < 0) return kFileOk;
    const int result = ::close(fd_);
    fd_ = -1;
    return result < 0 ? failureOf(errno, FileStep::kWrite) : kFileOk;
  }

 private:
  int fd_ = -1;
};

PosixFile gFile;  // made before main, as the console is

}  // namespace

File& systemFile() { return gFile; }
