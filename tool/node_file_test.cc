// The node file's format as the tool writes it: the words, their bytes and their order.
#include "tool/node_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/testing_fakes.h"

namespace {

using ::testing::ElementsAre;

TEST(WriteNodeFlags, WritesSignedLittleEndianWordsAt101103And121UnderTheLockThenCommits) {
  const Ending ending = runInAChild([](Log& log) {
    RecordingFile file(log);
    writeNodeFlags(file, {-2, 0x1234, 0x7F00});
  });
  EXPECT_FALSE(ending.error);
  EXPECT_THAT(ending.log, ElementsAre("lock 101 22", "write 101 FE FF", "write 103 34 12",
                                      "write 121 00 7F", "commit", "unlock"));
}

TEST(NodeFile, AFailingOpenOrCloseIsRaisedAtItsOwnSite) {
  const Ending opened = runInAChild([](Log& log) {
    RecordingFile file(log, 0, kPathFileAccessError);
    openNodeFile(file);
  });
  ASSERT_TRUE(opened.error);
  EXPECT_EQ(opened.error->code, kPathFileAccessError);
  EXPECT_EQ(opened.error->site, kOpenSite);
  const Ending closed = runInAChild([](Log& log) {
    RecordingFile file(log, 0, kDiskFull);
    closeNodeFile(file);
  });
  ASSERT_TRUE(closed.error);
  EXPECT_EQ(closed.error->code, kDiskFull);
  EXPECT_EQ(closed.error->site, kCloseSite);
}

}  // namespace
