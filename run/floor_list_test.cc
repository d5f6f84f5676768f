/*
 * Runs listFloors() against a fake reader that serves node files from memory, and checks the lines
 * shown, the calls made and the result. Reader and console append to one log, so each expected
 * list fixes the order of file calls and output together. Small builders make the directories: a
 * file with chosen words, an open that finds something else, or a lock or read that fails. The
 * tests then cover single directories case by case, several in a row, a name with control
 * characters, and no name at all.
 */
#include "run/floor_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/testing_fakes.h"

namespace {

using ::testing::ElementsAreArray;

// What one directory holds for the fake reader: a node file's bytes, or what open() answers.
struct Directory {
  // By default the open succeeds, so a builder sets only what differs.
  NodeOpened opened = {NodeFound::kOpened, kFileOk};
  std::vector<unsigned char> bytes;
  FileFailure lockFailure = kFileOk;  // the read lock's answer
  FileFailure readFailure = kFileOk;  // every read's answer, when not kFileOk
};

// Answers from `directories`, and logs each open, lock, read and close.
class FakeReader final : public NodeReader {
 public:
  // Takes its own copy of the directories but only refers to the log, which must outlive the
  // reader.
  FakeReader(std::map<std::string, Directory> directories, Log& log)
      : directories_(std::move(directories)), log_(log) {}

  NodeOpened open(const char* directory, const char* name) override {
    log_.push_back(std::string("open ") + directory + " " + name);
    // Later calls answer from this entry, so open() must come first. at() throws for a name the
    // test did not supply, and the pointer stays good because the map is not changed after
    // construction.
    open_ = &directories_.at(directory);
    return open_->opened;
  }
  FileFailure lockForReading(std::uint32_t offset, std::uint32_t length) override {
    log_.push_back("lock " + std::to_string(offset) + " " + std::to_string(length));
    return open_->lockFailure;
  }
  BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) override {
    log_.push_back("read " + std::to_string(offset) + " " + std::to_string(count));
    // A failing read copies nothing and reports zero bytes.
    if (open_->readFailure != kFileOk) return {open_->readFailure, 0};
    std::size_t got = 0;
    // Stops at the file's end with a short count and no failure: 4 bytes asked at 101 of a
    // 104-byte file give 3, those at 101, 102 and 103.
    for (; got < count && offset + got < open_->bytes.size(); ++got) {
      static_cast<unsigned char*>(bytes)[got] = open_->bytes[offset + got];
    }
    return {kFileOk, got};
  }
  void close() override { log_.push_back("close"); }

 private:
  std::map<std::string, Directory> directories_;
  Directory* open_ = nullptr;
  Log& log_;
};

// A node file of `length` bytes holding 0x55 but for the words at 101, 103 and 121.
Directory nodeFile(int word101, int word103, int word121, std::size_t length = 123) {
  Directory directory;
  directory.bytes.assign(length, 0x55);
  // Each pair is a word's offset in the file and its value.
  const int words[][2] = {{101, word101}, {103, word103}, {121, word121}};
  for (const auto& [offset, value] : words) {
    // A word that does not fit whole is left out: at length 122 the word at 121 would need byte
    // 122, so byte 121 keeps its 0x55.
    if (offset + 1 >= static_cast<int>(length)) continue;
    // Low byte first: 256 is stored as 00 01, -1 as FF FF and -32768 as 00 80, so the signed rows
    // also check that the words are read back with their sign.
    directory.bytes[offset] = static_cast<unsigned char>(value & 0xFF);
    directory.bytes[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  }
  return directory;
}

// A directory whose open answers `found`, with `failure` for kFailed.
Directory opensAs(NodeFound found, FileFailure failure = kFileOk) {
  Directory directory;
  directory.opened = {found, failure};
  return directory;
}

// A node file whose read lock fails with `failure`.
Directory failsToLock(FileFailure failure) {
  // The words are a valid /HS floor, so a lock failure that went unnoticed would show as a switch.
  Directory directory = nodeFile(1, 1, 1);
  directory.lockFailure = failure;
  return directory;
}

// A node file whose every read fails with `failure`.
Directory failsToRead(FileFailure failure) {
  Directory directory = nodeFile(1, 1, 1);
  directory.readFailure = failure;
  return directory;
}

// The lock covers the 22 bytes from 101 up to 123, the end of the last word. The first read takes
// the words at 101 and 103 together, the second the word at 121, and the bytes from 105 to 120 are
// not read.
const Log kReadsTheWords = {"lock 101 22", "read 101 4", "read 121 2", "close"};

// The log of one directory: its open, then `rest`, which is empty when the open yields no file.
Log opened(const std::string& directory, const Log& rest = kReadsTheWords) {
  Log log = {"open " + directory + " node.dat"};
  log.insert(log.end(), rest.begin(), rest.end());
  return log;
}

// The two short files fail at different reads: 122 bytes fill the first read and give 1 of 2 bytes
// in the second, while 104 bytes already cut the first, so no second is made. After a failed lock
// or read the file must still be closed, but where the open gave no file neither a lock nor a
// close may follow.
TEST(FloorListTest, EachDirectoryGetsItsLineAndOnlyTheWordsAreRead) {
  const struct {
    std::string name;
    Directory directory;
    std::string line;  // after "name: "
    Log calls;         // after the open
    bool set;
  } cases[] = {
      {"n1", nodeFile(0, 0, 0), "/3", kReadsTheWords, true},
      {"n2", nodeFile(1, 0, 0), "/12", kReadsTheWords, true},
      {"n3", nodeFile(1, 1, 0), "/24", kReadsTheWords, true},
      {"n4", nodeFile(1, 1, 1), "/HS", kReadsTheWords, true},
      {"n5", nodeFile(1, 1, 1, 300), "/HS", kReadsTheWords, true},
      {"odd", nodeFile(0, 1, 0), "words 0 1 0, which no switch writes", kReadsTheWords, false},
      {"neg", nodeFile(-1, 256, -32768), "words -1 256 -32768, which no switch writes",
       kReadsTheWords, false},
      {"short", nodeFile(1, 1, 1, 122), "node.dat shorter than 123 bytes", kReadsTheWords, false},
      {"tiny",
       nodeFile(1, 1, 1, 104),
       "node.dat shorter than 123 bytes",
       {"lock 101 22", "read 101 4", "close"},
       false},
      {"none", opensAs(NodeFound::kNone), "no node.dat", {}, false},
      {"dir", opensAs(NodeFound::kDirectory), "node.dat is a directory", {}, false},
      {"two", opensAs(NodeFound::kTwoNames), "two node.dat names that differ in case", {}, false},
      {"denied", opensAs(NodeFound::kFailed, kPermissionDenied), "Permission denied", {}, false},
      {"locked",
       failsToLock(kPermissionDenied),
       "Permission denied",
       {"lock 101 22", "close"},
       false},
      {"unlockable",
       failsToLock(kDeviceIoError),
       "Device I/O error",
       {"lock 101 22", "close"},
       false},
      {"bad",
       failsToRead(kDeviceIoError),
       "Device I/O error",
       {"lock 101 22", "read 101 4", "close"},
       false},
  };
  for (const auto& c : cases) {
    Log log;
    RecordingConsole console(log);
    FakeReader reader({{c.name, c.directory}}, log);
    // listFloors() takes names in the form of argv, hence the cast; it only reads them.
    char* names[] = {const_cast<char*>(c.name.c_str())};
    EXPECT_EQ(listFloors(names, console, reader), c.set) << c.name;
    Log expected = opened(c.name, c.calls);
    // The name is written before the file is opened, but the console logs a line only once it is
    // ended, so the line follows the reader's calls.
    expected.push_back("line " + c.name + ": " + c.line);
    EXPECT_THAT(log, ElementsAreArray(expected)) << c.name;
  }
}

// The names are given out of alphabetical order, so the expected log shows that the order of the
// arguments is kept. The missing file of node2 must not stop the list or hide the other floors.
TEST(FloorListTest, SeveralDirectoriesInTheirOrderAndOneWithoutAFloorFailsThemAll) {
  Log log;
  RecordingConsole console(log);
  FakeReader reader({{"node1", nodeFile(1, 1, 0)},
                     {"node2", opensAs(NodeFound::kNone)},
                     {"node3", nodeFile(0, 0, 0)}},
                    log);
  char node3[] = "node3", node1[] = "node1", node2[] = "node2";
  char* names[] = {node3, node1, node2};
  EXPECT_FALSE(listFloors(names, console, reader));
  Log expected = opened("node3");
  expected.push_back("line node3: /3");
  for (const std::string& entry : opened("node1")) expected.push_back(entry);
  expected.push_back("line node1: /24");
  expected.push_back("open node2 node.dat");
  expected.push_back("line node2: no node.dat");
  EXPECT_THAT(log, ElementsAreArray(expected));
  // Where the one without a floor is not the last.
  char* first[] = {node2, node3, node1};
  // The two good directories that follow must not turn the result back to true.
  EXPECT_FALSE(listFloors(first, console, reader));
}

// What a board's user names a directory cannot forge a line: its controls are escaped.
TEST(FloorListTest, ADirectorysControlCharactersAreShownEscaped) {
  Log log;
  RecordingConsole console(log);
  // Holds a carriage return, an escape and a backslash. The first two are shown as \015 and \033,
  // while the backslash stays as it is; the reader must still get the raw name.
  char name[] = "n\r\033[K\\m";
  FakeReader reader({{name, nodeFile(1, 1, 1)}}, log);
  char* names[] = {name};
  EXPECT_TRUE(listFloors(names, console, reader));
  Log expected = opened(name);
  expected.push_back("line n\\015\\033[K\\m: /HS");
  EXPECT_THAT(log, ElementsAreArray(expected));
}

TEST(FloorListTest, NoDirectoryNamedIsTheCurrentOne) {
  Log log;
  RecordingConsole console(log);
  FakeReader reader({{".", nodeFile(1, 0, 0)}}, log);
  // The empty list is replaced by ".", which is both the name opened and the name shown.
  EXPECT_TRUE(listFloors({}, console, reader));
  Log expected = opened(".");
  expected.push_back("line .: /12");
  EXPECT_THAT(log, ElementsAreArray(expected));
}

}  // namespace
