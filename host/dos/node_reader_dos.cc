// The node file read through DOS's handle services: opened for reading only and denying nobody,
// never locked. SHARE's locks are mandatory for reads too, so a read of words that another
// program holds locked is made again until the lock's wait is over.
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

  // Mandatory locks here refuse a read of locked words, which readAt() waits for: no lock needed.
  FileFailure lockForReading(std::uint32_t, std::uint32_t) override { return kFileOk; }

  BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) override {
    DosAnswer answer;
    for (;;) {
      forgetCriticalError();
      answer = dosSeek(handle_, offset);
      if (!answer.failed) answer = dosRead(handle_, bytes, count);
      if (!answer.failed) break;
      const unsigned error = lastDosError();
      if (error != kDosLockViolation) return {failureOfDosError(error, DosStep::kWrite), 0};
      if (lockWait_.now() >= ticksIn(kLockWaitSeconds * 1000UL)) return {kPermissionDenied, 0};
      releaseTimeSlice();  // to the node that holds the lock, under a multitasker
    }
    return {kFileOk, answer.value};  // DOS reads all that the file holds of them at once
  }

  void close() override {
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
  TicksWaited lockWait_;  // from open()
};

DosNodeReader gReader;

}  // namespace

NodeReader& systemNodeReader() { return gReader; }
