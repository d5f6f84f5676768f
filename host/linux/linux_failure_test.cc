#include "host/linux/linux_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The real faults (tests/) show each mapping for real; these are the rules behind the table.

TEST(FailureOf, AFullDiskIsNoRoomForTheFileWhenItIsMadeAndDiskFullForAWord) {
  for (int error : {ENOSPC, EDQUOT}) {
    EXPECT_EQ(failureOf(error, FileStep::kOpen), kTooManyFiles) << error;
    EXPECT_EQ(failureOf(error, FileStep::kUse), kDiskFull) << error;
  }
}

TEST(FailureOf, ClassesEveryOtherErrorTheSameAtEveryStep) {
  for (int error = 0; error < 200; ++error) {
    if (error == ENOSPC || error == EDQUOT) continue;
    EXPECT_EQ(failureOf(error, FileStep::kOpen), failureOf(error, FileStep::kUse)) << error;
  }
}

TEST(FailureOf, AHoldOrLockOfAnotherOrAWriteProtectedDiskIsPermissionDenied) {
  // Another's lock or busy file, and a read-only file system, as DOS calls a write-protected
  // disk.
  for (int error : {EAGAIN, EWOULDBLOCK, ETXTBSY, EROFS}) {
    EXPECT_EQ(failureOf(error, FileStep::kUse), kPermissionDenied) << error;
  }
}

TEST(FailureOf, AnErrorItDoesNotKnowIsAPathFileAccessError) {
  for (int error : {0, ESPIPE, EACCES, 9999}) {
    EXPECT_EQ(failureOf(error, FileStep::kOpen), kPathFileAccessError) << error;
  }
}

}  // namespace
