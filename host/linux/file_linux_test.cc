// The Linux file against real files: open without truncating, positioned writes, the lock, close.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/file.h"
#include "tests/support/node_fixture.h"

namespace {

// Runs each test inside its own node directory, as the tool runs.
class NodeFileTest : public NodeDirectoryTest {
 protected:
  void SetUp() override {
    NodeDirectoryTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // A failed assertion between guardWords() and releaseWords() leaves nothing held for the next
    // test.
    systemFile().close();
    std::filesystem::current_path(previous_);
    NodeDirectoryTest::TearDown();
  }

  // A file of `size` bytes, each holding the low byte of its offset plus `salt`.
  static Bytes patterned(std::size_t size, int salt = 0) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i + salt);
    return bytes;
  }
  // Opens node.dat, writes the three words as low bytes under the lock, commits and closes.
  static void setFloor(unsigned char w101, unsigned char w103, unsigned char w121) {
    File& file = systemFile();
    ASSERT_EQ(file.openForWriting("node.dat"), kFileOk);
    ASSERT_EQ(file.guardWords(101, 22), kFileOk);
    for (const auto& [offset, low] : {std::pair{101u, w101}, {103u, w103}, {121u, w121}}) {
      const unsigned char word[2] = {low, 0};
      ASSERT_EQ(file.writeAt(offset, word, sizeof word), kFileOk) << offset;
    }
    file.wordsWritten();
    ASSERT_EQ(file.commit(), kFileOk);
    file.releaseWords();
    ASSERT_EQ(file.close(), kFileOk);
  }
  static void putWord(Bytes& bytes, std::size_t offset, unsigned char low) {
    bytes[offset] = low;
    bytes[offset + 1] = 0;
  }

  std::filesystem::path previous_;
};

TEST_F(NodeFileTest, CreatesAMissingFileAndWritesOnlyTheThreeWords) {
  ASSERT_NO_FATAL_FAILURE(setFloor(1, 1, 1));
  EXPECT_EQ(readNode(), freshNodeFile(1, 1, 1));
}

TEST_F(NodeFileTest, OpenAndCloseAloneLeaveAnEmptyFileOrTheOldContents) {
  File& file = systemFile();
  ASSERT_EQ(file.openForWriting("node.dat"), kFileOk);
  ASSERT_EQ(file.close(), kFileOk);
  EXPECT_TRUE(std::filesystem::exists("node.dat"));
  EXPECT_EQ(readNode(), Bytes());

  writeNode(patterned(300));
  ASSERT_EQ(file.openForWriting("node.dat"), kFileOk);
  ASSERT_EQ(file.close(), kFileOk);
  EXPECT_EQ(readNode(), patterned(300));
}

TEST_F(NodeFileTest, KeepsTheLengthAndEveryOtherByteOfALongerFile) {
  const struct {
    unsigned char w101, w103, w121;
  } floors[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  for (const auto& floor : floors) {
    writeNode(patterned(400, 0x80));  // no word starts out as 0 or 1
    ASSERT_NO_FATAL_FAILURE(setFloor(floor.w101, floor.w103, floor.w121));
    Bytes expected = patterned(400, 0x80);
    putWord(expected, 101, floor.w101);
    putWord(expected, 103, floor.w103);
    putWord(expected, 121, floor.w121);
    EXPECT_EQ(readNode(), expected) << int(floor.w101) << int(floor.w103) << int(floor.w121);
  }
}

TEST_F(NodeFileTest, GrowsAShortFileWithZeros) {
  writeNode(patterned(102, 1));
  ASSERT_NO_FATAL_FAILURE(setFloor(1, 1, 0));
  Bytes expected = patterned(102, 1);
  expected.resize(123, 0);
  putWord(expected, 101, 1);
  putWord(expected, 103, 1);
  EXPECT_EQ(readNode(), expected);
}

TEST_F(NodeFileTest, RefusesADirectoryOfThatName) {
  std::filesystem::create_directory("node.dat");
  EXPECT_EQ(systemFile().openForWriting("node.dat"), kPathFileAccessError);
  EXPECT_EQ(systemFile().close(), kFileOk);  // nothing open: nothing to do
}

}  // namespace
