#include "host/output_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What reached the output, one entry per send; `limit` bytes at most per send, and a failure
// once `failAfter` sends have gone through.
struct Output final : OutputSink {
  std::vector<std::string> sends;
  std::size_t limit = 1000;
  std::size_t failAfter = 1000;

  std::size_t sendSome(const char* bytes, std::size_t count, int& error) override {
    if (sends.size() >= failAfter) {
      error = 5;
      return 0;
    }
    const std::size_t sent = count < limit ? count : limit;
    sends.emplace_back(bytes, sent);
    return sent;
  }
};

constexpr std::string_view kRed = "\033[91m", kReset = "\033[39m";

class OutputBufferTest : public ::testing::Test {
 protected:
  void append(const std::string& text) { buffer_.append(text.data(), text.size()); }
  Output output_;
  OutputBuffer buffer_{output_};
};

TEST_F(OutputBufferTest, HoldsTextUntilFlushedAndSendsItInOnePiece) {
  append("Tovik");
  append("\n");
  EXPECT_TRUE(output_.sends.empty());
  buffer_.flush();
  EXPECT_EQ(output_.sends, std::vector<std::string>{"Tovik\n"});
  EXPECT_EQ(buffer_.error(), 0);
}

TEST_F(OutputBufferTest, TextThatWouldNotFitSendsWhatWasHeldFirst) {
  const std::string held(200, 'a'), next(100, 'b'), longer(300, 'c');
  append(held);
  append(next);  // 300 bytes: the held 200 go out first
  EXPECT_EQ(output_.sends, std::vector<std::string>{held});
  append(longer);  // longer than the whole buffer: sent at once, after what was held
  EXPECT_EQ(output_.sends, (std::vector<std::string>{held, next, longer}));
  buffer_.flush();
  EXPECT_EQ(output_.sends.size(), 3u) << "nothing was left to send";
}

TEST_F(OutputBufferTest, ASendThatTakesPartIsFollowedUntilAllIsOut) {
  output_.limit = 4;
  append("High Speed only\n");
  buffer_.flush();
  EXPECT_EQ(output_.sends, (std::vector<std::string>{"High", " Spe", "ed o", "nly\n"}));
}

TEST_F(OutputBufferTest, AfterTheFirstFailureEverythingIsDroppedAndTheErrorKept) {
  output_.failAfter = 1;
  append("one\n");
  buffer_.flush();
  append("two\n");
  buffer_.flush();
  append(std::string(300, 'x'));
  buffer_.flush();
  EXPECT_EQ(output_.sends, std::vector<std::string>{"one\n"});
  EXPECT_EQ(buffer_.error(), 5);
}

class FramedOutputTest : public ::testing::Test {
 protected:
  void append(const std::string& text) { framed_.append(text.data(), text.size()); }
  Output output_;
  FramedOutput framed_{output_};
};

// A coloured line of any length: every write that carries its text opens and closes the
// colour itself, so that no write, wherever the buffer had to send, leaves the colour on.
TEST_F(FramedOutputTest, FramedTextOpensAndClosesItsFrameInEveryWrite) {
  for (const std::size_t length : {10, 232, 245, 246, 300, 1000}) {
    output_.sends.clear();
    append("before ");
    framed_.frame(kRed, kReset);
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
    append(line);
    framed_.appendUnframed("\n", 1);
    framed_.frame({}, {});
    append("after\n");
    framed_.flush();
    std::string sent, text;
    for (const std::string& send : output_.sends) {
      ASSERT_LE(send.size(), 256u) << length;
      // Whatever a write holds of the line lies between the colour's escape and the reset.
      const std::size_t open = send.find(kRed), close = send.find(kReset);
      ASSERT_EQ(open == std::string::npos, close == std::string::npos) << length << ": " << send;
      if (open != std::string::npos) {
        EXPECT_LT(open, close) << length;
        EXPECT_EQ(send.find(kRed, open + 1), std::string::npos) << length;
        text += send.substr(open + kRed.size(), close - open - kRed.size());
      }
      sent += send;
    }
    EXPECT_EQ(text, line) << length;
    std::string plain = sent;
    for (const std::string_view escape : {kRed, kReset}) {
      for (std::size_t at; (at = plain.find(escape)) != std::string::npos;) {
        plain.erase(at, escape.size());
      }
    }
    EXPECT_EQ(plain, "before " + line + "\nafter\n") << length;
    if (length <= 232) {  // one write carries it all: 256 bytes
      EXPECT_EQ(output_.sends, std::vector<std::string>{"before " + std::string(kRed) + line +
                                                        std::string(kReset) + "\nafter\n"})
          << length;
    }
  }
}

TEST_F(FramedOutputTest, AFrameChangedOrDroppedKeepsTheTextHeldInItsOwn) {
  framed_.frame(kRed, kReset);
  append("red");
  framed_.frame("\033[93m", kReset);
  append("yellow");
  framed_.frame({}, {});
  append(" plain");
  framed_.frame(std::string(9, 'x'), kReset);  // longer than a frame may be: no frame
  append("!");
  framed_.flush();
  EXPECT_EQ(output_.sends,
            std::vector<std::string>{std::string(kRed) + "red" + std::string(kReset) +
                                     "\033[93myellow" + std::string(kReset) + " plain!"});
  append("");  // nothing to frame: no frame opened
  framed_.flush();
  EXPECT_EQ(output_.sends.size(), 1u);
}

}  // namespace
