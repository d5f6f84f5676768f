// The node file operations against real files, through the POSIX file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/node_fixture.h"
#include "tests/testing_fakes.h"
#include "tool/fatal_error.h"
#include "tool/node_file.h"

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
    std::filesystem::current_path(previous_);
    NodeDirectoryTest::TearDown();
  }

  // A file of `size` bytes, each holding the low byte of its offset plus `salt`.
  static Bytes patterned(std::size_t size, int salt = 0) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i + salt);
    return bytes;
  }
  static void setFloor(NodeFlags flags) {
    File& file = systemFile();
    openNodeFile(file);
    writeNodeFlags(file, flags);
    closeNodeFile(file);
  }
  static void putWord(Bytes& bytes, std::size_t offset, unsigned char low) {
    bytes[offset] = low;
    bytes[offset + 1] = 0;
  }

  std::filesystem::path previous_;
};

TEST_F(NodeFileTest, CreatesAMissingFileAndWritesOnlyTheThreeWords) {
  setFloor({1, 1, 1});
  EXPECT_EQ(readNode(), freshNodeFile(1, 1, 1));
}

TEST_F(NodeFileTest, OpenAndCloseAloneLeaveAnEmptyFileOrTheOldContents) {
  File& file = systemFile();
  openNodeFile(file);
  closeNodeFile(file);
  EXPECT_TRUE(std::filesystem::exists("node.dat"));
  EXPECT_EQ(readNode(), Bytes());

  writeNode(patterned(300));
  openNodeFile(file);
  closeNodeFile(file);
  EXPECT_EQ(readNode(), patterned(300));
}

TEST_F(NodeFileTest, KeepsTheLengthAndEveryOtherByteOfALongerFile) {
  const struct {
    NodeFlags flags;
    unsigned char w101, w103, w121;
  } floors[] = {
      {{0, 0, 0}, 0, 0, 0}, {{1, 0, 0}, 1, 0, 0}, {{1, 1, 0}, 1, 1, 0}, {{1, 1, 1}, 1, 1, 1}};
  for (const auto& floor : floors) {
    writeNode(patterned(400, 0x80));  // no word starts out as 0 or 1
    setFloor(floor.flags);
    Bytes expected = patterned(400, 0x80);
    putWord(expected, 101, floor.w101);
    putWord(expected, 103, floor.w103);
    putWord(expected, 121, floor.w121);
    EXPECT_EQ(readNode(), expected) << int(floor.w101) << int(floor.w103) << int(floor.w121);
  }
}

TEST_F(NodeFileTest, GrowsAShortFileWithZeros) {
  writeNode(patterned(102, 1));
  setFloor({1, 1, 0});
  Bytes expected = patterned(102, 1);
  expected.resize(123, 0);
  putWord(expected, 101, 1);
  putWord(expected, 103, 1);
  EXPECT_EQ(readNode(), expected);
}

TEST_F(NodeFileTest, WritesLittleEndianSignedWords) {
  setFloor({-2, 0x1234, 0x7F00});
  const Bytes bytes = readNode();
  ASSERT_EQ(bytes.size(), 123u);
  EXPECT_EQ(bytes[101], 0xFE);
  EXPECT_EQ(bytes[102], 0xFF);
  EXPECT_EQ(bytes[103], 0x34);
  EXPECT_EQ(bytes[104], 0x12);
  EXPECT_EQ(bytes[121], 0x00);
  EXPECT_EQ(bytes[122], 0x7F);
}

TEST_F(NodeFileTest, RaisesWhenTheFileCannotBeOpened) {
  std::filesystem::create_directory("node.dat");
  const Ending ending = runToTheEnd([](Log&) { openNodeFile(systemFile()); });
  ASSERT_TRUE(ending.error) << "a directory named node.dat was opened";
  EXPECT_EQ(ending.error->code, kPathFileAccessError);
  EXPECT_EQ(ending.error->site, kOpenSite);
}

}  // namespace
