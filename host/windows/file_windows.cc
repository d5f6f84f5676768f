// The node file through the Win32 file API. Windows' locks are mandatory, so the words are locked
// only for the moment it takes to learn that nobody else holds them, and only the run's byte, far
// past any node.dat's end, stays locked while the run writes: the board may read the words. A
// write to a disk file returns once every byte is written or it fails, so a short one is a full
// disk.
#include <windows.h>

#include "host/file.h"
#include "host/windows/byte_lock.h"
#include "host/windows/ending.h"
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
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      CloseHandle(handle);
      return kPathFileAccessError;  // a device, a pipe: no node file
    }
    handle_ = handle;
    return kFileOk;
  }

  FileFailure guardWords(std::uint32_t offset, std::uint32_t length) override {
    lockStart_ = GetTickCount();  // the wait ends by the clock, whatever a Sleep lasts
    // The run's byte, then the words. Only a file system that answers for both that it keeps no
    // locks lets the run go on without them.
    const DWORD byte = lockWithin(handle_, kRunLockOffset, 1, true, lockStart_);
    if (byte != ERROR_SUCCESS && !meansNoLocks(byte)) return lockFailure(byte);
    locked_ = byte == ERROR_SUCCESS;
    const DWORD words = lockWithin(handle_, offset, length, true, lockStart_);
    if (words == ERROR_SUCCESS) {
      unlockBytes(handle_, offset, length);  // only the check: the board reads on
      // Locks for the words but none for the run's byte is no answer that there are no locks
      // here, and no other run would be kept out.
      if (!locked_) return lockFailure(byte);
    } else if (!meansNoLocks(words)) {
      return lockFailure(words);
    }
    // Only now, until the last word is in: before, Ctrl-C ends the run with no word written.
    enterWords();
    return kFileOk;
  }

  void wordsWritten() override { leaveWords(); }

  void releaseWords() override {
    if (locked_) unlockBytes(handle_, kRunLockOffset, 1);
    locked_ = false;
  }

  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD written = 0;
    // Another program may lock the words after the check: its write is tried again until the
    // lock's wait is over.
    while (!WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_LOCK_VIOLATION || !stillWaiting(lockStart_)) {
        return failureOfWindowsError(error);
      }
      Sleep(20);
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
    releaseWords();
    leaveWords();  // a Ctrl-C that came inside the words ends the run here
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? kFileOk : failureOfWindowsError(GetLastError());
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool locked_ = false;
  DWORD lockStart_ = 0;  // GetTickCount() as guardWords() began
};

}  // namespace

File& systemFile() {
  static WindowsFile file;
  return file;
}
