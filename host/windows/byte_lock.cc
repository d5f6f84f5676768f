// host/windows: tovik.exe and tovikls.exe, cross-built with mingw-w64, seen by tool/ and run/ only
// through host/'s interfaces. Its rule: the Win32 API itself, and as its locks are mandatory, none
// held on the words longer than it takes to learn that nobody else holds them.
#include "host/windows/byte_lock.h"

#include "host/windows/windows_failure.h"

namespace {

bool heldByAnother(DWORD error) {
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

}  // namespace

DWORD lockWithin(HANDLE file, DWORD offset, DWORD count, bool exclusive, DWORD start) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  DWORD error = ERROR_LOCK_VIOLATION;
  while (stillWaiting(start)) {
    OVERLAPPED at = {};
    at.Offset = offset;
    if (LockFileEx(file, flags, 0, count, 0, &at)) return ERROR_SUCCESS;
    error = GetLastError();
    if (!heldByAnother(error)) break;
    Sleep(20);
  }
  return error;
}

void unlockBytes(HANDLE file, DWORD offset, DWORD count) {
  OVERLAPPED at = {};
  at.Offset = offset;
  UnlockFileEx(file, 0, count, 0, &at);
}

bool meansNoLocks(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

FileFailure lockFailure(DWORD error) {
  return heldByAnother(error) ? kPermissionDenied : failureOfWindowsError(error);
}
