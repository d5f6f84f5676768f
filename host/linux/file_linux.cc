// The node file on a Linux file system. Its locks are advisory, so the words stay locked from
// guardWords() to releaseWords(), through the writes and the commit, which stops no reader. A
// lock lasts only while the run holds its one descriptor on the file: closing any other drops it.
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "host/file.h"
#include "host/linux/interrupted_call.h"
#include "host/linux/linux_failure.h"
#include "host/linux/node_path.h"
#include "host/linux/signal_mask.h"

namespace {

// The file's data on its medium; its times may follow later.
int syncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

// Takes the write lock on `count` bytes from `offset`: 0, or the errno of the refusal.
int lockBytes(int fd, off_t offset, off_t count) {
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = count;
  return ::fcntl(fd, F_SETLK, &range) == 0 ? 0 : errno;
}

// True when a lock's refusal `error` says that the file system keeps no locks (NFS without its
// lock daemon, some FUSE and network file systems): the run goes on without them. ENOTSUP is
// EOPNOTSUPP on Linux; EINVAL, as every range asked for is valid, is a file that takes none.
bool meansNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

class LinuxFile final : public File {
 public:
  FileFailure openForWriting(const char* name) override { return openNodeForWriting(name, fd_); }

  FileFailure guardWords(std::uint32_t offset, std::uint32_t length) override {
    const double start = secondsNow();  // the wait's clock, whatever the calls then take
    // A limit on the size of files (ulimit -f) below the last word's end refuses a write at or
    // past it, whatever the file's length: then no word is written at all.
    rlimit size;
    if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY &&
        size.rlim_cur < static_cast<rlim_t>(offset) + length) {
      return kDiskFull;
    }
    // Every signal waits until the words are all in, and the kernel holds back even those that
    // name a fault when another process sends them: a real fault of the run's own is delivered.
    savedSignals_ = blockSignals(kAllSignals);
    holding_ = true;

    for (;;) {
      // The run's own byte, then the words, whose lock another program may hold.
      int error = lockBytes(fd_, kRunLockOffset, 1);
      if (error == 0) error = lockBytes(fd_, offset, length);
      if (error == 0 || meansNoLocks(error)) return kFileOk;
      // Held by another, or interrupted: asked again until the wait is over. Any other answer
      // is a failure that no word may follow.
      const bool held = error == EACCES || error == EAGAIN;
      if (!held && error != EINTR) return failureOf(error, FileStep::kWrite);
      if (secondsNow() - start >= kLockWaitSeconds) {
        return held ? kPermissionDenied : failureOf(error, FileStep::kWrite);
      }
      const timespec pause = {0, 20L * 1000 * 1000};
      if (held) ::nanosleep(&pause, nullptr);
    }
  }

  void releaseWords() override {
    if (!holding_) return;
    struct flock all = {};
    all.l_type = F_UNLCK;
    all.l_whence = SEEK_SET;
    ::fcntl(fd_, F_SETLK, &all);
    holding_ = false;
    setSignalMask(savedSignals_);  // a signal held back ends it now
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    const ssize_t written = retried(::pwrite, fd_, bytes, count, static_cast<off_t>(offset));
    if (written < 0) return failureOf(errno, FileStep::kWrite);
    return static_cast<std::size_t>(written) < count ? kDiskFull : kFileOk;
  }

  // The kernel keeps written bytes in its cache and may meet a failing disk only when it writes
  // them back, which close() never reports: only a sync does.
  FileFailure commit() override {
    const int result = retried(syncData, fd_);
    return result < 0 ? failureOf(errno, FileStep::kWrite) : kFileOk;
  }

  FileFailure close() override {
    if (fd_ < 0) return kFileOk;
    releaseWords();
    const int result = ::close(fd_);
    fd_ = -1;
    return result < 0 ? failureOf(errno, FileStep::kWrite) : kFileOk;
  }

 private:
  int fd_ = -1;
  bool holding_ = false;
  KernelSignals savedSignals_ = 0;
};

LinuxFile gFile;  // made before main, as the console is

}  // namespace

File& systemFile() { return gFile; }
