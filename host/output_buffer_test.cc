#include "host/output_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What reached the output, one entry per send; `limit` bytes at most per send, and a failure
// once `failAfter` sends have gone through.
struct Output {
  std::vector<std::string> sends;
  std::size_t limit = 1000;
  std::size_t failAfter = 1000;
};
Output gOutput;

std::size_t sendSome(const char* bytes, std::size_t count, int& error) {
  if (gOutput.sends.size() >= gOutput.failAfter) {
    error = 5;
    return 0;
  }
  const std::size_t sent = count < gOutput.limit ? count : gOutput.limit;
  gOutput.sends.emplace_back(bytes, sent);
  return sent;
}

class OutputBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { gOutput = Output{}; }
  void append(const std::string& text) { buffer_.append(text.data(), text.size()); }
  OutputBuffer buffer_{sendSome};
};

TEST_F(OutputBufferTest, HoldsTextUntilFlushedAndSendsItInOnePiece) {
  append("Tovik");
  append("\n");
  EXPECT_TRUE(gOutput.sends.empty());
  buffer_.flush();
  EXPECT_EQ(gOutput.sends, std::vector<std::string>{"Tovik\n"});
  EXPECT_EQ(buffer_.error(), 0);
}

TEST_F(OutputBufferTest, TextThatWouldNotFitSendsWhatWasHeldFirst) {
  const std::string held(200, 'a'), next(100, 'b'), longer(300, 'c');
  append(held);
  append(next);  // 300 bytes: the held 200 go out first
  EXPECT_EQ(gOutput.sends, std::vector<std::string>{held});
  append(longer);  // longer than the whole buffer: sent at once, after what was held
  EXPECT_EQ(gOutput.sends, (std::vector<std::string>{held, next, longer}));
  buffer_.flush();
  EXPECT_EQ(gOutput.sends.size(), 3u) << "nothing was left to send";
}

TEST_F(OutputBufferTest, InsertsBeforeTheHeldBytesFromAPlaceOnlyWhenItFits) {
  append("done\nHigh Speed only");
  buffer_.insert(5, "\033[91m", 5);
  EXPECT_EQ(buffer_.size(), 25u);
  append("\n");
  buffer_.insert(26, "!", 1);  // at the very end
  buffer_.flush();
  EXPECT_EQ(gOutput.sends, std::vector<std::string>{"done\n\033[91mHigh Speed only\n!"});
  append(std::string(250, 'a'));
  buffer_.insert(0, "\033[91m", 5);  // 255 bytes held: they fit, and 257 would not
  buffer_.insert(0, "bc", 2);
  EXPECT_EQ(buffer_.size(), 255u);
  buffer_.flush();
  EXPECT_EQ(gOutput.sends.back(), "\033[91m" + std::string(250, 'a'));
}

TEST_F(OutputBufferTest, ASendThatTakesPartIsFollowedUntilAllIsOut) {
  gOutput.limit = 4;
  append("High Speed only\n");
  buffer_.flush();
  EXPECT_EQ(gOutput.sends, (std::vector<std::string>{"High", " Spe", "ed o", "nly\n"}));
}

TEST_F(OutputBufferTest, AfterTheFirstFailureEverythingIsDroppedAndTheErrorKept) {
  gOutput.failAfter = 1;
  append("one\n");
  buffer_.flush();
  append("two\n");
  buffer_.flush();
  append(std::string(300, 'x'));
  buffer_.flush();
  EXPECT_EQ(gOutput.sends, std::vector<std::string>{"one\n"});
  EXPECT_EQ(buffer_.error(), 5);
}

}  // namespace
