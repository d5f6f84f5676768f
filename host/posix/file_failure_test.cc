#include "host/posix/file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(FailureOf, MapsErrnoOntoTheFailureTable) {
  const struct {
    int error;
    FileFailure onOpen;
    FileFailure onWrite;
  } cases[] = {
      {ENOENT, kPathNotFound, kPathNotFound},
      {ENOTDIR, kPathNotFound, kPathNotFound},
      {EROFS, kPermissionDenied, kPermissionDenied},
      {ETXTBSY, kPermissionDenied, kPermissionDenied},
      {EAGAIN, kPermissionDenied, kPermissionDenied},
      {EWOULDBLOCK, kPermissionDenied, kPermissionDenied},
      {ENOSPC, kTooManyFiles, kDiskFull},
      {EDQUOT, kTooManyFiles, kDiskFull},
      {EMFILE, kTooManyFiles, kTooManyFiles},
      {ENFILE, kTooManyFiles, kTooManyFiles},
      {EIO, kDeviceIoError, kDeviceIoError},
      {ENXIO, kDeviceUnavailable, kDeviceUnavailable},
      {ENODEV, kDeviceUnavailable, kDeviceUnavailable},
#ifdef ENOMEDIUM
      {ENOMEDIUM, kDiskNotReady, kDiskNotReady},
#endif
#ifdef EMEDIUMTYPE
      {EMEDIUMTYPE, kDiskMediaError, kDiskMediaError},
#endif
      {EACCES, kPathFileAccessError, kPathFileAccessError},
      {EPERM, kPathFileAccessError, kPathFileAccessError},
      {EISDIR, kPathFileAccessError, kPathFileAccessError},
      {ESPIPE, kPathFileAccessError, kPathFileAccessError},
      {0, kPathFileAccessError, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf(c.error, FileStep::kOpen), c.onOpen) << "errno " << c.error;
    EXPECT_EQ(failureOf(c.error, FileStep::kWrite), c.onWrite) << "errno " << c.error;
  }
}

}  // namespace
