// DOS's error codes that the DOS host names, as 21h/59h and a failed service's AX give them.
#pragma once

constexpr unsigned kDosInvalidFunction = 0x01;  // also: no SHARE for a lock (5Ch)
constexpr unsigned kDosFileNotFound = 0x02;
constexpr unsigned kDosPathNotFound = 0x03;
constexpr unsigned kDosNoHandleLeft = 0x04;
constexpr unsigned kDosAccessDenied = 0x05;
constexpr unsigned kDosInvalidAccess = 0x0C;  // DOS before 3.0 refuses the sharing bits
constexpr unsigned kDosInvalidDrive = 0x0F;
constexpr unsigned kDosWriteProtected = 0x13;
constexpr unsigned kDosUnknownUnit = 0x14;
constexpr unsigned kDosDriveNotReady = 0x15;
constexpr unsigned kDosCrcError = 0x17;
constexpr unsigned kDosSeekError = 0x19;
constexpr unsigned kDosUnknownMedium = 0x1A;
constexpr unsigned kDosSectorNotFound = 0x1B;
constexpr unsigned kDosWriteFault = 0x1D;
constexpr unsigned kDosReadFault = 0x1E;
constexpr unsigned kDosGeneralFailure = 0x1F;
constexpr unsigned kDosSharingViolation = 0x20;
constexpr unsigned kDosLockViolation = 0x21;
constexpr unsigned kDosDiskFull = 0x27;
constexpr unsigned kDosFileExists = 0x50;
constexpr unsigned kDosDirectoryFull = 0x52;  // MS-DOS, creating a file in a full directory
