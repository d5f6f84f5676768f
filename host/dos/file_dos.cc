// The node file through DOS's handle services.
#include "host/dos/critical_error.h"
#include "host/dos/dos_calls.h"
#include "host/dos/dos_failure.h"
#include "host/file.h"

namespace {

constexpr unsigned kWriteOnlyDenyNone = 0x41;
constexpr unsigned kFileNotFound = 0x02;
constexpr unsigned kFileExists = 0x50;
constexpr unsigned kNoHandle = 0xFFFF;

// Runs one file service; a failure's value becomes the extended error code behind it.
template <typename Service>
DosAnswer attempt(Service service) {
  forgetCriticalError();
  DosAnswer answer = service();
  if (answer.failed) answer.value = lastDosError();
  return answer;
}

class DosFile final : public File {
 public:
  FileFailure openForWriting(const char* name) override {
    // DOS before 3.0 knows neither write-only opens with sharing modes nor create-new.
    version_ = dosVersion();
    if (version_ < 0x300) return kAdvancedFeatureUnavailable;
    const auto open = [name] { return dosOpen(name, kWriteOnlyDenyNone); };
    DosAnswer opened = attempt(open);
    if (opened.failed && opened.value == kFileNotFound) {
      // Create-new never truncates a file that another program made in the meantime.
      const DosAnswer created = attempt([name] { return dosCreateNew(name); });
      if (created.failed && created.value != kFileExists) {
        return failureOfDosError(created.value, DosStep::kCreate);
      }
      if (!created.failed) dosClose(created.value);
      opened = attempt(open);
    }
    if (opened.failed) return failureOfDosError(opened.value, DosStep::kOpen);
    handle_ = opened.value;
    return kFileOk;
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    DosAnswer answer = attempt([this, offset] { return dosSeek(handle_, offset); });
    if (!answer.failed) {
      answer = attempt([this, bytes, count] { return dosWrite(handle_, bytes, count); });
    }
    if (answer.failed) return failureOfDosError(answer.value, DosStep::kWrite);
    return answer.value < count ? kDiskFull : kFileOk;
  }

  FileFailure commit() override {
    // Before DOS 3.3, closing a second handle on the file writes out what the first wrote.
    DosAnswer answer;
    if (version_ >= 0x31E) {
      answer = attempt([this] { return dosCommit(handle_); });
    } else {
      answer = attempt([this] { return dosDuplicate(handle_); });
      const unsigned second = answer.value;
      if (!answer.failed) answer = attempt([second] { return dosClose(second); });
    }
    return answer.failed ? failureOfDosError(answer.value, DosStep::kWrite) : kFileOk;
  }

  FileFailure close() override {
    if (handle_ == kNoHandle) return kFileOk;
    const unsigned handle = handle_;
    handle_ = kNoHandle;
    const DosAnswer answer = attempt([handle] { return dosClose(handle); });
    return answer.failed ? failureOfDosError(answer.value, DosStep::kWrite) : kFileOk;
  }

 private:
  unsigned handle_ = kNoHandle;
  unsigned version_ = 0;
};

DosFile gFile;

}  // namespace

File& systemFile() { return gFile; }
