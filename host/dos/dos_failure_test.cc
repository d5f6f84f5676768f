#include "host/dos/dos_failure.h"

#include <gtest/gtest.h>

namespace {

// The real faults on FreeDOS and MS-DOS show each mapping for real; these are the rules behind
// the table.

TEST(FailureOfDosError, AccessDeniedOnACreationIsAFullDirectory) {
  EXPECT_EQ(failureOfDosError(0x05, DosStep::kCreate), kTooManyFiles);
  EXPECT_EQ(failureOfDosError(0x05, DosStep::kOpen), kPathFileAccessError);
  EXPECT_EQ(failureOfDosError(0x05, DosStep::kUse), kPathFileAccessError);
}

TEST(FailureOfDosError, ClassesEveryOtherCodeTheSameAtEveryStep) {
  for (unsigned code = 0; code < 0x100; ++code) {
    if (code == 0x05) continue;
    const FileFailure onOpen = failureOfDosError(code, DosStep::kOpen);
    EXPECT_EQ(failureOfDosError(code, DosStep::kCreate), onOpen) << std::hex << code;
    EXPECT_EQ(failureOfDosError(code, DosStep::kUse), onOpen) << std::hex << code;
  }
}

TEST(FailureOfDosError, ASharingOrLockViolationIsPermissionDenied) {
  EXPECT_EQ(failureOfDosError(0x20, DosStep::kOpen), kPermissionDenied);
  EXPECT_EQ(failureOfDosError(0x21, DosStep::kUse), kPermissionDenied);
}

TEST(FailureOfDosError, ACodeItDoesNotKnowIsAPathFileAccessError) {
  for (unsigned code : {0x00u, 0x02u, 0x16u, 0x50u, 0xFFu}) {
    EXPECT_EQ(failureOfDosError(code, DosStep::kOpen), kPathFileAccessError) << std::hex << code;
  }
}

}  // namespace
