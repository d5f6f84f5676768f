// The node file read through the Win32 file API: opened for reading with every share mode, and
// never locked. Windows' locks are mandatory, so a read of words that another program holds
// locked is made again until the lock's wait is over.
#include <windows.h>

#include <string>

#include "host/node_reader.h"
#include "host/windows/windows_failure.h"

namespace {

class WindowsNodeReader final : public NodeReader {
 public:
  NodeOpened open(const char* directory, const char* name) override {
    openedAt_ = GetTickCount();  // a refused read waits by the clock, whatever a Sleep lasts
    // A backslash between them, unless the folder ends in one or is a drive's current folder.
    std::string path = directory;
    if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') {
      path += '\\';
    }
    path += name;
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return notOpened(path, GetLastError());
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      CloseHandle(handle);
      return {NodeFound::kFailed, kPathFileAccessError};  // a device, a pipe: as tovik refuses it
    }
    handle_ = handle;
    return {NodeFound::kOpened, kFileOk};
  }

  // Mandatory locks here refuse a read of locked words, which readAt() waits for: no lock needed.
  FileFailure lockForReading(std::uint32_t, std::uint32_t) override { return kFileOk; }

  BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) override {
    std::size_t got = 0;
    while (got < count) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset + got);
      DWORD read = 0;
      if (!ReadFile(handle_, static_cast<char*>(bytes) + got, static_cast<DWORD>(count - got),
                    &read, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        if (error != ERROR_LOCK_VIOLATION) return {failureOfWindowsError(error), got};
        if (!stillWaiting()) return {kPermissionDenied, got};
        Sleep(20);
        continue;
      }
      if (read == 0) break;  // the file's end
      got += read;
    }
    return {kFileOk, got};
  }

  void close() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  // What stands at `path`, which failed to open with `error`.
  static NodeOpened notOpened(const std::string& path, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND) return {NodeFound::kNone, kFileOk};
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {NodeFound::kDirectory, kFileOk};
    }
    return {NodeFound::kFailed, failureOfWindowsError(error)};
  }

  // True while the lock's wait, from open(), is not over; the tick count's wrap is counted across.
  bool stillWaiting() const { return GetTickCount() - openedAt_ < kLockWaitSeconds * 1000UL; }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD openedAt_ = 0;
};

}  // namespace

NodeReader& systemNodeReader() {
  static WindowsNodeReader reader;
  return reader;
}
