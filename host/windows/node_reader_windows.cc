// The node file read through the Win32 file API: opened for reading with every share mode. The
// run's byte is locked, shared, for the read, as a run holds it while it writes its words;
// Windows' locks are mandatory, so a read of words that another program holds locked is made
// again until the lock's wait is over.
#include <windows.h>

#include <string>

#include "host/node_reader.h"
#include "host/windows/byte_lock.h"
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

  // The run's byte, which every run holds from before its first word until after the last, so
  // that no floor is read half written: shared, so that readers never wait for each other, and
  // waited for as a run waits for it. A lock on the words refuses the reads, which readAt()
  // waits for; wine's locks refuse no read, so there this lock alone keeps a reading whole.
  FileFailure lockForReading(std::uint32_t, std::uint32_t) override {
    const DWORD error = lockWithin(handle_, kRunLockOffset, 1, false, openedAt_);
    locked_ = error == ERROR_SUCCESS;
    return locked_ || meansNoLocks(error) ? kFileOk : lockFailure(error);
  }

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
        if (!stillWaiting(openedAt_)) return {kPermissionDenied, got};
        Sleep(20);
        continue;
      }
      if (read == 0) break;  // the file's end
      got += read;
    }
    return {kFileOk, got};
  }

  void close() override {
    if (locked_) unlockBytes(handle_, kRunLockOffset, 1);
    locked_ = false;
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

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool locked_ = false;  // the run's byte
  DWORD openedAt_ = 0;
};

}  // namespace

NodeReader& systemNodeReader() {
  static WindowsNodeReader reader;
  return reader;
}
