// The node file through the Win32 file API.
#include <windows.h>

#include "host/file.h"
#include "host/windows/windows_failure.h"

namespace {

class WindowsFile final : public File {
 public:
  FileFailure openForWriting(const char* name) override {
    // Write access only, every share mode (no restriction), created when absent, never truncated.
    const HANDLE handle =
        CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failureOfWindowsError(GetLastError());
    handle_ = handle;
    return kFileOk;
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD written = 0;
    if (!WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, &at)) {
      return failureOfWindowsError(GetLastError());
    }
    return written < count ? kDiskFull : kFileOk;
  }

  // Windows keeps written bytes in its cache and may meet a failing disk only when it writes
  // them back, which CloseHandle never reports.
  FileFailure commit() override {
    return FlushFileBuffers(handle_) ? kFileOk : failureOfWindowsError(GetLastError());
  }

  FileFailure close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return kFileOk;
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? kFileOk : failureOfWindowsError(GetLastError());
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

File& systemFile() {
  static WindowsFile file;
  return file;
}
