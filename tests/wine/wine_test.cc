// tovik.exe end to end under wine: screens, bytes of node.dat, exit statuses and faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/child_process.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const std::string kBanner =
    "Tovik  - a TriBBS utility\r\n"
    "Sets the slowest caller speed this node accepts\r\n";
const std::string kListOfSwitches = kBanner +
                                    "\r\n"
                                    "Valid switches are:\r\n"
                                    "\r\n"
                                    "     /3\r\n"
                                    "     /12\r\n"
                                    "     /24\r\n"
                                    "     /HS\r\n"
                                    "\r\n";

std::string confirmed(const std::string& message) {
  return kBanner + "\r\n" + message + "\r\n\r\n";
}
std::string reported(const std::string& line) { return kBanner + "\r\n" + line + "\r\n"; }

Bytes freshFile(unsigned char w101, unsigned char w103, unsigned char w121) {
  Bytes bytes(123, 0);
  bytes[101] = w101;
  bytes[103] = w103;
  bytes[121] = w121;
  return bytes;
}

// The name wine gives a file of the Unix file system.
std::string windowsPath(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovik-wine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome run(std::vector<std::string> args, std::function<void()> inChild = nullptr) const {
    args.insert(args.begin(), TOVIK_EXE);
    return runPiped(Launch{WINE_PATH, args, dir_.string(), std::move(inChild)});
  }
  fs::path node() const { return dir_ / "node.dat"; }
  void writeNode(const Bytes& bytes) const {
    std::ofstream(node(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  Bytes readNode() const {
    std::ifstream in(node(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(WineTest, RedirectedOutputIsThePlainScreenWithDosLineEnds) {
  const Bytes old(400, 0xEE);
  Bytes old12 = old;
  for (int i : {101, 102, 103, 104, 121, 122}) old12[i] = 0;
  old12[101] = 1;
  const struct {
    std::vector<std::string> args;
    const Bytes* before;  // nullptr: node.dat is absent
    std::string screen;
    Bytes after;
  } cases[] = {
      {{}, nullptr, kListOfSwitches, {}},
      {{"/96"}, &old, kListOfSwitches, old},
      {{"/3"}, nullptr, confirmed("300 baud minimum"), freshFile(0, 0, 0)},
      {{"/12"}, &old, confirmed("1200 baud minimum"), old12},
      {{"/24"}, nullptr, confirmed("2400 baud minimum"), freshFile(1, 1, 0)},
      {{"/hs"}, nullptr, confirmed("High Speed only"), freshFile(1, 1, 1)},
      {{"/12", "/3"}, nullptr, confirmed("300 baud minimum"), freshFile(0, 0, 0)},
      // An argument with blanks reaches the tool quoted, as typed: the quote ends the tail.
      {{"   /12"}, nullptr, kListOfSwitches, {}},
  };
  for (const auto& c : cases) {
    const std::string name = ::testing::PrintToString(c.args);
    fs::remove(node());
    if (c.before) writeNode(*c.before);
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.out, c.screen) << name;
    EXPECT_EQ(outcome.status, 0) << name << "\n" << outcome.err;
    ASSERT_TRUE(fs::exists(node())) << name;
    EXPECT_EQ(readNode(), c.after) << name;
  }
}

TEST_F(WineTest, ADirectoryNamedNodeDatIsReported) {
  fs::create_directory(node());
  const Outcome outcome = run({"/HS"});
  EXPECT_EQ(outcome.out,
            reported("Path/File access error in module TOVIK    at address 0001:0000"));
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(WineTest, ANodeFileHeldWithoutSharingIsPermissionDenied) {
  const Outcome outcome = runPiped(
      Launch{WINE_PATH, {HOLD_OPEN_EXE, windowsPath(TOVIK_EXE), "/HS"}, dir_.string(), nullptr});
  EXPECT_EQ(outcome.out, reported("Permission denied in module TOVIK    at address 0001:0000"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(readNode(), Bytes());  // the holder created it; tovik wrote nothing
}

TEST_F(WineTest, ABrokenConsoleNeverCostsTheFlags) {
  const struct {
    std::string name;
    std::function<void()> inChild;
  } cases[] = {
      {"closed standard output", [] { close(1); }},
      {"standard output on a full device",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         dup2(full, 1);
         close(full);
       }},
  };
  for (const auto& c : cases) {
    fs::remove(node());
    const Outcome outcome = run({"/HS"}, c.inChild);
    EXPECT_EQ(readNode(), freshFile(1, 1, 1)) << c.name;
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_NE(outcome.err.find("tovik: cannot write to standard output: "), std::string::npos)
        << c.name << ": " << outcome.err;
  }
}

}  // namespace
