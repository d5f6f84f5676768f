// tovik.exe end to end under wine: screens, bytes of node.dat, exit statuses and faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/child_process.h"
#include "tests/node_fixture.h"

namespace {

namespace fs = std::filesystem;

const Screens kScreens("\r\n");

// The name wine gives a file of the Unix file system.
std::string windowsPath(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

class WineTest : public NodeDirectoryTest {
 protected:
  Outcome run(std::vector<std::string> args, std::function<void()> inChild = nullptr) const {
    args.insert(args.begin(), TOVIK_EXE);
    return runPiped(Launch{WINE_PATH, args, dir_.string(), std::move(inChild)});
  }
};

TEST_F(WineTest, RedirectedOutputIsThePlainScreenWithDosLineEnds) {
  std::vector<RunCase> cases = commonRunCases(kScreens);
  // An argument with blanks reaches the tool quoted, as typed: the quote ends the tail.
  cases.push_back({{"   /12"}, std::nullopt, kScreens.listOfSwitches(), {}});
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
            kScreens.reported("Path/File access error in module TOVIK    at address 0001:0000"));
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(WineTest, ANodeFileHeldWithoutSharingIsPermissionDenied) {
  const Outcome outcome = runPiped(
      Launch{WINE_PATH, {HOLD_OPEN_EXE, windowsPath(TOVIK_EXE), "/HS"}, dir_.string(), nullptr});
  EXPECT_EQ(outcome.out,
            kScreens.reported("Permission denied in module TOVIK    at address 0001:0000"));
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
    EXPECT_EQ(readNode(), freshNodeFile(1, 1, 1)) << c.name;
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_NE(outcome.err.find("tovik: cannot write to standard output: "), std::string::npos)
        << c.name << ": " << outcome.err;
  }
}

TEST_F(WineTest, TheConsoleShowsColoursAndWaitsForAKey) {
  fs::create_directory(node());  // the open fails, so the report waits for a key
  TerminalRun console(Launch{WINE_PATH, {TOVIK_EXE, "/24"}, dir_.string(), nullptr});
  ASSERT_TRUE(console.waitFor("Hit any key to return to system", 20)) << console.outcome().out;
  // Wine's console reads the terminal only when a read is pending, so keys typed during the
  // pause reach it after the flush: discarding them is left to the native tests.
  EXPECT_FALSE(console.endsWithin(2)) << "the wait ended without a key";
  console.type("c");
  ASSERT_TRUE(console.endsWithin(10));
  EXPECT_EQ(console.outcome().status, 1);

  // Wine draws the console's attributes as ANSI colours on its terminal.
  const std::string& screen = console.outcome().out;
  EXPECT_NE(screen.find("\033[97mTovik  - a TriBBS utility"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\033[96mSets the slowest caller speed"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Path/File access error in module TOVIK    at address 0001:0000"),
            std::string::npos)
      << screen;
}

}  // namespace
