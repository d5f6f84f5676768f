// The node file on a Linux file system. Its locks are advisory: the words stay locked from
// guardWords() until the last is written, and the run's bytes keep other runs out through the
// commit until releaseWords(). A lock lasts only while the run holds its one descriptor on the
// file: closing any other drops it.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "host/file.h"
#include "host/linux/byte_lock.h"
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

// Takes the run's write lock on `count` bytes from `offset`, waiting until `deadline`: the
// process's own, as other runs and lockf() take theirs.
int lockBytes(int fd, off_t offset, off_t count, double deadline) {
  return lockWithin(fd, LockOwner::kProcess, F_WRLCK, offset, count, deadline);
}

// Lets go of the lock on `count` bytes from `offset`, 0 for both meaning every byte.
void unlockBytes(int fd, off_t offset, off_t count) {
  setLock(fd, LockOwner::kProcess, F_UNLCK, offset, count);
}

class LinuxFile final : public File {
 public:
  FileFailure openForWriting(const char* name) override { return openNodeForWriting(name, fd_); }

  FileFailure guardWords(std::uint32_t offset, std::uint32_t length) override {
    // The wait ends by the clock, from here, whatever each call then takes.
    const double deadline = secondsNow() + kLockWaitSeconds;
    // A limit on the size of files (ulimit -f) below the last word's end refuses a write at or
    // past it, whatever the file's length: then no word is written at all.
    rlimit size;
    if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY &&
        size.rlim_cur < static_cast<rlim_t>(offset) + length) {
      return kDiskFull;
    }
    // The run's own bytes (see kRunLockStart), then the words, which another program may hold.
    // Only a file system that keeps no locks for either lets the run go on without that one.
    const int byte = lockBytes(fd_, kRunLockStart, kRunLockLength, deadline);
    if (byte != 0 && !meansNoLocks(byte)) return lockFailure(byte);
    locked_ = byte == 0;
    if (secondsNow() >= deadline) return kPermissionDenied;  // a slow share's call took it all
    const int words = lockBytes(fd_, offset, length, deadline);
    if (words != 0 && !meansNoLocks(words)) return lockFailure(words);
    locked_ = locked_ || words == 0;
    wordsOffset_ = offset;
    wordsLength_ = words == 0 ? length : 0;
    // From here until the last word is in, every signal waits, and the kernel holds back even
    // those that name a fault when another process sends them: a real fault of the run's own is
    // delivered. Until here, a signal ends the run with no word written.
    savedSignals_ = blockSignals(kAllSignals);
    holding_ = true;
    return kFileOk;
  }

  void wordsWritten() override {
    // The signals first: the unlock, which a slow share may take a second over, is then a step
    // outside the words like any other, which a signal ends (the kernel drops the lock at exit).
    letSignalsThrough();
    if (wordsLength_ != 0) unlockBytes(fd_, wordsOffset_, wordsLength_);
    wordsLength_ = 0;
  }

  void releaseWords() override {
    if (locked_) unlockBytes(fd_, 0, 0);
    locked_ = false;
    wordsLength_ = 0;
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    const ssize_t written = retried(::pwrite, fd_, bytes, count, static_cast<off_t>(offset));
    if (written == static_cast<ssize_t>(count)) return kFileOk;
    return finishWrite(offset, static_cast<const unsigned char*>(bytes), count, written);
  }

  // The kernel keeps written bytes in its cache and may meet a failing disk only when it writes
  // them back, which close() never reports: only a sync does.
  FileFailure commit() override {
    const int result = retried(syncData, fd_);
    return result < 0 ? failureOf(errno, FileStep::kUse) : kFileOk;
  }

  FileFailure close() override {
    if (fd_ < 0) return kFileOk;
    locked_ = false;  // the close lets go of every lock
    wordsLength_ = 0;
    letSignalsThrough();
    const int result = ::close(fd_);
    fd_ = -1;
    return result < 0 ? failureOf(errno, FileStep::kUse) : kFileOk;
  }

 private:
  // Finishes a write of `count` bytes at `offset` whose first call answered `written`: what it
  // stored in part is made again for the rest. Each call stores a byte or more, or ends the
  // loop, so it ends. Kept apart, so that a whole write costs no more.
  [[gnu::noinline, gnu::cold]] FileFailure finishWrite(std::uint32_t offset,
                                                       const unsigned char* bytes,
                                                       std::size_t count, ssize_t written) {
    for (;;) {
      if (written < 0) return failureOf(errno, FileStep::kUse);
      if (written == 0) return kDiskFull;
      bytes += written;
      count -= static_cast<std::size_t>(written);
      offset += static_cast<std::uint32_t>(written);
      if (count == 0) return kFileOk;
      written = retried(::pwrite, fd_, bytes, count, static_cast<off_t>(offset));
    }
  }

  // Gives back the signal mask that guardWords() found: a signal held back ends the run now.
  void letSignalsThrough() {
    if (!holding_) return;
    holding_ = false;
    setSignalMask(savedSignals_);
  }

  int fd_ = -1;
  bool locked_ = false;   // some lock is held: the run's byte, or the words where it has none
  bool holding_ = false;  // every signal held back, savedSignals_ the mask before
  KernelSignals savedSignals_ = 0;
  std::uint32_t wordsOffset_ = 0;  // the words' lock, while it is held
  std::uint32_t wordsLength_ = 0;
};

LinuxFile gFile;  // made before main, as the console is

}  // namespace

File& systemFile() { return gFile; }
