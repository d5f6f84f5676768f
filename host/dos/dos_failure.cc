#include "host/dos/dos_failure.h"

#include "host/dos/dos_errors.h"

namespace {

struct Row {
  unsigned char code;
  FileFailure failure;
};

// Every code not listed here is a Path/File access error; access denied on a creation is Too
// many files.
constexpr Row kRows[] = {
    {kDosInvalidFunction, kAdvancedFeatureUnavailable},
    {kDosPathNotFound, kPathNotFound},
    {kDosInvalidDrive, kPathNotFound},  // a drive that does not exist: part of the path
    {kDosNoHandleLeft, kTooManyFiles},
    {kDosInvalidAccess, kAdvancedFeatureUnavailable},
    {kDosWriteProtected, kPermissionDenied},
    {kDosUnknownUnit, kDeviceUnavailable},
    {kDosDriveNotReady, kDiskNotReady},
    {kDosCrcError, kDeviceIoError},
    {kDosSeekError, kDeviceIoError},
    {kDosUnknownMedium, kDiskMediaError},
    {kDosSectorNotFound, kDeviceIoError},
    {kDosWriteFault, kDeviceFault},
    {kDosReadFault, kDeviceIoError},
    {kDosGeneralFailure, kDeviceIoError},
    {kDosSharingViolation, kPermissionDenied},
    {kDosLockViolation, kPermissionDenied},
    {kDosDiskFull, kDiskFull},
    {kDosDirectoryFull, kTooManyFiles},
};

}  // namespace

FileFailure failureOfDosError(unsigned code, DosStep step) {
  if (code == kDosAccessDenied && step == DosStep::kCreate)
    return kTooManyFiles;  // a full directory
  for (const Row& row : kRows) {
    if (row.code == code) return row.failure;
  }
  return kPathFileAccessError;
}
