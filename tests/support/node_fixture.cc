#include "tests/support/node_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

Bytes withWords(Bytes old, unsigned char word101, unsigned char word103, unsigned char word121) {
  if (old.size() < 123) old.resize(123, 0);
  for (int i : {102, 104, 122}) old[i] = 0;  // the words' high bytes
  old[101] = word101;
  old[103] = word103;
  old[121] = word121;
  return old;
}

Bytes freshNodeFile(unsigned char word101, unsigned char word103, unsigned char word121) {
  return withWords({}, word101, word103, word121);
}

Screens::Screens(std::string lineEnd)
    : end_(std::move(lineEnd)), banner_(kBannerLine + end_ + kNoticeLine + end_) {}

std::string Screens::listOfSwitches() const {
  std::string screen = banner_ + end_ + "Valid switches are:" + end_ + end_;
  for (const char* name : {"/3", "/12", "/24", "/HS"}) screen += "     " + std::string(name) + end_;
  return screen + end_;
}

std::string Screens::confirmed(const std::string& message) const {
  return banner_ + end_ + message + end_ + end_;
}

std::string Screens::failedToOpen(const std::string& line) const {
  return banner_ + end_ + line + end_;
}

std::string Screens::failedAWord(const std::string& line) const {
  return banner_ + end_ + end_ + line + end_;
}

std::vector<RunCase> commonRunCases(const Screens& screens) {
  const Bytes old(400, 0xEE);  // no word starts out as 0 or 1
  const Bytes old1200 = withWords(old, 1, 0, 0);
  return {
      {{}, std::nullopt, screens.listOfSwitches(), {}, kSwitchesListed},
      {{"/96"}, old, screens.listOfSwitches(), old, kSwitchesListed},
      {{"/25"}, old, screens.listOfSwitches(), old, kSwitchesListed},
      {{"/3"},
       std::nullopt,
       screens.confirmed("300 baud minimum"),
       freshNodeFile(0, 0, 0),
       kFloorSet},
      {{"/12"}, old, screens.confirmed("1200 baud minimum"), old1200, kFloorSet},
      {{"/24"},
       std::nullopt,
       screens.confirmed("2400 baud minimum"),
       freshNodeFile(1, 1, 0),
       kFloorSet},
      {{"/hs"},
       std::nullopt,
       screens.confirmed("High Speed only"),
       freshNodeFile(1, 1, 1),
       kFloorSet},
      {{"/12", "/3"},
       std::nullopt,
       screens.confirmed("300 baud minimum"),
       freshNodeFile(0, 0, 0),
       kFloorSet},
      {{"a/24"},
       std::nullopt,
       screens.confirmed("2400 baud minimum"),
       freshNodeFile(1, 1, 0),
       kFloorSet},
  };
}

void NodeDirectoryTest::SetUp() {
  char pattern[] = "/tmp/tovik-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
}

void NodeDirectoryTest::TearDown() {
  std::error_code ignored;
  fs::permissions(dir_, fs::perms::owner_all, ignored);
  fs::remove_all(dir_, ignored);
}

void writeFileBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

Bytes readFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void NodeDirectoryTest::writeNode(const Bytes& bytes) const { writeFileBytes(node(), bytes); }

Bytes NodeDirectoryTest::readNode() const { return readFileBytes(node()); }

void expectOnlyARegularFileWritten(const fs::path& node, const std::function<Outcome()>& run,
                                   const std::string& screen) {
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", node); }},
      {"a FIFO with a reader", [&] { mkfifo(node.c_str(), 0644); }},
  };
  for (const auto& c : cases) {
    fs::remove(node);
    c.make();
    const int reader = open(node.c_str(), O_RDONLY | O_NONBLOCK);  // the FIFO's, or none
    const Outcome outcome = run();
    EXPECT_EQ(outcome.out, screen) << c.name;
    EXPECT_EQ(outcome.status, 1) << c.name;
    if (reader >= 0) {
      char byte;
      EXPECT_LE(read(reader, &byte, 1), 0) << c.name << ": a word reached the reader";
      close(reader);
    }
  }
}

void NodeDirectoryTest::expectRuns(
    const std::vector<RunCase>& cases,
    const std::function<Outcome(const std::vector<std::string>& args)>& run) const {
  for (const RunCase& c : cases) {
    const std::string name = ::testing::PrintToString(c.args);
    fs::remove(node());
    if (c.before) writeNode(*c.before);
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.out, c.screen) << name;
    EXPECT_EQ(outcome.status, c.status) << name << "\n" << outcome.err;
    ASSERT_TRUE(fs::exists(node())) << name;
    EXPECT_EQ(readNode(), c.after) << name;
  }
}
