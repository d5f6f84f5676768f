#include "host/windows/windows_failure.h"

#include <gtest/gtest.h>

namespace {

// The real faults under wine show mappings for real; these are the rules behind the table. The
// codes are numbered as the Windows headers number them.

TEST(FailureOfWindowsError, ASharingOrLockingConflictIsPermissionDenied) {
  EXPECT_EQ(failureOfWindowsError(32), kPermissionDenied);  // ERROR_SHARING_VIOLATION
  EXPECT_EQ(failureOfWindowsError(33), kPermissionDenied);  // ERROR_LOCK_VIOLATION
}

TEST(FailureOfWindowsError, AFullDiskIsDiskFull) {
  EXPECT_EQ(failureOfWindowsError(112), kDiskFull);  // ERROR_DISK_FULL
  EXPECT_EQ(failureOfWindowsError(39), kDiskFull);   // ERROR_HANDLE_DISK_FULL
}

TEST(FailureOfWindowsError, AnErrorItDoesNotKnowIsAPathFileAccessError) {
  for (unsigned long error : {0ul, 5ul, 123ul, 99999ul}) {  // 5 ERROR_ACCESS_DENIED
    EXPECT_EQ(failureOfWindowsError(error), kPathFileAccessError) << error;
  }
}

}  // namespace
