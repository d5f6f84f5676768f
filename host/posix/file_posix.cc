// The node file on a POSIX file system.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "host/file.h"
#include "host/posix/node_path.h"
#include "host/posix/posix_failure.h"

namespace {

// The file's data on its medium; its times may follow later.
int syncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

double secondsNow() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

class PosixFile final : public File {
 public:
  FileFailure openForWriting(const char* name) override { return openNodeForWriting(name, fd_); }

  FileFailure lock(std::uint32_t offset, std::uint32_t length) override {
    // Every signal that may be held back waits until the words are all in; only the faults of
    // the run's own instructions stay, which no other process sends.
    sigset_t held;
    sigfillset(&held);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&held, fault);
    ::sigprocmask(SIG_BLOCK, &held, &savedSignals_);
    holding_ = true;

    double deadline = 0;  // the clock is read only once another holds a lock
    for (;;) {
      // The run's own byte, then the words, whose lock another program may hold.
      int error = lockBytes(fd_, kRunLockOffset, 1);
      if (error == 0) error = lockBytes(fd_, offset, length);
      if (error == 0) return kFileOk;
      if (error != EACCES && error != EAGAIN) return kFileOk;  // no locks here: go on unlocked
      const double now = secondsNow();
      if (deadline == 0) deadline = now + kLockWaitSeconds;
      if (now >= deadline) return kPermissionDenied;
      const timespec pause = {0, 20L * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }

  void unlock() override {
    if (!holding_) return;
    struct flock all = {};
    all.l_type = F_UNLCK;
    all.l_whence = SEEK_SET;
    ::fcntl(fd_, F_SETLK, &all);
    holding_ = false;
    ::sigprocmask(SIG_SETMASK, &savedSignals_, nullptr);  // a signal held back ends it now
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    ssize_t written;
    while ((written = ::pwrite(fd_, bytes, count, static_cast<off_t>(offset))) < 0 &&
           errno == EINTR) {
    }
    if (written < 0 && errno == EFBIG) {
      // Past the limit of a file's size: the signal that the kernel sent with it, held back,
      // would end the run before its report. It is taken back, and the run reports.
      sigset_t tooLarge;
      sigemptyset(&tooLarge);
      sigaddset(&tooLarge, SIGXFSZ);
      const timespec now = {0, 0};
      ::sigtimedwait(&tooLarge, nullptr, &now);
      errno = EFBIG;
    }
    if (written < 0) return failureOf(errno, FileStep::kWrite);
    return static_cast<std::size_t>(written) < count ? kDiskFull : kFileOk;
  }

  // The kernel keeps written bytes in its cache and may meet a failing disk only when it writes
  // them back, which close() never reports: only a sync does.
  FileFailure commit() override {
    int result;
    while ((result = syncData(fd_)) < 0 && errno == EINTR) {
    }
    return result < 0 ? failureOf(errno, FileStep::kWrite) : kFileOk;
  }

  FileFailure close() override {
    if (fd_ < 0) return kFileOk;
    unlock();
    const int result = ::close(fd_);
    fd_ = -1;
    return result < 0 ? failureOf(errno, FileStep::kWrite) : kFileOk;
  }

 private:
  int fd_ = -1;
  bool holding_ = false;
  sigset_t savedSignals_;
};

PosixFile gFile;  // made before main, as the console is

}  // namespace

File& systemFile() { return gFile; }
