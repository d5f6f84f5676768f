// TOVIK.COM end to end on a real DOS kernel, FreeDOS under QEMU: the runs every DOS shares,
// under FreeCOM's own command tail; faults made for real (a write-protected, full or ejected
// disk, a full root directory, a read-only node.dat, DOS 2.11), each ending by itself with its
// report; the colours and the key wait on a VGA text screen with keys pressed on the keyboard;
// the sectors a run writes.
#include "tests/dos/freedos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/dos/dos_drive.h"

namespace {

namespace fs = std::filesystem;

const Screens kScreens("\r\n");
constexpr char kPrompt[] = "Hit any key to return to system";

std::string report(const std::string& message, const std::string& address) {
  return message + " in module TOVIK    at address " + address;
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

class FreeDosTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    machine_.emplace(dir_ / "machine", drive());
  }
  BootResult boot(const std::vector<std::string>& batch, const Boot& how = {},
                  const std::function<void(Monitor&)>& interact = nullptr) {
    return machine_->run(batch, how, interact);
  }
  std::optional<std::string> readA(const std::string& name) const { return machine_->readA(name); }

  std::optional<FreeDos> machine_;
};

std::string shown(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) text += row.text + "\n";
  return text;
}

// FreeCOM hands over the blank in front of a redirection: ">OUT.TXT" follows the tail at once.
TEST_F(FreeDosTest, TheRunsOfEveryDosUnderFreeCom) {
  std::vector<RunCase> cases = dosRunCases(kScreens);
  std::vector<std::string> redirections(cases.size(), ">OUT.TXT");
  // The blank stays in the tail, which then holds no switch.
  cases.push_back({{"/24"}, std::nullopt, kScreens.listOfSwitches(), {}});
  redirections.push_back(" >OUT.TXT");
  // A 486, the oldest processor QEMU has: the check for a 386 lets it go on.
  const BootResult result = boot(layOutRuns(cases, redirections), Boot{.cpu = "486"});
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  expectRuns(cases, redirections);
}

// A fault made for real on drive B:, where node.dat sits in the root directory.
struct Fault {
  std::string name;
  Boot boot;
  std::function<void(const fs::path& root)> prepare;
  std::string screen;
  std::optional<Bytes> nodeAfter;  // none: no node.dat
  std::function<void(Monitor&)> interact = nullptr;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const Bytes kOld(200, 0x55);

void writeOld(const fs::path& root) {
  std::ofstream(root / "NODE.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(kOld.data()), static_cast<std::streamsize>(kOld.size()));
}

const std::vector<Fault>& faults() {
  static const std::vector<Fault> all = {
      {"WriteProtectedDiskWithoutNodeDat", Boot{.writeProtectedB = true}, nullptr,
       kScreens.reported(report("Permission denied", "0001:0000")), std::nullopt},
      // DOS keeps the words in its buffers and meets the protection only when it commits them:
      // the last word fails, and no confirmation shows.
      {"WriteProtectedDiskWithNodeDat", Boot{.writeProtectedB = true}, writeOld,
       kScreens.reportedAfterOpen(report("Permission denied", "0001:0079")), kOld},
      {"FullDisk", Boot{.kilobytesOfB = 360, .fillB = true}, nullptr,
       kScreens.reportedAfterOpen(report("Disk full", "0001:0065")), Bytes()},
      {"FullRootDirectory", Boot{.kilobytesOfB = 360, .fillRootOfB = true}, nullptr,
       kScreens.reported(report("Too many files", "0001:0000")), std::nullopt},
      {"ReadOnlyNodeDat", Boot{.readOnly = {"NODE.DAT"}}, writeOld,
       kScreens.reported(report("Path/File access error", "0001:0000")), kOld},
      {"DirectoryNamedNodeDat", Boot{},
       [](const fs::path& root) { fs::create_directory(root / "NODE.DAT"); },
       kScreens.reported(report("Path/File access error", "0001:0000")), std::nullopt},
      {"DiskEjectedWhileTheBatchWaits", Boot{}, nullptr,
       kScreens.reported(report("Device I/O error", "0001:0000")), std::nullopt,
       [](Monitor& monitor) {
         ASSERT_TRUE(monitor.waitForText("EJECT NOW", 30));
         monitor.command("eject -f floppy1");
         monitor.press("ret");
       }},
      {"Dos211", Boot{.config = {"VERSION=2.11"}}, nullptr,
       kScreens.reported(report("Advanced feature unavailable", "0001:0000")), std::nullopt},
  };
  return all;
}

class FreeDosFaultTest : public FreeDosTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FreeDosFaultTest, EndsByItselfWithTheReportAndErrorLevelOne) {
  const Fault& fault = GetParam();
  if (fault.prepare) fault.prepare(drive());
  // Everything the batch writes goes to drive A:, so that B: may refuse it or be gone.
  std::vector<std::string> batch;
  if (fault.interact) batch = {"ECHO EJECT NOW", "PAUSE"};
  batch.push_back("A:\\TOVIK.COM /HS>A:\\OUT.TXT");
  for (const std::string& line : keepLevel("F", "A:\\LEVEL.TXT")) batch.push_back(line);
  const BootResult result = boot(batch, fault.boot, fault.interact);
  ASSERT_TRUE(result.poweredOff) << "the run did not end by itself:\n" << shown(result.lastScreen);
  EXPECT_EQ(readA("OUT.TXT"), fault.screen);
  EXPECT_EQ(levelOf(readA("LEVEL.TXT")), "1");
  if (fault.nodeAfter) {
    ASSERT_TRUE(read("NODE.DAT")) << "no node.dat";
    EXPECT_EQ(readBytes("NODE.DAT"), *fault.nodeAfter);
  } else if (fs::is_regular_file(drive() / "NODE.DAT")) {
    ADD_FAILURE() << "a node.dat was left";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FreeDosFaultTest, ::testing::ValuesIn(faults()),
                         [](const auto& info) { return info.param.name; });

TEST_F(FreeDosTest, TheScreenShowsThePaletteColoursOnTheBackgroundItHad) {
  const BootResult result = boot(layOutColourRuns());
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  expectColours();
}

// Keys pressed on the keyboard: typed ahead, during the pause, after it; Ctrl-C and Ctrl-Break.
TEST_F(FreeDosTest, TheKeyWaitTakesOnlyAKeyPressedAfterThePauseAndShowsNone) {
  for (const char* name : {"K1", "K2", "K3", "K4"})
    fs::create_directories(drive() / name / "NODE.DAT");
  std::vector<std::string> batch = {"\\VIDEO.COM FILL 07", "ECHO TYPE AHEAD", "\\KEYS.COM HOLD",
                                    "\\VIDEO.COM FILL 07"};
  for (const std::vector<std::string>& lines :
       {runIn("K1", " /24", ""),
        {"\\KEYS.COM LEFT >\\K1L.TXT", "\\VIDEO.COM DUMP \\K1.BIN", "\\VIDEO.COM FILL 07"},
        {"ECHO K2"},
        runIn("K2", " /24", ""),
        {"\\VIDEO.COM DUMP \\K2.BIN", "\\VIDEO.COM FILL 07"},
        {"ECHO K3"},
        runIn("K3", " /24", ""),
        {"\\VIDEO.COM DUMP \\K3.BIN", "\\KEYS.COM LEFT >\\K3L.TXT"},
        // Standard input from NUL: no wait (were there one, the batch would never end).
        runIn("K4", " /24", " <NUL")}) {
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  std::vector<Row> waiting;  // the screen while the first run still waits
  const BootResult result = boot(batch, Boot{}, [&waiting](Monitor& monitor) {
    ASSERT_TRUE(monitor.waitForText("TYPE AHEAD", 30));
    monitor.press("j");  // typed ahead
    ASSERT_TRUE(monitor.waitForText(kPrompt, 10));
    monitor.press("q");  // during the pause
    pause(1.5);
    waiting = monitor.screen();
    monitor.press("x");  // the key that ends the wait
    for (const auto& [marker, key] : {std::pair{"K2", "ctrl-c"}, {"K3", "ctrl-pause"}}) {
      ASSERT_TRUE(monitor.waitForText(marker, 10));
      ASSERT_TRUE(monitor.waitForText(kPrompt, 10));
      pause(1);
      monitor.press(key);
      pause(0.5);
    }
  });
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  EXPECT_EQ(rowTexts(waiting), keyWaitScreen()) << "a key ended the wait, or one shows";
  EXPECT_EQ(rowTexts(screen("K1.BIN")), keyWaitScreen());
  EXPECT_EQ(read("K1L.TXT"), "") << "keys left in the buffer";
  for (const char* name : {"K1", "K2", "K3", "K4"}) {
    EXPECT_EQ(levelOf(read(std::string(name) + "/LEVEL.TXT")), "1") << name;
  }
  // Ctrl-C and Ctrl-Break are keys: DOS shows no "^C" for either.
  for (const std::string name : {"K2", "K3"}) {
    std::vector<std::string> expected = keyWaitScreen();
    expected.insert(expected.begin(), name);
    expected.resize(25);
    EXPECT_EQ(rowTexts(screen(name + ".BIN")), expected) << name;
  }
  EXPECT_EQ(read("K3L.TXT"), "");
}

// The file services a run asks DOS for, as CALLS.COM noted them: what was asked of each, with
// the handles named in the order they appear; the screen's writes to handle 1 are left out.
std::vector<std::string> fileCalls(const std::string& noted) {
  std::vector<std::string> calls;
  std::vector<unsigned> handles;
  const auto handle = [&handles](unsigned number) {
    std::size_t i = 0;
    while (i < handles.size() && handles[i] != number) ++i;
    if (i == handles.size()) handles.push_back(number);
    return "h" + std::to_string(i + 1);
  };
  std::istringstream lines(noted);
  for (std::string line; std::getline(lines, line);) {
    unsigned ax, bx, cx, dx;
    if (std::sscanf(line.c_str(), "%x %x %x %x", &ax, &bx, &cx, &dx) != 4) continue;
    char text[64];
    switch (ax >> 8) {
      case 0x3C:
        std::snprintf(text, sizeof text, "create, truncating");
        break;
      case 0x3D:
        std::snprintf(text, sizeof text, "open, mode %02X", ax & 0xFF);
        break;
      case 0x5B:
        std::snprintf(text, sizeof text, "create new, attributes %04X", cx);
        break;
      case 0x42:
        std::snprintf(text, sizeof text, "seek %s to %u from %u", handle(bx).c_str(),
                      (cx << 16) | dx, ax & 0xFF);
        break;
      case 0x40:
        if (bx == 1) continue;
        std::snprintf(text, sizeof text, "write %s, %u bytes", handle(bx).c_str(), cx);
        break;
      case 0x45:
        std::snprintf(text, sizeof text, "duplicate %s", handle(bx).c_str());
        break;
      case 0x68:
        std::snprintf(text, sizeof text, "commit %s", handle(bx).c_str());
        break;
      case 0x3E:
        std::snprintf(text, sizeof text, "close %s", handle(bx).c_str());
        break;
      default:
        std::snprintf(text, sizeof text, "%04X", ax);
    }
    calls.push_back(text);
  }
  return calls;
}

// One write-only open with no sharing restriction, three 2-byte writes at their offsets, one
// commit (from DOS 3.3; before it, the close of a second handle), one close; nothing read.
TEST_F(FreeDosTest, TheNodeFileIsOpenedWriteOnlyAndGetsThreeWordsAndACommit) {
  const std::vector<std::string> words = {"seek h1 to 101 from 0", "write h1, 2 bytes",
                                          "seek h1 to 103 from 0", "write h1, 2 bytes",
                                          "seek h1 to 121 from 0", "write h1, 2 bytes"};
  const auto story = [&words](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), words.begin(), words.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  const struct {
    const char* name;
    std::vector<std::string> config;
    bool nodeDat;
    std::vector<std::string> calls;
  } cases[] = {
      {"node.dat there", {}, true, story({"open, mode 41"}, {"commit h1", "close h1"})},
      // Create-new never truncates a file that another program made in the meantime.
      {"node.dat absent",
       {},
       false,
       story({"open, mode 41", "create new, attributes 0000", "close h1", "open, mode 41"},
             {"commit h1", "close h1"})},
      {"DOS 3.0",
       {"VERSION=3.00"},
       true,
       story({"open, mode 41"}, {"duplicate h1", "close h2", "close h1"})},
  };
  for (const auto& c : cases) {
    fs::remove_all(drive() / "NODE.DAT");
    if (c.nodeDat) writeOld(drive());
    const BootResult result =
        boot({"\\CALLS.COM ON", "\\TOVIK.COM /24>NUL", "\\CALLS.COM OFF >A:\\CALLS.TXT"},
             Boot{.config = c.config});
    ASSERT_TRUE(result.poweredOff) << c.name << "\n" << shown(result.lastScreen);
    EXPECT_EQ(fileCalls(readA("CALLS.TXT").value_or("")), c.calls) << c.name;
    EXPECT_EQ(readBytes("NODE.DAT"), c.nodeDat ? [] {
      Bytes bytes = kOld;
      for (int i : {101, 102, 103, 104, 121, 122}) bytes[i] = 0;
      bytes[101] = bytes[103] = 1;
      return bytes;
    }() : freshNodeFile(1, 1, 0)) << c.name;
  }
}

// The sectors a run writes on drive B:, against the same batch without it.
TEST_F(FreeDosTest, ARunWritesTheFewestSectors) {
  const struct {
    const char* name;
    bool nodeDat;
    const char* line;
    int most;
  } runs[] = {
      {"node.dat there, /24", true, "A:\\TOVIK.COM /24>NUL", 3},
      {"node.dat absent, /24", false, "A:\\TOVIK.COM /24>NUL", 6},
      {"no switch", true, "A:\\TOVIK.COM>NUL", 0},
  };
  const Boot counting{.countWrites = true};
  writeOld(drive());
  const BootResult without = boot({"REM"}, counting);
  ASSERT_TRUE(without.poweredOff);
  const int baseline = without.sectorsWritten;
  for (const auto& run : runs) {
    fs::remove_all(drive() / "NODE.DAT");
    if (run.nodeDat) writeOld(drive());
    const BootResult result = boot({run.line}, counting);
    ASSERT_TRUE(result.poweredOff) << run.name;
    const int written = result.sectorsWritten - baseline;
    std::printf("%s: %d sectors written\n", run.name, written);
    EXPECT_LE(written, run.most) << run.name;
    if (run.most > 0) {
      EXPECT_GT(written, 0) << run.name << ": nothing reached the disk";
    }
  }
}

}  // namespace
