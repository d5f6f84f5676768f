#include "host/windows/windows_failure.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureOfWindowsError, MapsErrorCodesOntoTheFailureTable) {
  // The codes as the Windows headers number them.
  const struct {
    const char* name;
    unsigned long error;
    FileFailure failure;
  } cases[] = {
      {"ERROR_SHARING_VIOLATION", 32, kPermissionDenied},
      {"ERROR_LOCK_VIOLATION", 33, kPermissionDenied},
      {"ERROR_WRITE_PROTECT", 19, kPermissionDenied},
      {"ERROR_PATH_NOT_FOUND", 3, kPathNotFound},
      {"ERROR_BAD_NETPATH", 53, kPathNotFound},
      {"ERROR_TOO_MANY_OPEN_FILES", 4, kTooManyFiles},
      {"ERROR_CANNOT_MAKE", 82, kTooManyFiles},
      {"ERROR_DISK_FULL", 112, kDiskFull},
      {"ERROR_HANDLE_DISK_FULL", 39, kDiskFull},
      {"ERROR_NOT_READY", 21, kDiskNotReady},
      {"ERROR_NOT_DOS_DISK", 26, kDiskMediaError},
      {"ERROR_UNRECOGNIZED_MEDIA", 1785, kDiskMediaError},
      {"ERROR_WRITE_FAULT", 29, kDeviceFault},
      {"ERROR_BAD_UNIT", 20, kDeviceUnavailable},
      {"ERROR_DEV_NOT_EXIST", 55, kDeviceUnavailable},
      {"ERROR_CRC", 23, kDeviceIoError},
      {"ERROR_SEEK", 25, kDeviceIoError},
      {"ERROR_SECTOR_NOT_FOUND", 27, kDeviceIoError},
      {"ERROR_READ_FAULT", 30, kDeviceIoError},
      {"ERROR_GEN_FAILURE", 31, kDeviceIoError},
      {"ERROR_ACCESS_DENIED", 5, kPathFileAccessError},
      {"ERROR_FILE_NOT_FOUND", 2, kPathFileAccessError},
      {"ERROR_INVALID_NAME", 123, kPathFileAccessError},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOfWindowsError(c.error), c.failure) << c.name;
}

}  // namespace
