// The node file through DOS's handle services. SHARE's locks are mandatory, so the words are
// locked only for the moment it takes to learn that nobody else holds them, and only the run's
// byte, far past any node.dat's end, stays locked while the run writes: the board may read the
// words. Without SHARE there are no locks. DOS stores fewer bytes than asked only on a full disk,
// so a short write is Disk full at once.
#include "host/dos/byte_lock.h"
#include "host/dos/critical_error.h"
#include "host/dos/dos_calls.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_failure.h"
#include "host/file.h"

namespace {

constexpr unsigned kWriteOnlyDenyNone = 0x41;
constexpr unsigned kNoHandle = 0xFFFF;

// The failure behind the service that has just failed in `step`: the critical error that it
// met, if it met one since forgetCriticalError, else DOS's extended error.
FileFailure failed(DosStep step) { return failureOfDosError(lastDosError(), step); }

class DosFile final : public File {
 public:
  FileFailure openForWriting(const char* name) override {
    // DOS before 3.0 knows neither write-only opens with sharing modes nor create-new.
    if (dosVersion() < kDos30) return kAdvancedFeatureUnavailable;
    forgetCriticalError();
    DosAnswer opened = dosOpen(name, kWriteOnlyDenyNone);
    if (opened.failed && opened.value == kDosFileNotFound) {
      // Create-new never truncates a file that another program made in the meantime.
      const DosAnswer created = dosCreateNew(name);
      if (created.failed && created.value != kDosFileExists) return failed(DosStep::kCreate);
      if (!created.failed) dosClose(created.value);
      opened = dosOpen(name, kWriteOnlyDenyNone);
    }
    if (opened.failed) return failed(DosStep::kOpen);
    // A name that a loaded driver answers to is a device, not a node file.
    FileFailure refused = kPathFileAccessError;
    if ((dosDeviceInfo(opened.value) & kIsDevice) == 0) {
      // Where the file ends, which only a seek tells without reading it: see writeAt.
      const DosAnswer end = dosSeek(opened.value, 0, true);
      if (!end.failed) {
        handle_ = opened.value;
        length_ = end.value;
        return kFileOk;
      }
      refused = failed(DosStep::kOpen);
    }
    dosClose(opened.value);
    return refused;
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    // A write past the end leaves in the gap whatever the free cluster or DOS's buffer held,
    // so the gap gets zeros first.
    static unsigned char zeros[128];
    while (length_ < offset) {
      const std::uint32_t gap = offset - length_;
      const FileFailure failure = put(length_, zeros, gap < sizeof zeros ? gap : sizeof zeros);
      if (failure != kFileOk) return failure;
    }
    return put(offset, bytes, count);
  }

  FileFailure guardWords(std::uint32_t offset, std::uint32_t length) override {
    // The run's byte, then the words. No SHARE answers that there are no locks: only that
    // answer, for both, lets the run go on without them. DOS holds Ctrl-Break through the
    // whole run, so nothing here needs holding back.
    forgetCriticalError();  // a critical error met by a lock call is its failure
    lockWait_.start();
    unsigned error = lockWithin(handle_, kRunLockOffset, 1, lockWait_);
    locked_ = error == 0;
    if (error == 0 || error == kDosInvalidFunction) {
      error = lockWithin(handle_, offset, length, lockWait_);
      if (error == 0) {
        dosLock(handle_, offset, length, true);  // only the check: the board reads on
        // Locks for the words but "no SHARE" for the run's byte is no answer that there are no
        // locks here, and no other run would be kept out.
        return locked_ ? kFileOk : failureOfDosError(kDosInvalidFunction, DosStep::kUse);
      }
    }
    return error == kDosInvalidFunction ? kFileOk : lockFailure(error);
  }

  void wordsWritten() override {}  // the words are not locked while they are written

  void releaseWords() override {
    if (locked_) dosLock(handle_, kRunLockOffset, 1, true);
    locked_ = false;
  }

  FileFailure commit() override {
    forgetCriticalError();
    return dosCommitHandle(handle_) ? kFileOk : failed(DosStep::kUse);
  }

  FileFailure close() override {
    if (handle_ == kNoHandle) return kFileOk;
    releaseWords();
    const unsigned handle = handle_;
    handle_ = kNoHandle;
    forgetCriticalError();
    return dosClose(handle).failed ? failed(DosStep::kUse) : kFileOk;
  }

 private:
  // Writes `count` bytes at `offset`, where the file is already at least `offset` long. A write
  // that another program's lock refuses, taken after the check, is made again until the lock's
  // wait is over.
  FileFailure put(std::uint32_t offset, const void* bytes, unsigned count) {
    const DosAnswer answer = transferWithin(handle_, offset, bytes, count, true, lockWait_);
    if (answer.failed) return failureOfDosError(answer.value, DosStep::kUse);
    if (answer.value < count) return kDiskFull;
    if (offset + count > length_) length_ = offset + count;
    return kFileOk;
  }

  unsigned handle_ = kNoHandle;
  bool locked_ = false;
  std::uint32_t length_ = 0;  // the file's length, as far as this run knows it
  TicksWaited lockWait_;      // from the start of guardWords()
};

DosFile gFile;

}  // namespace

File& systemFile() { return gFile; }
