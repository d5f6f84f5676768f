#include "host/dos/dos_failure.h"

namespace {

struct Row {
  unsigned char code;
  FileFailure failure;
};

// Every code not listed here is a Path/File access error; 05h on a creation is Too many files.
constexpr Row kRows[] = {
    {0x01, kAdvancedFeatureUnavailable},  // function not supported
    {0x03, kPathNotFound},
    {0x04, kTooManyFiles},                // no handle left
    {0x0C, kAdvancedFeatureUnavailable},  // DOS before 3.0 refuses the sharing bits
    {0x13, kPermissionDenied},            // write-protected disk
    {0x14, kDeviceUnavailable},           // unknown unit
    {0x15, kDiskNotReady},
    {0x17, kDeviceIoError},     // CRC error
    {0x19, kDeviceIoError},     // seek error
    {0x1A, kDiskMediaError},    // unknown medium
    {0x1B, kDeviceIoError},     // sector not found
    {0x1D, kDeviceFault},       // write fault
    {0x1E, kDeviceIoError},     // read fault
    {0x1F, kDeviceIoError},     // general failure
    {0x20, kPermissionDenied},  // sharing violation
    {0x21, kPermissionDenied},  // lock violation
    {0x27, kDiskFull},
    {0x52, kTooManyFiles},  // no directory entry left (MS-DOS, creating the file)
};

}  // namespace

FileFailure failureOfDosError(unsigned code, DosStep step) {
  if (code == 0x05 && step == DosStep::kCreate) return kTooManyFiles;  // no room in the directory
  for (const Row& row : kRows) {
    if (row.code == code) return row.failure;
  }
  return kPathFileAccessError;
}
