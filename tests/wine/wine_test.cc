// tovik.exe end to end under wine: screens, bytes of node.dat, exit statuses and faults.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/failing_mount.h"
#include "tests/support/node_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The name wine gives a file of the Unix file system.
std::string windowsPath(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

// What a terminal shows as text: `screen` without its escape sequences and carriage returns.
std::string plainText(const std::string& screen) {
  static const std::regex controls("\033\\[[0-9;?]*[A-Za-z]|\r");
  return std::regex_replace(screen, controls, "");
}

// Runs `launch` under wine as runPiped does, started again, twice at the most, where wine itself
// failed to start a program on a busy machine: a helper's 125 (the program could not start) or
// wine's own start-up error, with nothing on standard output, or the error of wine's own start of
// a program ("ShellExecuteEx failed"), which it writes there. None is ever the tool's answer.
Outcome runUnderWine(const Launch& launch) {
  static const std::regex wineFailed("(^|\n)wine: |explorer process failed to start");
  static const std::regex startFailed("ShellExecuteEx failed");
  Outcome outcome;
  for (int tries = 0; tries < 3; ++tries) {
    outcome = runPiped(launch);
    const bool started = !std::regex_search(outcome.out, startFailed) &&
                         (!outcome.out.empty() ||
                          (outcome.status != 125 && !std::regex_search(outcome.err, wineFailed)));
    if (started) break;
  }
  return outcome;
}

class WineTest : public NodeDirectoryTest {
 protected:
  Outcome run(std::vector<std::string> args, std::function<void()> inChild = nullptr) const {
    args.insert(args.begin(), TOVIK_EXE);
    return runUnderWine(Launch{WINE_PATH, args, dir_.string(), std::move(inChild)});
  }
};

TEST_F(WineTest, RedirectedOutputIsThePlainScreenWithDosLineEnds) {
  std::vector<RunCase> cases = commonRunCases(kDosScreens);
  // An argument with blanks reaches the tool quoted, as typed: the quote ends the tail.
  cases.push_back({{"   /12"}, std::nullopt, kDosScreens.listOfSwitches(), {}, kSwitchesListed});
  expectRuns(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

// Only ASCII switches are switches: the narrow command line would best-fit a fullwidth or other
// look-alike character to the ASCII one, so the tool reads the line as UTF-16 and takes any
// other character as itself. Each of these lists the switches and sets nothing.
TEST_F(WineTest, ALookAlikeOfASwitchIsNoSwitch) {
  std::vector<RunCase> cases;
  for (const char* tail : {"\uFF0F\uFF12\uFF14", "\uFF0F\uFF48\uFF53",
                           "\u2215"
                           "24",
                           "/\u2082\u2084", "/\uFF28\uFF33"}) {
    cases.push_back({{tail}, std::nullopt, kDosScreens.listOfSwitches(), {}, kSwitchesListed});
  }
  expectRuns(cases, [this](const std::vector<std::string>& args) { return run(args); });
}

TEST_F(WineTest, ADirectoryNamedNodeDatIsReported) {
  fs::create_directory(node());
  const Outcome outcome = run({"/HS"});
  EXPECT_EQ(outcome.out, kDosScreens.failedToOpen(report("Path/File access error", "0001:0000")));
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(WineTest, ADeviceOrAPipeNamedNodeDatIsRefused) {
  expectOnlyARegularFileWritten(
      node(), [this] { return run({"/HS"}); },
      kDosScreens.failedToOpen(report("Path/File access error", "0001:0000")));
}

// Windows finds a file whatever the case of its name, so the NODE.DAT that a DOS program made
// on a Linux disk is the node file.
TEST_F(WineTest, TheNodeFileThatADosProgramNamedIsTheOneWritten) {
  const Bytes old(130, 0x55);
  writeFileBytes(dir_ / "NODE.DAT", old);
  const Outcome outcome = run({"/HS"});
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_EQ(readFileBytes(dir_ / "NODE.DAT"), withWords(old, 1, 1, 1));
  EXPECT_FALSE(fs::exists(node())) << "a second node file";
}

TEST_F(WineTest, ALockOnTheWordsOrOnTheRunsByteIsWaitedForThenStopsTheFirstWord) {
  // A board's lock on the words, or another run's on its byte, is waited for up to 3 seconds:
  // one let go within them lets the run set its floor; one held longer ends it with the report
  // after the wait, and nothing is written.
  const struct {
    const char* access;
    bool letGo;
  } cases[] = {{"rk", false}, {"rK", false}, {"rkt", true}, {"rKt", true}};
  for (const auto& c : cases) {
    fs::remove(node());
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome =
        runUnderWine(Launch{WINE_PATH,
                            {HOLD_OPEN_EXE, c.access, "rwd", windowsPath(TOVIK_EXE), "/HS"},
                            dir_.string(),
                            nullptr});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (c.letGo) {
      EXPECT_EQ(outcome.out, kDosScreens.confirmed("High Speed only")) << c.access;
      EXPECT_EQ(outcome.status, 0) << c.access;
      EXPECT_EQ(readNode(), freshNodeFile(1, 1, 1)) << c.access;
    } else {
      EXPECT_EQ(outcome.out, kDosScreens.failedAWord(report("Permission denied", "0001:0065")))
          << c.access;
      EXPECT_EQ(outcome.status, 1) << c.access;
      EXPECT_GE(seconds, 3.0) << c.access << ": reported before the wait was over";
      EXPECT_EQ(readNode(), Bytes()) << c.access;  // the holder created it; tovik wrote nothing
    }
  }
}

// The lines of docs/windows.md's table, as cmd runs them: cmd leaves a blank where a
// redirection stood, and a blank after the switch sets nothing.
TEST_F(WineTest, CmdHandsOverTheSwitchWholeOnlyWhenItComesLast) {
  fs::copy_file(TOVIK_EXE, dir_ / "tovik.exe");
  const struct {
    const char* line;
    bool sets;
  } lines[] = {
      {"tovik.exe /24 >out.txt", false},      {"tovik.exe /24>out.txt", true},
      {"tovik.exe >out.txt /24", true},       {"tovik.exe <NUL >NUL /24", true},
      {"tovik.exe /24 <NUL >out.txt", false}, {"tovik.exe /24 2>err.txt", false},
  };
  for (const auto& line : lines) {
    fs::remove(node());
    const Outcome outcome =
        runUnderWine(Launch{WINE_PATH, {"cmd", "/c", line.line}, dir_.string(), nullptr});
    EXPECT_EQ(outcome.status, line.sets ? kFloorSet : kSwitchesListed) << line.line;
    EXPECT_EQ(readNode(), line.sets ? freshNodeFile(1, 1, 0) : Bytes()) << line.line;
  }
}

// The nightly tasks that docs/windows.md prints, one a node: each one's command, as cmd runs it,
// sets its own node's floor, and logs nothing for a good node and the report for a failing one.
TEST_F(WineTest, TheScheduledTasksCommandsLogOnlyAFailure) {
  std::ifstream page(WINDOWS_PAGE);
  std::string line;
  std::vector<std::string> commands;
  static const std::regex task(R"re(^    schtasks /create .* /tr "cmd /c ([^"]*)"$)re");
  for (std::smatch match; std::getline(page, line);) {
    if (std::regex_match(line, match, task)) commands.push_back(match[1]);
  }
  ASSERT_GE(commands.size(), 2u) << "docs/windows.md prints no task for a second node";
  const std::string tribbs = windowsPath((dir_ / "TRIBBS").string());
  const fs::path log = dir_ / "TRIBBS" / "TOVIK.LOG";
  for (std::string command : commands) {
    EXPECT_LE(command.size() + 7, 261u) << command << ": longer than /tr takes";
    std::smatch named;
    ASSERT_TRUE(std::regex_search(command, named, std::regex(R"(cd /d C:\\TRIBBS\\(NODE\d))")))
        << command;
    const std::string nodeName = named[1].str();
    const fs::path node = dir_ / "TRIBBS" / nodeName;
    for (std::size_t at; (at = command.find("C:\\TRIBBS")) != std::string::npos;) {
      command.replace(at, 9, tribbs);
    }
    const auto runTask = [&] {
      return runUnderWine(
          Launch{WINE_PATH, {"cmd", "/c", command}, dir_.string(), [] {
                   setenv("WINEPATH", windowsPath(fs::path(TOVIK_EXE).parent_path()).c_str(), 1);
                 }});
    };
    fs::remove_all(dir_ / "TRIBBS");
    fs::create_directories(node);
    runTask();
    EXPECT_EQ(readFileBytes(node / "node.dat"), freshNodeFile(0, 0, 0)) << command;
    EXPECT_FALSE(fs::exists(log)) << command << ": a good night logged";

    fs::remove(node / "node.dat");
    fs::create_directory(node / "node.dat");  // the open fails
    runTask();
    const Bytes logged = readFileBytes(log);
    EXPECT_THAT(std::string(logged.begin(), logged.end()),
                HasSubstr(report("Path/File access error", "0001:0000")))
        << command;
    EXPECT_THAT(std::string(logged.begin(), logged.end()),
                HasSubstr(nodeName + ": no speed floor set\r\n"))
        << command << ": the log does not name the node";
  }
}

// Another program holding node.dat open (hold_open.exe) with its access and share modes, and
// whether the run under test is refused.
struct Holder {
  const char* access;
  const char* share;
  bool refused;
};

TEST_F(WineTest, OnlyAHolderThatSharesNoWritingRefusesTheNodeFile) {
  // tovik.exe asks for write access alone and shares everything, so only a holder that lets
  // nobody write can refuse it.
  const Holder holders[] = {
      {"rw", "-", true},    // shares nothing
      {"r", "rwd", false},  // a reader sharing everything
      {"d", "rwd", false},  // a handle for deleting, sharing everything
      {"w", "w", false},    // a writer that lets others write, and only that
  };
  for (const auto& holder : holders) {
    const std::string name = std::string(holder.access) + " shared " + holder.share;
    fs::remove(node());
    const Outcome outcome = runUnderWine(
        Launch{WINE_PATH,
               {HOLD_OPEN_EXE, holder.access, holder.share, windowsPath(TOVIK_EXE), "/HS"},
               dir_.string(),
               nullptr});
    if (holder.refused) {
      EXPECT_EQ(outcome.out, kDosScreens.failedToOpen(report("Permission denied", "0001:0000")))
          << name;
      EXPECT_EQ(outcome.status, 1) << name;
      EXPECT_EQ(readNode(), Bytes()) << name;  // the holder created it; tovik wrote nothing
    } else {
      EXPECT_EQ(outcome.out, kDosScreens.confirmed("High Speed only")) << name;
      EXPECT_EQ(outcome.status, 0) << name;
      EXPECT_EQ(readNode(), freshNodeFile(1, 1, 1)) << name;
    }
  }
}

// tovikls.exe after tovik.exe: each folder's floor as its switch, or why it has none, with DOS
// line ends; the current folder when none is named.
TEST_F(WineTest, TovikLsReadsBackTheFloorsThatTovikSet) {
  for (const auto& [node, floorSwitch] : {std::pair{"n1", "/24"}, std::pair{"n2", "/hs"}}) {
    fs::create_directories(dir_ / node);
    const Outcome set =
        runUnderWine(Launch{WINE_PATH, {TOVIK_EXE, floorSwitch}, (dir_ / node).string(), nullptr});
    ASSERT_EQ(set.status, 0) << set.out;
  }
  fs::create_directories(dir_ / "upper");
  writeFileBytes(dir_ / "upper" / "NODE.DAT", freshNodeFile(1, 0, 0));
  fs::create_directories(dir_ / "odd");
  writeFileBytes(dir_ / "odd" / "node.dat", freshNodeFile(0, 0, 1));
  fs::create_directories(dir_ / "short");
  writeFileBytes(dir_ / "short" / "node.dat", Bytes(122, 0));
  fs::create_directories(dir_ / "none");
  fs::create_directories(dir_ / "dir" / "node.dat");
  Outcome outcome =
      runUnderWine(Launch{WINE_PATH,
                          {TOVIKLS_EXE, "n1", "n2", "upper", "odd", "short", "none", "dir", "gone"},
                          dir_.string(),
                          nullptr});
  EXPECT_EQ(outcome.out,
            "n1: /24\r\nn2: /HS\r\nupper: /12\r\n"
            "odd: words 0 0 1, which no switch writes\r\n"
            "short: node.dat shorter than 123 bytes\r\nnone: no node.dat\r\n"
            "dir: node.dat is a directory\r\ngone: Path not found\r\n");
  EXPECT_EQ(outcome.status, 1);
  outcome = runUnderWine(Launch{WINE_PATH, {TOVIKLS_EXE}, (dir_ / "n1").string(), nullptr});
  EXPECT_EQ(outcome.out, ".: /24\r\n");
  EXPECT_EQ(outcome.status, 0);
  // A folder that ends in its separator, given as Windows or as Linux writes it.
  const std::string n2 = windowsPath((dir_ / "n2").string()) + "\\";
  outcome = runUnderWine(Launch{WINE_PATH, {TOVIKLS_EXE, n2, "n1/"}, dir_.string(), nullptr});
  EXPECT_EQ(outcome.out, n2 + ": /HS\r\nn1/: /24\r\n");
  EXPECT_EQ(outcome.status, 0);
}

// In code page 1252 the bytes 81h, 8Dh, 8Fh, 90h and 9Dh are no letters, and the console shows
// them as the C1 controls of the same numbers (9Dh: OSC, which starts a terminal's command): a
// name's such bytes are escaped, and its letters at 80h-9Fh (8Ah: Š) stand as they are.
TEST_F(WineTest, TovikLsEscapesTheBytesOfTheCodePageThatAreControls) {
  const Outcome outcome = runUnderWine(
      Launch{WINE_PATH,
             {"cmd", "/c", "chcp 1252 >NUL & " + windowsPath(TOVIKLS_EXE) + " A\u009D]0;x\u0160B"},
             dir_.string(),
             nullptr});
  EXPECT_EQ(outcome.out,
            "A\\235]0;x\x8A"
            "B: Path not found\r\n");
  EXPECT_EQ(outcome.status, 1);
}

// tovikls.exe opens node.dat for reading only and shares everything: only a holder that lets
// nobody read refuses it.
TEST_F(WineTest, TovikLsReadsBesideEveryHolderThatLetsOthersRead) {
  const Holder holders[] = {
      {"rw", "-", true},     // shares nothing
      {"w", "w", true},      // lets others write, not read
      {"rw", "rwd", false},  // a board that shares everything
      {"r", "r", false},     // a reader that lets others read, and only that
  };
  for (const auto& holder : holders) {
    const std::string name = std::string(holder.access) + " shared " + holder.share;
    writeNode(freshNodeFile(1, 1, 0));
    const Outcome outcome =
        runUnderWine(Launch{WINE_PATH,
                            {HOLD_OPEN_EXE, holder.access, holder.share, windowsPath(TOVIKLS_EXE)},
                            dir_.string(),
                            nullptr});
    EXPECT_EQ(outcome.out, holder.refused ? ".: Permission denied\r\n" : ".: /24\r\n") << name;
    EXPECT_EQ(outcome.status, holder.refused ? 1 : 0) << name;
    EXPECT_EQ(readNode(), freshNodeFile(1, 1, 0)) << name;
  }
}

// tovikls.exe waits for a run's lock on its byte, which a run holds while it writes the words:
// let go within the 3 seconds, the floor is read after it; held longer, the line is "Permission
// denied" after the wait. (A board's lock on the words refuses the reads on Windows, which wine's
// locks do not: that wait is not tried here.)
TEST_F(WineTest, TovikLsWaitsForARunsLockOnItsByte) {
  const struct {
    const char* access;
    bool letGo;
  } cases[] = {{"rKt", true}, {"rK", false}};
  for (const auto& c : cases) {
    writeNode(freshNodeFile(1, 1, 0));
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome =
        runUnderWine(Launch{WINE_PATH,
                            {HOLD_OPEN_EXE, c.access, "rwd", windowsPath(TOVIKLS_EXE)},
                            dir_.string(),
                            nullptr});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(outcome.out, c.letGo ? ".: /24\r\n" : ".: Permission denied\r\n") << c.access;
    EXPECT_EQ(outcome.status, c.letGo ? 0 : 1) << c.access;
    if (!c.letGo) {
      EXPECT_GE(seconds, 3.0) << c.access << ": reported before the wait was over";
    }
  }
}

TEST_F(WineTest, AWriteBackThatFailsIsReportedInPlaceOfTheConfirmation) {
  // FlushFileBuffers after the third word meets a disk that refuses the words on their way out
  // of the cache; wine answers the disk's EIO as ERROR_NOT_READY and ENOSPC as ERROR_DISK_FULL.
  const std::string problem = checkWriteBackRuns(
      dir_,
      {
          {"EIO", kDosScreens.failedAWord(report("Disk not ready", "0001:0079")), 1},
          {"ENOSPC", kDosScreens.failedAWord(report("Disk full", "0001:0079")), 1},
          {"none", kDosScreens.confirmed("High Speed only"), 0},
      },
      [](const std::string& nodeDir) {
        return runUnderWine(Launch{WINE_PATH, {TOVIK_EXE, "/HS"}, nodeDir, nullptr});
      });
  if (!problem.empty()) GTEST_SKIP() << problem;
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
  // A failed run: its report, which the screen could not take, goes to standard error.
  fs::remove(node());
  fs::create_directory(node());
  const Outcome failed = run({"/HS"}, cases[1].inChild);
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(
      failed.err,
      ::testing::EndsWith("\r\ntovik: " + report("Path/File access error", "0001:0000") + "\r\n"));
}

TEST_F(WineTest, TheConsoleKeepsItsBackgroundAndGetsItsAttributesBack) {
  // Light grey on blue before the run: tovik.exe changes the foreground alone, and with
  // NO_COLOR set nothing at all.
  const struct {
    const char* noColour;  // null: unset
    const char* banner;
    const char* notice;
    const char* confirmation;
  } cases[] = {{nullptr, "1F", "1B", "1C"}, {"", "1F", "1B", "1C"}, {"1", "17", "17", "17"}};
  for (const auto& c : cases) {
    const std::string name = c.noColour ? std::string("NO_COLOR=") + c.noColour : "no NO_COLOR";
    TerminalRun console(Launch{
        WINE_PATH, {ON_CONSOLE_EXE, "17", "-", windowsPath(TOVIK_EXE), "/24"}, dir_.string(), [&c] {
          if (c.noColour) setenv("NO_COLOR", c.noColour, 1);
        }});
    ASSERT_TRUE(console.endsWithin(20)) << name << console.outcome().out;
    EXPECT_EQ(console.outcome().status, 0) << name;
    const std::string screen = plainText(console.outcome().out);
    EXPECT_THAT(screen, HasSubstr(std::string("row ") + c.banner + " Tovik  - a TriBBS utility"))
        << name;
    EXPECT_THAT(screen, HasSubstr(std::string("row ") + c.notice +
                                  " Sets the slowest caller speed this node accepts"))
        << name;
    EXPECT_THAT(screen, HasSubstr(std::string("row ") + c.confirmation + " 2400 baud minimum"))
        << name;
    EXPECT_THAT(screen, HasSubstr("attributes 17")) << name;  // as they were before the run
  }
}

// Each line's colour lands on the line's own cells and on no other, in every output mode: with
// the wrap at a row's end on and off (as a full-screen program may leave it), for a line that
// exactly fills its row (the banner, 25 characters, from column 5 of 30 or 55 of 80) and one
// longer than the row (the second, 47), on the top row and on the bottom one, where a line that
// wraps scrolls the buffer as it is written. Every other cell keeps the console's 17 and its
// '.' (console_cells.exe fills the 8 rows so), or is a blank row that the scroll brought in.
TEST_F(WineTest, EachLinesColourLandsOnItsOwnCellsInEveryOutputMode) {
  struct Cells {
    int row, column, count;  // where a line's cells are after the run
    char colour;
  };
  const struct {
    int columns;
    const char* wrap;
    int x, y;  // where the run starts
    std::vector<Cells> lines;
  } cases[] = {
      // Without the wrap a line keeps to its row, however long: the second takes all 30 cells.
      {30, "nowrap", 5, 0, {{0, 5, 25, 'F'}, {1, 0, 30, 'B'}, {3, 0, 17, 'C'}}},
      {80, "nowrap", 55, 0, {{0, 55, 25, 'F'}, {1, 0, 47, 'B'}, {3, 0, 17, 'C'}}},
      {30, "nowrap", 5, 7, {{2, 5, 25, 'F'}, {3, 0, 30, 'B'}, {5, 0, 17, 'C'}}},
      // With it a full row's wrap, and then the line end, leave a row between two lines.
      {30, "wrap", 5, 0, {{0, 5, 25, 'F'}, {2, 0, 30, 'B'}, {3, 0, 17, 'B'}, {5, 0, 17, 'C'}}},
      {80, "wrap", 55, 0, {{0, 55, 25, 'F'}, {2, 0, 47, 'B'}, {4, 0, 17, 'C'}}},
      // On the bottom row the banner's wrap, and the second line's, scroll the buffer.
      {30, "wrap", 5, 7, {{0, 5, 25, 'F'}, {2, 0, 30, 'B'}, {3, 0, 17, 'B'}, {5, 0, 17, 'C'}}},
      {80, "wrap", 55, 7, {{1, 55, 25, 'F'}, {3, 0, 47, 'B'}, {5, 0, 17, 'C'}}},
  };
  const fs::path report = dir_ / "cells.txt";
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.columns) + " columns, " + c.wrap + ", from " +
                             std::to_string(c.x) + "," + std::to_string(c.y);
    fs::remove(report);
    TerminalRun console(
        Launch{WINE_PATH,
               {CONSOLE_CELLS_EXE, windowsPath(report.string()), std::to_string(c.columns), "8",
                c.wrap, std::to_string(c.x), std::to_string(c.y), windowsPath(TOVIK_EXE), "/24"},
               dir_.string(),
               nullptr});
    ASSERT_TRUE(console.endsWithin(20)) << name << console.outcome().out;
    std::ifstream lines(report);
    std::string line, screen, lineColours;
    std::vector<std::string> texts, colours;
    ASSERT_TRUE(std::getline(lines, line)) << name << ": no report";
    EXPECT_EQ(line, "status 0") << name;
    while (std::getline(lines, line)) {
      screen += line + "\n";
      if (line.rfind("cells ", 0) == 0) texts.push_back(line.substr(6));
      if (line.rfind("colours ", 0) == 0) colours.push_back(line.substr(8));
    }
    std::vector<std::string> expected(8, std::string(static_cast<std::size_t>(c.columns), '7'));
    for (const Cells& cells : c.lines) {
      expected[static_cast<std::size_t>(cells.row)].replace(
          static_cast<std::size_t>(cells.column), static_cast<std::size_t>(cells.count),
          static_cast<std::size_t>(cells.count), cells.colour);
      lineColours += cells.colour;
    }
    // A blank that a scroll brought in has whatever attributes the console fills with (wine's
    // are not its own): any but a line's colour, which is then counted as 7.
    for (std::size_t row = 0; row < texts.size() && row < colours.size(); ++row) {
      for (std::size_t cell = 0; cell < texts[row].size() && cell < colours[row].size(); ++cell) {
        if (texts[row][cell] == ' ' && expected[row][cell] == '7' &&
            lineColours.find(colours[row][cell]) == std::string::npos) {
          colours[row][cell] = '7';
        }
      }
    }
    EXPECT_EQ(colours, expected) << name << "\n" << screen;
  }
}

TEST_F(WineTest, AFailureOnTheConsoleWithRedirectedInputDoesNotWait) {
  fs::create_directory(node());
  TerminalRun console(Launch{WINE_PATH, {TOVIK_EXE, "/HS"}, dir_.string(), [] {
                               const int null = open("/dev/null", O_RDONLY);
                               dup2(null, 0);
                             }});
  ASSERT_TRUE(console.endsWithin(20)) << "it waited for a key: " << console.outcome().out;
  EXPECT_EQ(console.outcome().status, 1);
  EXPECT_THAT(console.outcome().out, HasSubstr(report("Path/File access error", "0001:0000")));
  EXPECT_THAT(console.outcome().out, Not(HasSubstr("Hit any key")));
}

TEST_F(WineTest, TheConsoleShowsColoursAndWaitsForAKeyTypedAfterThePause) {
  fs::create_directory(node());  // the open fails, so the report waits for a key
  // A key already in the console's input when tovik.exe starts is typed ahead: it is dropped.
  TerminalRun console(Launch{WINE_PATH,
                             {ON_CONSOLE_EXE, "-", "a", windowsPath(TOVIK_EXE), "/24"},
                             dir_.string(),
                             nullptr});
  ASSERT_TRUE(console.waitFor(kKeyPrompt, 20)) << console.outcome().out;
  EXPECT_FALSE(console.endsWithin(2)) << "a key typed ahead ended the wait";
  console.type("c");
  ASSERT_TRUE(console.endsWithin(10)) << console.outcome().out;
  EXPECT_EQ(console.outcome().status, 1);

  // Wine draws the console's attributes as ANSI colours on its terminal: each line is drawn, then
  // drawn again in its colour once its cells have it.
  const std::string& screen = console.outcome().out;
  EXPECT_THAT(screen, ::testing::ContainsRegex("\033\\[97m\r?Tovik  - a TriBBS utility"));
  EXPECT_THAT(screen, ::testing::ContainsRegex("\033\\[96m\r?Sets the slowest caller speed"));
  EXPECT_THAT(screen, HasSubstr(report("Path/File access error", "0001:0000")));
  // Neither key shows: the prompt's row holds the prompt alone (wine draws no blank).
  EXPECT_THAT(
      plainText(screen),
      ::testing::ContainsRegex("\nrow ?[0-9A-F]{2} ?Hit ?any ?key ?to ?return ?to ?system\n"));
}

// Ctrl-C before the words and outside the key wait (here while node.dat takes 5 s to open)
// ends the run at once with status 1, with the console's attributes as it found them.
TEST_F(WineTest, CtrlCBeforeTheWordsEndsTheRunWithTheAttributesBack) {
  const FailingMount mount(dir_ / "disk", dir_ / "node", "slow-open");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  const Bytes old(400, 0xEE);
  writeFileBytes(dir_ / "disk" / "node.dat", old);
  TerminalRun console(Launch{WINE_PATH,
                             {ON_CONSOLE_EXE, "17", "-", windowsPath(TOVIK_EXE), "/HS"},
                             (dir_ / "node").string(),
                             nullptr});
  ASSERT_TRUE(console.waitFor(kNoticeLine, 20)) << console.outcome().out;
  console.type("\x03");
  ASSERT_TRUE(console.endsWithin(20)) << console.outcome().out;
  const std::string screen = plainText(console.outcome().out);
  EXPECT_THAT(screen, HasSubstr("attributes 17")) << screen;
  EXPECT_THAT(screen, Not(HasSubstr("High Speed only"))) << "Ctrl-C did not end the run";
  EXPECT_EQ(readFileBytes(dir_ / "disk" / "node.dat"), old);
  // As every failed run ends, whatever the system's own handler would answer (wine's: 0).
  EXPECT_EQ(console.outcome().status, 1);
}

// Ctrl-C while the run waits for another run's lock on its byte (held for good by a holder that
// Ctrl-C does not end) ends the run then with status 1 and nothing written: only the words hold a
// Ctrl-C back, not the wait before them, which would end after 3 s with the report. (How soon
// wine's processes are all gone after it depends on the machine's load, so no time is asked.)
TEST_F(WineTest, CtrlCInTheLocksWaitEndsTheRunAtOnce) {
  const Bytes old(400, 0xEE);
  writeNode(old);
  TerminalRun console(
      Launch{WINE_PATH,
             {ON_CONSOLE_EXE, "17", "-", HOLD_OPEN_EXE, "rK", "rwd", windowsPath(TOVIK_EXE), "/HS"},
             dir_.string(),
             nullptr});
  ASSERT_TRUE(console.waitFor(kNoticeLine, 20)) << console.outcome().out;
  // The open of a local file takes far less than this; then the run waits 3 s for the lock.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  console.type("\x03");
  ASSERT_TRUE(console.endsWithin(20)) << console.outcome().out;
  const std::string screen = plainText(console.outcome().out);
  EXPECT_THAT(screen, Not(HasSubstr("Permission denied")))
      << "the Ctrl-C waited for the lock's wait: " << screen;
  EXPECT_EQ(console.outcome().status, 1);
  EXPECT_EQ(readNode(), old);
}

// Ctrl-C once the first, the second or the last word is in the file (each write takes a second
// to return) is never lost: the run writes every word, then ends with status 1. Wine hands the
// run its Ctrl-C only as the write returns, on a thread of its own, so the sync after the words
// takes a second too: without it, the run after the last word was over within moments, and on a
// busy machine often before that thread had begun (7 runs of 60 ended with status 0).
TEST_F(WineTest, CtrlCInTheWordsEndsTheRunAfterTheLastWithStatusOne) {
  const FailingMount mount(dir_ / "disk", dir_ / "node", "slow-write");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  const fs::path stored = dir_ / "disk" / "node.dat";
  for (const std::size_t written : {101, 103, 121}) {
    writeFileBytes(stored, Bytes(400, 0xEE));
    TerminalRun console(Launch{WINE_PATH,
                               {ON_CONSOLE_EXE, "17", "-", windowsPath(TOVIK_EXE), "/HS"},
                               (dir_ / "node").string(),
                               nullptr});
    const auto start = std::chrono::steady_clock::now();
    while (readFileBytes(stored)[written] != 1 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
      usleep(1000);
    }
    ASSERT_EQ(readFileBytes(stored)[written], 1) << written << ": the word was never written";
    console.type("\x03");
    ASSERT_TRUE(console.endsWithin(30)) << written << ": " << console.outcome().out;
    EXPECT_EQ(console.outcome().status, 1) << written << ": the Ctrl-C was lost";
    EXPECT_EQ(withWords(Bytes(400, 0xEE), 1, 1, 1), readFileBytes(stored)) << written;
  }
}

// Ctrl-C once the first word is in, and the disk then refuses the second: the half-written floor
// is reported before the Ctrl-C ends the run, with status 1.
TEST_F(WineTest, CtrlCInTheWordsWaitsForTheReportOfAWordThatFailed) {
  const FailingMount mount(dir_ / "disk", dir_ / "node", "slow-failing-write");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  const fs::path stored = dir_ / "disk" / "node.dat";
  writeFileBytes(stored, freshNodeFile(0, 0, 0));
  TerminalRun console(Launch{WINE_PATH,
                             {ON_CONSOLE_EXE, "17", "-", windowsPath(TOVIK_EXE), "/HS"},
                             (dir_ / "node").string(),
                             nullptr});
  const auto start = std::chrono::steady_clock::now();
  while (readFileBytes(stored)[101] != 1 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    usleep(1000);
  }
  ASSERT_EQ(readFileBytes(stored)[101], 1) << "the first word was never written";
  console.type("\x03");
  ASSERT_TRUE(console.endsWithin(30)) << console.outcome().out;
  EXPECT_THAT(plainText(console.outcome().out),
              HasSubstr(" in module TOVIK    at address 0001:0067"))
      << "the Ctrl-C ended the run before its report";
  EXPECT_EQ(console.outcome().status, 1);
  EXPECT_EQ(readFileBytes(stored), freshNodeFile(1, 0, 0));
}

// Between two writes the console has the attributes that the run found, so a run ended at any
// moment by TerminateProcess (taskkill /f) leaves them: ended at moments spread over the whole
// run, again and again, it never leaves a colour behind. The helper counts each moment from the
// tool's own start, which takes a few milliseconds to its end here; wine's start of the process
// before it is no part of the moment. A run that wine itself failed to start (its own start-up
// error on the terminal, and no sign of the helper) is started again, and not counted. Four runs
// go at a time, each in a folder of its own (one would wait for another's lock): wine takes a few
// hundred milliseconds, mostly waiting, to start the helper and the tool, so four at a time take
// a third of the time on free cores (29 s, not 80) and two thirds on two busy ones.
TEST_F(WineTest, ARunEndedAtAnyMomentLeavesTheConsolesAttributes) {
  static const std::regex helperBegan("on_console ?began");
  static const std::regex wineFailedToStart("wine: |explorer process failed to start");
  constexpr std::size_t kRuns = 150, kAtOnce = 4;
  std::mt19937 moments(42);  // the same moments each time
  std::uniform_int_distribution<int> milliseconds(0, 20);
  std::vector<std::string> afters;
  while (afters.size() < kRuns) afters.push_back(std::to_string(milliseconds(moments)));
  int ended = 0;
  int startedAgain = 0;
  std::vector<std::size_t> waiting;  // the runs to make, which wine may fail to start
  for (std::size_t next = 0; next < kRuns || !waiting.empty();) {
    while (waiting.size() < kAtOnce && next < kRuns) waiting.push_back(next++);
    std::vector<std::unique_ptr<TerminalRun>> consoles;
    for (std::size_t slot = 0; slot < waiting.size(); ++slot) {
      const fs::path folder = dir_ / std::to_string(slot);
      fs::create_directories(folder);
      const std::string after = afters[waiting[slot]];
      consoles.push_back(std::make_unique<TerminalRun>(
          Launch{WINE_PATH,
                 {ON_CONSOLE_EXE, "17", "-", windowsPath(TOVIK_EXE), "/HS"},
                 folder.string(),
                 [after] { setenv("END_AFTER_MS", after.c_str(), 1); }}));
    }
    std::vector<std::size_t> again;
    for (std::size_t slot = 0; slot < waiting.size(); ++slot) {
      TerminalRun& console = *consoles[slot];
      ASSERT_TRUE(console.endsWithin(20)) << console.outcome().out;
      const std::string screen = plainText(console.outcome().out);
      if (!std::regex_search(screen, helperBegan) && std::regex_search(screen, wineFailedToStart)) {
        ASSERT_LT(++startedAgain, 10)
            << "wine failed to start the helper again and again: " << screen;
        again.push_back(waiting[slot]);
        continue;
      }
      EXPECT_THAT(screen, HasSubstr("attributes 17"))
          << "ended after " << afters[waiting[slot]] << " ms: " << screen;
      if (console.outcome().status == 124) ++ended;
    }
    waiting = again;
  }
  EXPECT_GT(ended, 0) << "no run was ended before its end";
}

// However the key wait of a failed run ends, the run ends with status 1 and puts the console's
// input mode back: a key, or Ctrl-C, which the terminal turns into SIGINT and wine into Ctrl-C's
// event, after the pause or in it (typed as the prompt shows), where the keys typed are dropped
// but a Ctrl-C is never lost. (Wine sends no Ctrl-Break, nor a console's closing, to a program on
// a terminal.)
// A Ctrl-C typed ahead as a key, behind more input records than one look at them takes (40 keys
// pressed and released), ends the wait once the pause is over: it is never lost among the keys
// that are dropped.
TEST_F(WineTest, ACtrlCKeyBehindManyKeysTypedAheadEndsTheWait) {
  fs::create_directory(node());  // the open fails, so the report waits for a key
  TerminalRun console(
      Launch{WINE_PATH,
             {ON_CONSOLE_EXE, "-", std::string(40, 'a') + "^", windowsPath(TOVIK_EXE), "/24"},
             dir_.string(),
             nullptr});
  ASSERT_TRUE(console.waitFor(kKeyPrompt, 20)) << console.outcome().out;
  ASSERT_TRUE(console.endsWithin(10)) << "the Ctrl-C was lost among the keys typed ahead";
  EXPECT_EQ(console.outcome().status, 1);
}

TEST_F(WineTest, AReportEndsWithStatusOneWhateverEndsItsKeyWait) {
  fs::create_directory(node());  // the open fails, so the report waits for a key
  const struct {
    std::string key;
    bool inThePause;
  } cases[] = {{"c", false}, {"\x03", false}, {"\x03", true}};
  for (const auto& c : cases) {
    const std::string name =
        ::testing::PrintToString(c.key) + (c.inThePause ? " in the pause" : " after it");
    TerminalRun console(Launch{WINE_PATH,
                               {ON_CONSOLE_EXE, "-", "-", windowsPath(TOVIK_EXE), "/24"},
                               dir_.string(),
                               nullptr});
    ASSERT_TRUE(console.waitFor(kKeyPrompt, 20)) << name;
    if (!c.inThePause) std::this_thread::sleep_for(std::chrono::seconds(1));
    console.type(c.key);
    ASSERT_TRUE(console.endsWithin(10)) << name << ": the wait went on\n" << console.outcome().out;
    EXPECT_EQ(console.outcome().status, 1) << name;
    // Wine moves the cursor over blanks, which plainText drops.
    const std::string screen = plainText(console.outcome().out);
    static const std::regex modes("input ?mode ?([0-9A-F]+), ?before ?([0-9A-F]+)");
    std::smatch mode;
    ASSERT_TRUE(std::regex_search(screen, mode, modes)) << name << screen;
    EXPECT_EQ(mode[1], mode[2]) << name;
  }
}

// A run ended by TerminateProcess (taskkill /f) in its key wait leaves the console's input mode
// as it found it, since the wait never changes it. The moment is certain: the prompt shows only
// once the wait has begun, only a key ends the wait, and none is typed; end_when.exe ends the run
// once the test has seen the prompt.
TEST_F(WineTest, ARunEndedInItsKeyWaitLeavesTheInputModeAsFound) {
  fs::create_directory(node());  // the open fails, so the report waits for a key
  const fs::path seen = dir_ / "prompt-seen";
  TerminalRun console(Launch{WINE_PATH,
                             {ON_CONSOLE_EXE, "-", "-", windowsPath(END_WHEN_EXE),
                              windowsPath(seen.string()), windowsPath(TOVIK_EXE), "/24"},
                             dir_.string(),
                             nullptr});
  ASSERT_TRUE(console.waitFor(kKeyPrompt, 20)) << console.outcome().out;
  std::ofstream(seen).close();
  ASSERT_TRUE(console.endsWithin(10)) << "the run was not ended\n" << console.outcome().out;
  EXPECT_EQ(console.outcome().status, 124) << "the run ended by itself";
  const std::string screen = plainText(console.outcome().out);
  static const std::regex modes("input ?mode ?([0-9A-F]+), ?before ?([0-9A-F]+)");
  std::smatch mode;
  ASSERT_TRUE(std::regex_search(screen, mode, modes)) << screen;
  EXPECT_EQ(mode[1], mode[2]);
}

}  // namespace
