// The node file's format as the tool writes it: the words, their bytes and their order.
#include "tool/node_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/testing_fakes.h"

namespace {

using ::testing::ElementsAre;

TEST(WriteNodeFlags, WritesSignedLittleEndianWordsAt101103And121UnderTheLockThenCommits) {
  // The words' guard (what was held back, then the words' lock) ends with the last word; the
  // run's own lock stays through the commit.
  const Ending ending = runInAChild([](Log& log) {
    RecordingFile file(log);
    writeNodeFlags(file, {-2, 0x1234, 0x7F00});
  });
  EXPECT_FALSE(ending.error);
  EXPECT_THAT(ending.log, ElementsAre("guard 101 22", "write 101 FE FF", "write 103 34 12",
                                      "write 121 00 7F", "words written", "commit", "release"));
}

TEST(NodeFile, AFailingOpenOrCloseIsRaisedAtItsOwnSite) {
  const struct {
    void (*call)(File&);
    FileFailure failure;
    FailSite site;
  } cases[] = {{openNodeFile, kPathFileAccessError, kOpenSite},
               {closeNodeFile, kDiskFull, kCloseSite}};
  for (const auto& c : cases) {
    const Ending ending = runInAChild([&c](Log& log) {
      RecordingFile file(log, 0, c.failure);
      c.call(file);
    });
    ASSERT_TRUE(ending.error) << c.site;
    EXPECT_EQ(ending.error->code, c.failure) << c.site;
    EXPECT_EQ(ending.error->site, c.site);
  }
}

}  // namespace
