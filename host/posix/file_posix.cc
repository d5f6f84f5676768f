// The node file on a POSIX file system.
#include <dirent.h>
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

// True when `a` and `b` are the same name but for the case of ASCII letters.
bool sameIgnoringCase(const char* a, const char* b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (; *a != '\0' && lower(*a) == lower(*b); ++a, ++b) {
  }
  return *a == '\0' && *b == '\0';
}

// How many names in the directory `dir` are `name` in some case: DOS programs under DOSBox make
// NODE.DAT, where a Linux program would look for node.dat. The first goes into `found`. On a
// failure to read the directory, minus its errno. Read with the kernel's own call into a buffer
// on the stack, as the C library's directory stream would take one from the heap.
int countNamesLike(int dir, const char* name, char (&found)[256]) {
  alignas(dirent64) char entries[2048];
  int count = 0;
  ssize_t length;
  while ((length = ::getdents64(dir, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (!sameIgnoringCase(entry->d_name, name)) continue;
      if (count++ == 0) {
        char* to = found;
        for (const char* from = entry->d_name; (*to++ = *from++) != '\0';) {
        }
      }
    }
  }
  return length < 0 ? -errno : count;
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
    // The directory is held open, so that the names read in it and the file opened are in the
    // same directory. One that may be entered but not read is searched by the exact name alone.
    int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool readable = dir >= 0;
    if (!readable && errno == EACCES) dir = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return failureOf(errno, FileStep::kOpen);
    const FileFailure failure = openIn(dir, readable, name);
    ::close(dir);
    return failure;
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
  // Opens the node file `name` in `dir`, under the name it has there in whatever case when
  // `readable` lets the directory be read.
  FileFailure openIn(int dir, bool readable, const char* name) {
    struct stat here;
    if (::fstat(dir, &here) != 0) return failureOf(errno, FileStep::kOpen);
    char found[256];
    if (readable) {
      const int count = countNamesLike(dir, name, found);
      if (count < 0) return failureOf(-count, FileStep::kOpen);
      // Two names in different cases: the board may read either, so no word could be trusted.
      if (count > 1) return kPathFileAccessError;
      if (count == 1) name = found;
    }
    const uid_t user = ::geteuid();
    const bool shared = othersMayWrite(here, user);
    // Non-blocking, so that a FIFO or a device of that name fails instead of hanging.
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    bool created = false;
    int fd;
    if (!shared) {
      fd = ::openat(dir, name, flags | O_CREAT, 0666);
    } else {
      // Never through a link that another user may have put here, and never a file made
      // anywhere but here.
      flags |= O_NOFOLLOW;
      fd = ::openat(dir, name, flags);
      if (fd < 0 && errno == ENOENT) {
        fd = ::openat(dir, name, flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = ::openat(dir, name, flags);  // made meanwhile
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

  int fd_ = -1;
  bool holding_ = false;
  sigset_t savedSignals_;
};

PosixFile gFile;  // made before main, as the console is

}  // namespace

File& systemFile() { return gFile; }
