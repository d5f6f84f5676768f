// The node file on a POSIX file system.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "host/file.h"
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

// True when someone other than `user` may change what `directory` holds: it has another
// owner, or its group or everyone may write it. There a name may have been made to lead
// elsewhere.
bool othersMayWrite(const struct stat& directory, uid_t user) {
  return directory.st_uid != user || (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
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
  FileFailure openForWriting(const char* name) override {
    struct stat here;
    if (::stat(".", &here) != 0) return failureOf(errno, FileStep::kOpen);
    const uid_t user = ::geteuid();
    const bool shared = othersMayWrite(here, user);
    // Non-blocking, so that a FIFO or a device of that name fails instead of hanging.
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    bool created = false;
    int fd;
    if (!shared) {
      fd = ::open(name, flags | O_CREAT, 0666);
    } else {
      // Never through a link that another user may have put here, and never a file made
      // anywhere but here.
      flags |= O_NOFOLLOW;
      fd = ::open(name, flags);
      if (fd < 0 && errno == ENOENT) {
        fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = ::open(name, flags);  // made meanwhile by another
      }
    }
    if (fd < 0) return failureOf(errno, FileStep::kOpen);

    struct stat file;
    const bool refused =
        ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || (shared && file.st_nlink > 1);
    if (refused) {
      ::close(fd);
      return kPathFileAccessError;  // a device, a FIFO, a socket, or a name for another file
    }
    // Root's new file in the board's directory stays the board's, so that the board can go on
    // writing it. A file system without owners refuses, and the run goes on.
    if (created && user == 0 && (here.st_uid != file.st_uid || here.st_gid != file.st_gid)) {
      [[maybe_unused]] int ignored = ::fchown(fd, here.st_uid, here.st_gid);
    }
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

  FileFailure lock() override {
    // A signal that would end the process waits until the words are all in.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &savedSignals_);
    holding_ = true;

    double deadline = 0;  // the clock is read only once another holds a lock
    for (;;) {
      // The run's own byte, then the words, whose lock another program may hold.
      int error = lockBytes(fd_, kRunLockOffset, 1);
      if (error == 0) error = lockBytes(fd_, kWordsOffset, kWordsLength);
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
