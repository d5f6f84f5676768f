// TOVIK.COM end to end on a real DOS kernel under QEMU, FreeDOS or MS-DOS 4.00, whichever the
// build names: the runs every DOS shares, under the kernel's own shell and its command tails;
// faults made for real (a write-protected, full, failing or ejected disk, a full root directory,
// a read-only node.dat), each ending by itself with its report; a used disk whose stale bytes
// must not reach node.dat; the colours and the key wait on a VGA text screen with keys pressed
// on the keyboard; the file services asked of DOS; the sectors a run writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>

#include "tests/dos/qemu_dos_fixture.h"

namespace {

namespace fs = std::filesystem;

const bool kMsDos = bootedKernel() == Kernel::kMsDos;

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// FreeCOM and COMMAND.COM hand over the blank in front of a redirection, so the runs every DOS
// shares have ">OUT.TXT" straight after the tail; then the lines a batch may hold, with what
// each shell makes of them.
TEST_F(QemuDosTest, TheRunsOfEveryDosUnderTheKernelsShell) {
  std::vector<RunCase> cases = dosRunCases(kDosScreens);
  std::vector<std::string> redirections(cases.size(), ">OUT.TXT");
  const RunCase set{{},
                    std::nullopt,
                    kDosScreens.confirmed("2400 baud minimum"),
                    freshNodeFile(1, 1, 0),
                    kFloorSet};
  const RunCase listed{{}, std::nullopt, kDosScreens.listOfSwitches(), {}, kSwitchesListed};
  const struct {
    const char* line;  // after \TOVIK.COM
    bool setsOnFreeCom;
    bool setsOnCommandCom;
  } lines[] = {
      {" /24 >OUT.TXT", false, false},    // the blank stays in the tail: " /24 "
      {" /24<NUL>OUT.TXT", true, false},  // COMMAND.COM leaves a blank for the pair: " /24 "
      {" /24>OUT.TXT", true, true},       // " /24"
      {" >OUT.TXT /24", true, true},      // the switch last on the line, as advised
      {" <NUL >OUT.TXT /24", true, true},
  };
  for (const auto& line : lines) {
    cases.push_back((kMsDos ? line.setsOnCommandCom : line.setsOnFreeCom) ? set : listed);
    redirections.push_back(line.line);
  }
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

std::vector<Fault> faults() {
  std::vector<Fault> all = {
      {"WriteProtectedDiskWithoutNodeDat", Boot{.writeProtectedB = true}, nullptr,
       kDosScreens.failedToOpen(report("Permission denied", "0001:0000")), std::nullopt},
      // DOS keeps the words in its buffers and meets the protection only when it commits them:
      // the last word fails, and no confirmation shows.
      {"WriteProtectedDiskWithNodeDat", Boot{.writeProtectedB = true}, writeOld,
       kDosScreens.failedAWord(report("Permission denied", "0001:0079")), kOld},
      {"FullDisk", Boot{.kilobytesOfB = 360, .fillB = true}, nullptr,
       kDosScreens.failedAWord(report("Disk full", "0001:0065")), Bytes()},
      // MS-DOS answers 52h for the full directory, FreeDOS 04h.
      {"FullRootDirectory", Boot{.kilobytesOfB = 360, .fillRootOfB = true}, nullptr,
       kDosScreens.failedToOpen(report("Too many files", "0001:0000")), std::nullopt},
      {"FailingReads", Boot{.failingB = true}, writeOld,
       kDosScreens.failedToOpen(report("Device I/O error", "0001:0000")), kOld},
      {"ReadOnlyNodeDat", Boot{.readOnly = {"NODE.DAT"}}, writeOld,
       kDosScreens.failedToOpen(report("Path/File access error", "0001:0000")), kOld},
      {"DirectoryNamedNodeDat", Boot{},
       [](const fs::path& root) { fs::create_directory(root / "NODE.DAT"); },
       kDosScreens.failedToOpen(report("Path/File access error", "0001:0000")), std::nullopt},
      {"DiskEjectedWhileTheBatchWaits", Boot{}, nullptr,
       kDosScreens.failedToOpen(report("Device I/O error", "0001:0000")), std::nullopt,
       [](Monitor& monitor) {
         ASSERT_TRUE(monitor.waitForText("EJECT NOW", 30));
         monitor.command("eject -f floppy1");
         // PAUSE empties the keyboard buffer once its prompt shows, then reads a key.
         ASSERT_TRUE(monitor.waitForText("Press any key", 30));
         pause(0.3);
         monitor.press("ret");
       }},
  };
  if (!kMsDos) {  // MS-DOS has no VERSION=
    all.push_back({"Dos211", Boot{.config = {"VERSION=2.11"}}, nullptr,
                   kDosScreens.failedToOpen(report("Advanced feature unavailable", "0001:0000")),
                   std::nullopt});
  }
  return all;
}

class QemuDosFaultTest : public QemuDosTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(QemuDosFaultTest, EndsByItselfWithTheReportAndErrorLevelOne) {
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

INSTANTIATE_TEST_SUITE_P(Faults, QemuDosFaultTest, ::testing::ValuesIn(faults()),
                         [](const auto& info) { return info.param.name; });

// Standard output on a full disk, and the open fails: the report that the file could not take
// shows on standard error, the console, after the line that says the screen text was lost.
TEST_F(QemuDosTest, AReportThatStandardOutputCannotTakeGoesToStandardError) {
  std::filesystem::create_directory(drive() / "NODE.DAT");
  std::vector<std::string> batch = {"\\VIDEO.COM FILL 07", "A:\\TOVIK.COM >B:\\OUT.TXT /HS"};
  for (const std::string& line : keepLevel("F", "A:\\LEVEL.TXT")) batch.push_back(line);
  batch.push_back("\\VIDEO.COM DUMP A:\\ERR.BIN");
  const BootResult result = boot(batch, Boot{.kilobytesOfB = 360, .fillB = true});
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  const std::string screen = shown(screenRows(readA("ERR.BIN").value_or("")));
  const std::size_t lost = screen.find("tovik: cannot write to standard output\n");
  EXPECT_NE(lost, std::string::npos) << screen;
  EXPECT_EQ(screen.find("tovik: " + report("Path/File access error", "0001:0000") + "\n"),
            lost + std::string("tovik: cannot write to standard output\n").size())
      << screen;
  EXPECT_EQ(levelOf(readA("LEVEL.TXT")), "1");
}

TEST_F(QemuDosTest, TheScreenShowsThePaletteColoursOnTheBackgroundItHad) {
  const BootResult result = boot(layOutColourRuns());
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  expectColours();
}

// Keys pressed on the keyboard: typed ahead, during the pause, after it; Ctrl-C and Ctrl-Break.
TEST_F(QemuDosTest, TheKeyWaitTakesOnlyAKeyPressedAfterThePauseAndShowsNone) {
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
    ASSERT_TRUE(monitor.waitForText(kKeyPrompt, 10));
    monitor.press("q");  // during the pause
    pause(1.5);
    waiting = monitor.screen();
    monitor.press("x");  // the key that ends the wait
    for (const auto& [marker, key] : {std::pair{"K2", "ctrl-c"}, {"K3", "ctrl-pause"}}) {
      ASSERT_TRUE(monitor.waitForText(marker, 10));
      ASSERT_TRUE(monitor.waitForText(kKeyPrompt, 10));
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

// A character device driver named NODE, for CONFIG.SYS: DOS ignores a device name's extension,
// so NODE.DAT opens it. Every write it is sent puts "NODE WAS WRITTEN" on the screen.
const std::string kNodeDevice(
    "\xFF\xFF\xFF\xFF"          // the next driver: none
    "\x00\x80"                  // a character device
    "\x16\x00\x21\x00"          // its strategy and interrupt routines
    "NODE    "                  // its name
    "\x00\x00\x00\x00"          // 0012: the request's far address
    "\x2E\x89\x1E\x12\x00"      // 0016 strategy: mov cs:[0012], bx
    "\x2E\x8C\x06\x14\x00"      //   mov cs:[0014], es
    "\xCB"                      //   retf
    "\x50\x53\x56\x1E\x06"      // 0021 interrupt: push ax, bx, si, ds, es
    "\x2E\xC4\x1E\x12\x00"      //   les bx, cs:[0012]
    "\x26\x8A\x47\x02"          //   mov al, es:[bx+2]      the command
    "\x3C\x00\x75\x0C"          //   cmp al, 0; jne 003F    not the initialisation
    "\x26\xC7\x47\x0E\x7C\x00"  //   mov word es:[bx+14], 007C  the driver ends here
    "\x26\x8C\x4F\x10"          //   mov es:[bx+16], cs
    "\xEB\x20"                  //   jmp 005F
    "\x3C\x08\x74\x04"          // 003F: cmp al, 8; je 0047   a write
    "\x3C\x09\x75\x18"          //   cmp al, 9; jne 005F      a write with verify
    "\xFC\x8C\xCE\x8E\xDE"      // 0047: cld; mov si, cs; mov ds, si
    "\xBE\x6B\x00"              //   mov si, 006B             the text
    "\xAC\x84\xC0\x74\x0B"      // 004F: lodsb; test al, al; jz 005F
    "\x53\xB4\x0E\xBB\x07\x00"  //   push bx; mov ah, 0Eh; mov bx, 0007h
    "\xCD\x10\x5B\xEB\xF0"      //   int 10h; pop bx; jmp 004F
    "\x26\xC7\x47\x03\x00\x01"  // 005F: mov word es:[bx+3], 0100h   done
    "\x07\x1F\x5E\x5B\x58\xCB"  //   pop es, ds, si, bx, ax; retf
    "NODE WAS WRITTEN\0",       // 006B
    124);

// A node file whose device information DOS will not give (4400h failing, CALLS.COM NOIOCTL) is
// not known to be a disk file: TOVIK.COM reports before any word, and TOVIKLS.COM reads no floor.
TEST_F(QemuDosTest, ANodeFileThatDosCannotTellIsNeitherWrittenNorRead) {
  makeNode("NODE", kOld);
  std::vector<std::string> batch = {"\\CALLS.COM NOIOCTL"};
  const std::vector<std::string> run = runIn("NODE", " /HS", ">OUT.TXT");
  batch.insert(batch.end(), run.begin(), run.end());
  batch.push_back("\\TOVIKLS.COM NODE >LS.TXT");
  for (const std::string& line : keepLevel("LS", "LS.LVL")) batch.push_back(line);
  batch.push_back("\\CALLS.COM OFF >NUL");
  const BootResult result = boot(batch);
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  EXPECT_EQ(read("NODE/OUT.TXT"),
            kDosScreens.failedToOpen(report("Path/File access error", "0001:0000")));
  EXPECT_EQ(levelOf(read("NODE/LEVEL.TXT")), "1");
  EXPECT_EQ(readBytes("NODE/NODE.DAT"), kOld);
  EXPECT_EQ(read("LS.TXT"), "NODE: Path/File access error\r\n");
  EXPECT_EQ(levelOf(read("LS.LVL")), "1");
}

// A name that a driver answers to is a device, not a node file: the run reports before any
// word and sends the driver nothing, which a plain ECHO to the same name then does. TOVIKLS.COM
// says the same of it, and reads no floor from it.
TEST_F(QemuDosTest, ACharacterDeviceNamedNodeIsRefusedAndSentNothing) {
  writeFileBytes(drive() / "NODE.SYS", Bytes(kNodeDevice.begin(), kNodeDevice.end()));
  fs::create_directories(drive() / "DEV");
  std::vector<std::string> batch = {"\\VIDEO.COM FILL 07"};
  const std::vector<std::string> lines = runIn("DEV", " /HS", ">OUT.TXT");
  batch.insert(batch.end(), lines.begin(), lines.end());
  batch.push_back("\\TOVIKLS.COM DEV >LS.TXT");
  for (const std::string& line : keepLevel("LS", "LS.LVL")) batch.push_back(line);
  for (const char* line :
       {"\\VIDEO.COM DUMP \\RUN.BIN", "ECHO X>NODE.DAT", "\\VIDEO.COM DUMP \\ECHO.BIN"}) {
    batch.push_back(line);
  }
  const BootResult result = boot(batch, Boot{.config = {"DEVICE=B:\\NODE.SYS"}});
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  EXPECT_EQ(read("DEV/OUT.TXT"),
            kDosScreens.failedToOpen(report("Path/File access error", "0001:0000")));
  EXPECT_EQ(levelOf(read("DEV/LEVEL.TXT")), "1");
  EXPECT_EQ(read("LS.TXT"), "DEV: Path/File access error\r\n");
  EXPECT_EQ(levelOf(read("LS.LVL")), "1");
  EXPECT_EQ(shown(screen("RUN.BIN")).find("NODE WAS WRITTEN"), std::string::npos)
      << shown(screen("RUN.BIN"));
  EXPECT_NE(shown(screen("ECHO.BIN")).find("NODE WAS WRITTEN"), std::string::npos)
      << "the driver was not loaded:\n"
      << shown(screen("ECHO.BIN"));
}

// The floor now, as DOS's own DEBUG shows it with the commands that docs/dos.md prints.
// TOVIKLS.COM after TOVIK.COM: each directory's floor as its switch, or why it has none; the
// current directory when none is named.
TEST_F(QemuDosTest, TovikLsShowsTheFloorThatTovikSet) {
  makeNode("N24", std::nullopt);
  makeNode("NHS", kOld);
  makeNode("ODD", freshNodeFile(0, 1, 0));
  makeNode("SHORT", Bytes(122, 0));
  makeNode("EMPTY", std::nullopt);
  fs::create_directories(drive() / "NDIR" / "NODE.DAT");
  std::vector<std::string> batch;
  for (const auto& [node, tail] : {std::pair{"N24", " /24"}, std::pair{"NHS", " /hs"}}) {
    const std::vector<std::string> lines = runIn(node, tail, ">OUT.TXT");
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  batch.push_back(
      "\\TOVIKLS.COM N24 NHS ODD SHORT EMPTY NDIR GONE B:\\N24 NHS\\ B: Q:\\N24 >FLOORS.TXT");
  for (const std::string& line : keepLevel("FLOORS", "FLOORS.LVL")) batch.push_back(line);
  batch.push_back("CD NHS");
  batch.push_back("\\TOVIKLS.COM >\\HERE.TXT");
  for (const std::string& line : keepLevel("HERE", "\\HERE.LVL")) batch.push_back(line);
  batch.push_back("CD \\");
  ASSERT_TRUE(boot(batch).poweredOff);
  EXPECT_EQ(read("FLOORS.TXT"),
            "N24: /24\r\n"
            "NHS: /HS\r\n"
            "ODD: words 0 1 0, which no switch writes\r\n"
            "SHORT: node.dat shorter than 123 bytes\r\n"
            "EMPTY: no node.dat\r\n"
            "NDIR: node.dat is a directory\r\n"
            "GONE: Path not found\r\n"
            "B:\\N24: /24\r\n"
            "NHS\\: /HS\r\n"
            "B:: no node.dat\r\n"
            "Q:\\N24: Path not found\r\n");
  EXPECT_EQ(levelOf(read("FLOORS.LVL")), "1");
  EXPECT_EQ(read("HERE.TXT"), ".: /HS\r\n");
  EXPECT_EQ(levelOf(read("HERE.LVL")), "0");
  EXPECT_EQ(readBytes("NHS/NODE.DAT"), withWords(kOld, 1, 1, 1)) << "the read wrote";
}

// A read that DOS answers "access denied" (05h), as dosemu2 answers one of bytes that a Linux
// program holds locked (CALLS.COM DENY answers every read so for some ticks from the first): let
// go after a second, the floor is read after it; for good, Permission denied after the 3 s.
TEST_F(QemuDosTest, TovikLsWaitsForAReadThatIsDeniedAsALockedOne) {
  const struct {
    const char* dir;
    const char* ticks;
    const char* line;  // after ".: "
    int leastTicks;
    int mostTicks;
  } cases[] = {
      {"BRIEF", "18", "/24", 15, 54},
      {"HELD", "1000", "Permission denied", 54, 54 + 3 * 18},
  };
  std::vector<std::string> batch;
  for (const auto& c : cases) {
    makeNode(c.dir, freshNodeFile(1, 1, 0));
    const std::string dir = c.dir;
    const std::vector<std::string> lines = {"CD \\" + dir,
                                            "\\CALLS.COM DENY " + std::string(c.ticks),
                                            "\\KEYS.COM TICK >T1.TXT",
                                            "\\TOVIKLS.COM >FLOOR.TXT",
                                            "\\KEYS.COM TICK >T2.TXT",
                                            "\\CALLS.COM OFF >CALLS.TXT",
                                            "CD \\"};
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  ASSERT_TRUE(boot(batch).poweredOff);
  for (const auto& c : cases) {
    const std::string dir = c.dir;
    EXPECT_EQ(read(dir + "/FLOOR.TXT"), ".: " + std::string(c.line) + "\r\n") << dir;
    const int ticks = ticksBetween(dir + "/T1.TXT", dir + "/T2.TXT");
    EXPECT_GE(ticks, c.leastTicks) << dir << ": the read was not made again";
    EXPECT_LT(ticks, c.mostTicks) << dir << ": the wait went on past the denial or its 3 s";
  }
}

// Ctrl-C or Ctrl-Break pressed while a run writes its words, its screen going to a file so that
// it makes no console call: CALLS.COM KEY holds the run's second write until the keys are in the
// BIOS buffer and shows HELD meanwhile, so that they are pressed between the words. The floor is
// set and the keys are the run's: none is left for the batch's next line (FreeCOM looks at the
// keyboard at an ECHO) or for its next program, which asks DOS for a key (21h/0Bh) with the
// shell's Ctrl-C handler, as a board polls the keyboard: either would meet a Ctrl-C left there
// with "^C" and "Terminate batch file". Other keys stay, in order, and the BIOS's break flag is
// clear. Where the kernel looks at the keyboard at every call (BREAK ON; FreeDOS's default) and
// finds the key at the buffer's head, it takes it at the run's next call and shows its own "^C",
// which no program can keep back: FreeDOS on the screen, for either key; MS-DOS in standard
// output, which is the run's screen file, for Ctrl-C alone.
struct KeysInTheWords {
  std::vector<std::string> keys;  // QEMU's names, pressed in order
  const char* breakLine;          // CONFIG.SYS's BREAK= line, or none
  const char* left;               // the keys left for the batch, as KEYS SEE writes them
};

void PrintTo(const KeysInTheWords& c, std::ostream* out) {
  for (const std::string& key : c.keys) *out << key << " ";
  *out << (c.breakLine ? c.breakLine : "no BREAK=");
}

class KeysInTheWordsTest : public QemuDosTest,
                           public ::testing::WithParamInterface<KeysInTheWords> {};

TEST_P(KeysInTheWordsTest, AreTheRunsAloneAndTheBatchGoesOn) {
  const KeysInTheWords& c = GetParam();
  makeNode("SLOW", kOld);
  std::vector<std::string> batch = {"\\CALLS.COM KEY " + std::to_string(c.keys.size()),
                                    "\\VIDEO.COM FILL 07",
                                    "ECHO WRITING",
                                    "CD \\SLOW",
                                    "\\TOVIK.COM <NUL /HS>OUT.TXT",
                                    "ECHO RAN"};
  for (const std::string& line : keepLevel("SLOW", "LEVEL.TXT")) batch.push_back(line);
  for (const char* line : {"CD \\", "\\CALLS.COM OFF >NUL", "\\KEYS.COM FLAG >\\FLAG.TXT",
                           "\\KEYS.COM SEE >\\LEFT.TXT", "\\KEYS.COM POLL", "ECHO AFTER",
                           "\\VIDEO.COM DUMP \\SLOW.BIN"}) {
    batch.push_back(line);
  }
  Boot setUp;
  if (c.breakLine) setUp.config.push_back(c.breakLine);
  const BootResult result = boot(batch, setUp, [&c](Monitor& monitor) {
    ASSERT_TRUE(monitor.waitForText("HELD", 30));
    for (const std::string& key : c.keys) monitor.press(key);
  });
  ASSERT_TRUE(result.poweredOff) << "a key stopped the batch:\n" << shown(result.lastScreen);
  const std::string breakLine = c.breakLine ? c.breakLine : "";
  const bool kernelLooks = kMsDos ? breakLine == "BREAK=ON" : breakLine != "BREAK=OFF";
  const bool keyAtTheHead = c.keys.size() == 1;
  std::vector<std::string> rows = {"WRITING" + std::string(69, ' ') + "HELD"};
  if (kernelLooks && keyAtTheHead && !kMsDos) rows.push_back("^C");
  for (const char* row : {"RAN", *c.left ? "POLL FF" : "POLL 00", "AFTER"}) rows.push_back(row);
  rows.resize(25);
  EXPECT_EQ(rowTexts(screen("SLOW.BIN")), rows) << "\"^C\" shown, or the keys met the batch";
  const bool echoInTheFile = kernelLooks && kMsDos && c.keys == std::vector<std::string>{"ctrl-c"};
  EXPECT_EQ(read("SLOW/OUT.TXT"),
            kDosScreens.confirmed(echoInTheFile ? "^C\r\nHigh Speed only" : "High Speed only"));
  EXPECT_EQ(read("LEFT.TXT"), c.left);
  EXPECT_EQ(read("FLAG.TXT"), "BREAK FLAG CLEAR\r\n");
  EXPECT_EQ(levelOf(read("SLOW/LEVEL.TXT")), "0");
  EXPECT_EQ(readBytes("SLOW/NODE.DAT"), withWords(kOld, 1, 1, 1));
}

std::vector<KeysInTheWords> keysInTheWords() {
  std::vector<KeysInTheWords> all;
  for (const char* breakLine : {"BREAK=OFF", "BREAK=ON", static_cast<const char*>(nullptr)}) {
    all.push_back({{"ctrl-c"}, breakLine, ""});
    all.push_back({{"ctrl-pause"}, breakLine, ""});
    all.push_back({{"a", "ctrl-c", "b"}, breakLine, "ab"});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysInTheWordsTest, ::testing::ValuesIn(keysInTheWords()), [](const auto& info) {
      const KeysInTheWords& c = info.param;
      const std::string keys = c.keys.size() > 1       ? "CtrlCAmongKeys"
                               : c.keys[0] == "ctrl-c" ? "CtrlC"
                                                       : "CtrlBreak";
      const std::string line = c.breakLine ? c.breakLine : "";
      return keys + (line.empty() ? "NoBreakLine" : line == "BREAK=ON" ? "BreakOn" : "BreakOff");
    });

// One write-only open with no sharing restriction, a seek to the end for the file's length,
// three 2-byte writes at their offsets (zeros first into any gap past the end), one commit
// (from DOS 3.3; before it, or where DOS answers that it has none, the close of a second
// handle), one close; nothing read.
TEST_F(QemuDosTest, TheNodeFileIsOpenedWriteOnlyAndGetsThreeWordsAndACommit) {
  const std::vector<std::string> open = {"open, mode 41", "seek h1 to 0 from 2"};
  const std::vector<std::string> words = {"seek h1 to 101 from 0", "write h1, 2 bytes",
                                          "seek h1 to 103 from 0", "write h1, 2 bytes",
                                          "seek h1 to 121 from 0", "write h1, 2 bytes"};
  const std::vector<std::string> wordsAfterZeros = {
      "seek h1 to 0 from 0",   "write h1, 101 bytes", "seek h1 to 101 from 0", "write h1, 2 bytes",
      "seek h1 to 103 from 0", "write h1, 2 bytes",   "seek h1 to 105 from 0", "write h1, 16 bytes",
      "seek h1 to 121 from 0", "write h1, 2 bytes"};
  const auto story = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> calls;
    for (const auto& part : parts) calls.insert(calls.end(), part.begin(), part.end());
    return calls;
  };
  struct Case {
    const char* name;
    std::vector<std::string> config;
    bool nodeDat;
    std::vector<std::string> calls;
    const char* noting = "ON";  // CALLS.COM's mode
  };
  std::vector<Case> cases = {
      {"node.dat there", {}, true, story({open, words, {"commit h1", "close h1"}})},
      {"no commit offered",
       {},
       true,
       story({open, words, {"commit h1", "duplicate h1", "close h2", "close h1"}}),
       "NOCOMMIT"},
      // Create-new never truncates a file that another program made in the meantime.
      {"node.dat absent",
       {},
       false,
       story({{"open, mode 41", "create new, attributes 0000", "close h1"},
              open,
              wordsAfterZeros,
              {"commit h1", "close h1"}})},
  };
  if (!kMsDos) {  // MS-DOS has no VERSION=
    cases.push_back({"DOS 3.0",
                     {"VERSION=3.00"},
                     true,
                     story({open, words, {"duplicate h1", "close h2", "close h1"}})});
  }
  for (const auto& c : cases) {
    fs::remove_all(drive() / "NODE.DAT");
    if (c.nodeDat) writeOld(drive());
    const BootResult result = boot({std::string("\\CALLS.COM ") + c.noting, "\\TOVIK.COM /24>NUL",
                                    "\\CALLS.COM OFF >A:\\CALLS.TXT"},
                                   Boot{.config = c.config});
    ASSERT_TRUE(result.poweredOff) << c.name << "\n" << shown(result.lastScreen);
    EXPECT_EQ(fileCalls(readA("CALLS.TXT").value_or("")), c.calls) << c.name;
    EXPECT_EQ(readBytes("NODE.DAT"), withWords(c.nodeDat ? kOld : Bytes(), 1, 1, 0)) << c.name;
  }
}

// A disk that has been used: its free clusters, and the rest of node.dat's last cluster, hold a
// deleted file's bytes. Whatever DOS leaves in the gap between node.dat's end and a word, the
// run must leave zeros there.
TEST_F(QemuDosTest, OnAUsedDiskEveryGapInNodeDatReadsAsZero) {
  const auto filled = [](std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(0x30 + i % 10);
    return bytes;
  };
  const auto after = [](const Bytes& bytes) { return withWords(bytes, 1, 1, 0); };
  const struct {
    const char* dir;
    std::optional<Bytes> before;
  } nodes[] = {{"ABSENT", std::nullopt}, {"LEN50", filled(50)}, {"LEN102", filled(102)}};
  std::vector<std::string> batch;
  for (const auto& node : nodes) {
    makeNode(node.dir, node.before);
    const std::vector<std::string> lines = runIn(node.dir, " /24", ">OUT.TXT");
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  const BootResult result = boot(batch, Boot{.usedB = true});
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  for (const auto& node : nodes) {
    const std::string dir = node.dir;
    EXPECT_EQ(levelOf(read(dir + "/LEVEL.TXT")), "0") << dir;
    EXPECT_EQ(readBytes(dir + "/NODE.DAT"), after(node.before.value_or(Bytes()))) << dir;
  }
}

// The sectors a run writes on drive B:, against the same batch without it.
TEST_F(QemuDosTest, ARunWritesTheFewestSectors) {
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
