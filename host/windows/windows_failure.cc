/*
 * Turns a Windows error number into a node file failure by searching a constant table, and falls
 * back to one general failure when no row matches. It keeps its own copies of the numbers, so the
 * table and the search compile without windows.h, and a Windows build compares the copies with the
 * real macros. Nothing here changes at run time, so a result depends on the argument alone.
 */
#include "host/windows/windows_failure.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The codes as the Windows headers number them; checked against those headers on Windows.
enum WindowsError : unsigned long {
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  // Has a name and a check below but no row, so 5 runs through the whole table and takes the
  // fallback.
  kErrorAccessDenied = 5,
  kErrorWriteProtect = 19,
  kErrorBadUnit = 20,
  kErrorNotReady = 21,
  kErrorCrc = 23,
  kErrorSeek = 25,
  kErrorNotDosDisk = 26,
  kErrorSectorNotFound = 27,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorGenFailure = 31,
  kErrorSharingViolation = 32,
  kErrorLockViolation = 33,
  kErrorHandleDiskFull = 39,
  kErrorBadNetPath = 53,
  kErrorDevNotExist = 55,
  kErrorCannotMake = 82,
  kErrorDiskFull = 112,
  kErrorUnrecognizedMedia = 1785,
};

// One pair of the table. Several errors may share a failure, as 112 and 39 both give kDiskFull,
// but a second row for the same error would never be reached.
struct Row {
  unsigned long error;
  FileFailure failure;
};

// Every error not listed here, ERROR_ACCESS_DENIED among them, is a Path/File access error.
constexpr Row kRows[] = {
    {kErrorSharingViolation, kPermissionDenied},
    {kErrorLockViolation, kPermissionDenied},
    {kErrorWriteProtect, kPermissionDenied},
    {kErrorPathNotFound, kPathNotFound},
    {kErrorBadNetPath, kPathNotFound},
    {kErrorTooManyOpenFiles, kTooManyFiles},
    {kErrorCannotMake, kTooManyFiles},
    {kErrorDiskFull, kDiskFull},
    {kErrorHandleDiskFull, kDiskFull},
    {kErrorNotReady, kDiskNotReady},
    {kErrorNotDosDisk, kDiskMediaError},
    {kErrorUnrecognizedMedia, kDiskMediaError},
    {kErrorWriteFault, kDeviceFault},
    {kErrorBadUnit, kDeviceUnavailable},
    {kErrorDevNotExist, kDeviceUnavailable},
    {kErrorCrc, kDeviceIoError},
    {kErrorSeek, kDeviceIoError},
    {kErrorSectorNotFound, kDeviceIoError},
    {kErrorReadFault, kDeviceIoError},
    {kErrorGenFailure, kDeviceIoError},
};

}  // namespace

#ifdef _WIN32
// A number that differs from its macro stops the Windows build. A constant added to the enum needs
// its own term here, or its number goes unchecked.
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
              kErrorTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES &&
              kErrorAccessDenied == ERROR_ACCESS_DENIED &&
              kErrorWriteProtect == ERROR_WRITE_PROTECT && kErrorBadUnit == ERROR_BAD_UNIT &&
              kErrorNotReady == ERROR_NOT_READY && kErrorCrc == ERROR_CRC &&
              kErrorSeek == ERROR_SEEK && kErrorNotDosDisk == ERROR_NOT_DOS_DISK &&
              kErrorSectorNotFound == ERROR_SECTOR_NOT_FOUND &&
              kErrorWriteFault == ERROR_WRITE_FAULT && kErrorReadFault == ERROR_READ_FAULT &&
              kErrorGenFailure == ERROR_GEN_FAILURE &&
              kErrorSharingViolation == ERROR_SHARING_VIOLATION &&
              kErrorLockViolation == ERROR_LOCK_VIOLATION &&
              kErrorHandleDiskFull == ERROR_HANDLE_DISK_FULL &&
              kErrorBadNetPath == ERROR_BAD_NETPATH && kErrorDevNotExist == ERROR_DEV_NOT_EXIST &&
              kErrorCannotMake == ERROR_CANNOT_MAKE && kErrorDiskFull == ERROR_DISK_FULL &&
              kErrorUnrecognizedMedia == ERROR_UNRECOGNIZED_MEDIA);
#endif

// The first row that matches wins: 33 stops at the second row with kPermissionDenied.
FileFailure failureOfWindowsError(unsigned long error) {
  for (const Row& row : kRows) {
    if (row.error == error) return row.failure;
  }
  // Also the answer for 0, and no row gives kFileOk, so a caller must know that its call failed
  // before it asks.
  return kPathFileAccessError;
}
