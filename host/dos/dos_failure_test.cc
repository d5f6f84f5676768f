#include "host/dos/dos_failure.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureOfDosError, MapsExtendedErrorsOntoTheFailureTable) {
  const struct {
    unsigned code;
    FileFailure onOpen;
    FileFailure onCreate;
    FileFailure onWrite;
  } cases[] = {
      {0x03, kPathNotFound, kPathNotFound, kPathNotFound},
      {0x04, kTooManyFiles, kTooManyFiles, kTooManyFiles},
      {0x05, kPathFileAccessError, kTooManyFiles, kPathFileAccessError},
      {0x0C, kAdvancedFeatureUnavailable, kAdvancedFeatureUnavailable, kAdvancedFeatureUnavailable},
      {0x01, kAdvancedFeatureUnavailable, kAdvancedFeatureUnavailable, kAdvancedFeatureUnavailable},
      {0x13, kPermissionDenied, kPermissionDenied, kPermissionDenied},
      {0x20, kPermissionDenied, kPermissionDenied, kPermissionDenied},
      {0x21, kPermissionDenied, kPermissionDenied, kPermissionDenied},
      {0x14, kDeviceUnavailable, kDeviceUnavailable, kDeviceUnavailable},
      {0x15, kDiskNotReady, kDiskNotReady, kDiskNotReady},
      {0x1A, kDiskMediaError, kDiskMediaError, kDiskMediaError},
      {0x1D, kDeviceFault, kDeviceFault, kDeviceFault},
      {0x17, kDeviceIoError, kDeviceIoError, kDeviceIoError},
      {0x19, kDeviceIoError, kDeviceIoError, kDeviceIoError},
      {0x1B, kDeviceIoError, kDeviceIoError, kDeviceIoError},
      {0x1E, kDeviceIoError, kDeviceIoError, kDeviceIoError},
      {0x1F, kDeviceIoError, kDeviceIoError, kDeviceIoError},
      {0x27, kDiskFull, kDiskFull, kDiskFull},
      {0x52, kTooManyFiles, kTooManyFiles, kTooManyFiles},
      {0x02, kPathFileAccessError, kPathFileAccessError, kPathFileAccessError},
      {0x50, kPathFileAccessError, kPathFileAccessError, kPathFileAccessError},
      {0x16, kPathFileAccessError, kPathFileAccessError, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOfDosError(c.code, DosStep::kOpen), c.onOpen) << std::hex << c.code;
    EXPECT_EQ(failureOfDosError(c.code, DosStep::kCreate), c.onCreate) << std::hex << c.code;
    EXPECT_EQ(failureOfDosError(c.code, DosStep::kWrite), c.onWrite) << std::hex << c.code;
  }
}

}  // namespace
