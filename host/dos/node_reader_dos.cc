// The node file read through DOS's handle services: opened for reading only and denying nobody.
// The run's byte is locked for the read, as a run holds it while it writes its words; SHARE's
// locks are mandatory for reads too, so a read of words that another program holds locked is
// made again until the lock's wait is over.
#include "host/dos/byte_lock.h"
#include "host/dos/critical_error.h"
#include "host/dos/dos_calls.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_failure.h"
#include "host/node_reader.h"

namespace {

constexpr unsigned kReadOnlyDenyNone = 0x40;
constexpr unsigned kNoHandle = 0xFFFF;

class DosNodeReader final : public NodeReader {
 public:
  NodeOpened open(const char* directory, const char* name) override {
    // DOS before 3.0 knows no sharing modes, and tovik runs on none of it.
    if (dosVersion() < kDos30) return {NodeFound::kFailed, kAdvancedFeatureUnavailable};
    if (!join(directory, name)) return {NodeFound::kFailed, kPathNotFound};
    lockWait_.start();
    forgetCriticalError();
    const DosAnswer opened = dosOpen(path_, kReadOnlyDenyNone);
    if (opened.failed) return notOpened(lastDosError());
    if ((dosDeviceInfo(opened.value) & kIsDevice) != 0) {
      dosClose(opened.value);
      return {NodeFound::kFailed, kPathFileAccessError};  // a device: as tovik refuses it
    }
    handle_ = opened.value;
    return {NodeFound::kOpened, kFileOk};
  }

  // The run's byte, which every run holds from before its first word until after the last, so
  // that no floor is read half written: waited for as a run waits for it. A lock on the words
  // refuses the reads, which readAt() waits for. Without SHARE there are no locks to wait for.
  FileFailure lockForReading(std::uint32_t, std::uint32_t) override {
    forgetCriticalError();  // a critical error met by the lock call is its failure
    const unsigned error = lockWithin(handle_, kRunLockOffset, 1, lockWait_);
    locked_ = error == 0;
    return error == 0 || error == kDosInvalidFunction ? kFileOk : lockFailure(error);
  }

  BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) override {
    const DosAnswer answer =
        transferWithin(handle_, offset, bytes, static_cast<unsigned>(count), false, lockWait_);
    if (answer.failed) return {failureOfDosError(answer.value, DosStep::kUse), 0};
    return {kFileOk, answer.value};  // DOS reads all that the file holds of them at once
  }

  // DOS must be told to let go of a lock before the handle's close.
  void close() override {
    if (locked_) dosLock(handle_, kRunLockOffset, 1, true);
    locked_ = false;
    if (handle_ != kNoHandle) dosClose(handle_);
    handle_ = kNoHandle;
  }

 private:
  // Makes path_ `directory`, a backslash unless it ends in a separator or a drive's colon (or is
  // empty), and `name`: false when that is longer than DOS takes.
  bool join(const char* directory, const char* name) {
    unsigned length = 0;
    const auto append = [&](const char* text) {
      for (; *text != '\0'; ++text) {
        if (length + 1 >= sizeof path_) return false;
        path_[length++] = *text;
      }
      return true;
    };
    if (!append(directory)) return false;
    const char last = length > 0 ? path_[length - 1] : '\\';
    if (last != '\\' && last != '/' && last != ':' && !append("\\")) return false;
    if (!append(name)) return false;
    path_[length] = '\0';
    return true;
  }

  // What stands at path_, which failed to open with DOS's `error`.
  NodeOpened notOpened(unsigned error) {
    if (error == kDosFileNotFound) return {NodeFound::kNone, kFileOk};
    if (error == kDosAccessDenied) {
      const DosAnswer attributes = dosAttributes(path_);
      if (!attributes.failed && (attributes.value & kIsDirectory) != 0) {
        return {NodeFound::kDirectory, kFileOk};
      }
    }
    return {NodeFound::kFailed, failureOfDosError(error, DosStep::kOpen)};
  }

  char path_[128];  // DOS takes no longer name
  unsigned handle_ = kNoHandle;
  bool locked_ = false;   // the run's byte
  TicksWaited lockWait_;  // from open()
};

DosNodeReader gReader;

}  // namespace

NodeReader& systemNodeReader() { return gReader; }
