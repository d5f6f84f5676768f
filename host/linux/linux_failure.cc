#include "host/linux/linux_failure.h"

#include <cerrno>

namespace {

struct Row {
  int error;
  FileFailure onOpen;  // the open, which creates the file when absent
  FileFailure onUse;   // a step on the open file: a lock, a read, a write, the sync, the close
};

// Every errno not listed here is a Path/File access error.
constexpr Row kRows[] = {
    {ENOENT, kPathNotFound, kPathNotFound},
    {ENOTDIR, kPathNotFound, kPathNotFound},
    {EROFS, kPermissionDenied, kPermissionDenied},
    {ETXTBSY, kPermissionDenied, kPermissionDenied},
    {EAGAIN, kPermissionDenied, kPermissionDenied},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, kPermissionDenied, kPermissionDenied},
#endif
    {ENOSPC, kTooManyFiles, kDiskFull},
    {EDQUOT, kTooManyFiles, kDiskFull},
    {EFBIG, kDiskFull, kDiskFull},  // past the limit of a file's size
    {EMFILE, kTooManyFiles, kTooManyFiles},
    {ENFILE, kTooManyFiles, kTooManyFiles},
    {EIO, kDeviceIoError, kDeviceIoError},
    {EINTR, kDeviceIoError, kDeviceIoError},  // a call interrupted every time it was made
    {ENXIO, kDeviceUnavailable, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable, kDeviceUnavailable},
#ifdef ENOMEDIUM
    {ENOMEDIUM, kDiskNotReady, kDiskNotReady},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, kDiskMediaError, kDiskMediaError},
#endif
};

}  // namespace

FileFailure failureOf(int error, FileStep step) {
  for (const Row& row : kRows) {
    if (row.error == error) return step == FileStep::kOpen ? row.onOpen : row.onUse;
  }
  return kPathFileAccessError;
}
