// TOVIK.COM on MS-DOS with SHARE, as every multinode board runs: another program holds
// node.dat open (HOLD.COM, which stays resident with its handle) while a run sets the floor.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/file.h"
#include "tests/dos/qemu_dos_fixture.h"

namespace {

// HOLD.COM's tail for the byte that a run locks, reading and sharing everything.
const std::string kRunLockTail = "40 " + std::to_string(kRunLockOffset) + " 1";

struct Holder {
  const char* dir;
  std::string hold;  // HOLD.COM's tail: the open mode, then the locked bytes if any
  bool refusedWithShare;
  const char* address;  // of the report, when refused
};

// The run asks for write access and shares everything: only a holder that lets nobody else
// write refuses it, at the open, and a lock on the words' bytes, or on the byte that a run locks
// while it writes, refuses the first word.
const Holder kHolders[] = {
    {"READER", "40", false, ""},                 // reading, sharing everything
    {"NOWRITE", "20", true, "0001:0000"},        // reading, denying writes
    {"NOALL", "10", true, "0001:0000"},          // reading, denying all
    {"COMPAT", "00", true, "0001:0000"},         // compatibility mode
    {"LOCKED", "40 100 30", true, "0001:0065"},  // bytes 100 to 129 locked
    // A lock on any byte of the words, even one past the first word or between them: still
    // refused before the first word, so that the file never holds half a floor.
    {"LOCK103", "40 103 2", true, "0001:0065"},
    {"LOCK110", "40 110 1", true, "0001:0065"},
    {"LOCK121", "40 121 2", true, "0001:0065"},
    // Another run's lock, far past the words: waited for a few seconds, then reported.
    {"RUNLOCK", kRunLockTail, true, "0001:0065"},
};

class ShareTest : public QemuDosTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShareTest, OnlyAHolderThatSharesNoWritingOrLocksTheWordsRefusesTheRun) {
  const bool share = GetParam();
  std::vector<std::string> batch;
  for (const Holder& holder : kHolders) {
    makeNode(holder.dir, kOld);
    for (const std::string& line :
         {"CD \\" + std::string(holder.dir),
          "\\HOLD.COM " + std::string(holder.hold) + " >HOLD.TXT", std::string("CD \\")}) {
      batch.push_back(line);
    }
  }
  for (const Holder& holder : kHolders) {
    const std::vector<std::string> lines = runIn(holder.dir, " /24", ">OUT.TXT");
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  // A handle for each resident holder, and those of the runs.
  const BootResult result = boot(batch, Boot{.config = {"FILES=30"}, .share = share});
  ASSERT_TRUE(result.poweredOff) << "a run did not end by itself:\n" << shown(result.lastScreen);

  const Bytes set = withWords(kOld, 1, 1, 0);
  for (const Holder& holder : kHolders) {
    const std::string dir = holder.dir;
    const std::string name = dir + (share ? " with SHARE" : " without SHARE");
    // Without SHARE, DOS has no locks to give (5Ch answers 01h): that holder holds nothing.
    const bool held = share || std::string(holder.hold).find(' ') == std::string::npos;
    ASSERT_EQ(read(dir + "/HOLD.TXT"), held ? "HELD\r\n" : "REFUSED\r\n") << name;
    if (share && holder.refusedWithShare) {
      const std::string line = report("Permission denied", holder.address);
      EXPECT_EQ(read(dir + "/OUT.TXT"), std::string(holder.address) == "0001:0000"
                                            ? kDosScreens.failedToOpen(line)
                                            : kDosScreens.failedAWord(line))
          << name;
      EXPECT_EQ(levelOf(read(dir + "/LEVEL.TXT")), "1") << name;
      EXPECT_EQ(readBytes(dir + "/NODE.DAT"), kOld) << name;
    } else {
      EXPECT_EQ(read(dir + "/OUT.TXT"), kDosScreens.confirmed("2400 baud minimum")) << name;
      EXPECT_EQ(levelOf(read(dir + "/LEVEL.TXT")), "0") << name;
      EXPECT_EQ(readBytes(dir + "/NODE.DAT"), set) << name;
    }
  }
}

// A redirector that keeps locks for the words but answers "invalid function" for the run's byte
// far past them (CALLS.COM NOBYTELOCK) has locks: that is no answer that there are none, and a
// run that went on would keep no other run out. With SHARE the run is refused before any word;
// without it, where the words answer so too, it goes on without locks.
TEST_P(ShareTest, LocksForTheWordsButNoneForTheRunsByteRefuseTheRun) {
  const bool share = GetParam();
  makeNode("NODE", kOld);
  std::vector<std::string> batch = {"\\CALLS.COM NOBYTELOCK"};
  const std::vector<std::string> run = runIn("NODE", " /24", ">OUT.TXT");
  batch.insert(batch.end(), run.begin(), run.end());
  batch.push_back("\\CALLS.COM OFF >NUL");
  const BootResult result = boot(batch, Boot{.share = share});
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  if (share) {
    EXPECT_EQ(read("NODE/OUT.TXT"),
              kDosScreens.failedAWord(report("Advanced feature unavailable", "0001:0065")));
    EXPECT_EQ(levelOf(read("NODE/LEVEL.TXT")), "1");
    EXPECT_EQ(readBytes("NODE/NODE.DAT"), kOld);
  } else {
    EXPECT_EQ(read("NODE/OUT.TXT"), kDosScreens.confirmed("2400 baud minimum"));
    EXPECT_EQ(levelOf(read("NODE/LEVEL.TXT")), "0");
    EXPECT_EQ(readBytes("NODE/NODE.DAT"), withWords(kOld, 1, 1, 0));
  }
}

// TOVIKLS.COM beside programs that hold NODE.DAT open (HOLD.COM): it opens for reading only,
// denying nobody, so a board that lets others read does not stop it, and one that denies
// reading, or holds the file in compatibility mode, does. A lock on the words stops reads too:
// each locked node is waited for 3 s by the clock, then "Permission denied". Without SHARE
// nothing stops it.
TEST_P(ShareTest, TovikLsReadsBesideEveryHolderThatLetsOthersRead) {
  const bool share = GetParam();
  const struct {
    const char* dir;
    const char* hold;  // HOLD.COM's tail: the open mode, then the locked bytes if any
    bool refusedWithShare;
  } cases[] = {
      {"READER", "40", false},       // reading, sharing everything
      {"BOARD", "42", false},        // reading and writing, sharing everything
      {"NOWRITE", "20", false},      // reading, denying writes
      {"NOREAD", "30", true},        // reading, denying reads
      {"NOALL", "10", true},         // reading, denying all
      {"COMPAT", "00", true},        // compatibility mode
      {"LOCKED", "40 101 4", true},  // the first two words locked
      {"LOCK121", "40 121 2", true},
  };
  std::vector<std::string> batch;
  std::string names;
  for (const auto& c : cases) {
    makeNode(c.dir, freshNodeFile(1, 1, 0));
    for (const std::string& line :
         {"CD \\" + std::string(c.dir), "\\HOLD.COM " + std::string(c.hold) + " >HOLD.TXT",
          std::string("CD \\")}) {
      batch.push_back(line);
    }
    names += std::string(" ") + c.dir;
  }
  batch.push_back("\\KEYS.COM TICK >T1.TXT");
  batch.push_back("\\TOVIKLS.COM" + names + " >FLOORS.TXT");
  batch.push_back("\\KEYS.COM TICK >T2.TXT");
  const BootResult result = boot(batch, Boot{.config = {"FILES=30"}, .share = share});
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  std::string expected;
  int locked = 0;
  for (const auto& c : cases) {
    const bool refused = share && c.refusedWithShare;
    expected += std::string(c.dir) + ": " + (refused ? "Permission denied" : "/24") + "\r\n";
    if (share && std::string(c.hold).find(' ') != std::string::npos) ++locked;
  }
  EXPECT_EQ(read("FLOORS.TXT"), expected) << (share ? "with SHARE" : "without SHARE");
  const int ticks = ticksBetween("T1.TXT", "T2.TXT");
  EXPECT_GE(ticks, locked * 50) << "a lock's wait ended before its 3 s";
  EXPECT_LT(ticks, locked * 54 + 3 * 18) << "a lock's wait went on past its 3 s";
}

INSTANTIATE_TEST_SUITE_P(Share, ShareTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Loaded" : "NotLoaded"; });

// A count that CALLS.COM wrote after `name`, or -1: the time slices that a run gave up
// (2Fh/1680h) while it noted the run's calls ("SLICES"), those after its first look for a key
// ("KEYSLICES"), or those before it ("PREKEYSLICES").
int countIn(const std::optional<std::string>& noted, const std::string& name) {
  const std::string label = "\n" + name + " ";
  const std::string text = "\n" + noted.value_or("");
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size(), 4), nullptr, 16);
}

// A run that waits gives its time slices away, which a multitasker hands to the other programs,
// the node that holds the lock among them: while another run's lock keeps it from its words,
// and in the pause before a report's key wait and all through that wait, a few seconds here. The
// lock's wait still ends by the clock.
TEST_F(QemuDosTest, ARunThatWaitsGivesUpItsTimeSlices) {
  makeNode("LOCKED", kOld);
  std::filesystem::create_directories(drive() / "PAUSE" /
                                      "NODE.DAT");  // the open fails: a key wait
  std::vector<std::string> batch = {"CD \\LOCKED", "\\HOLD.COM " + kRunLockTail + " >HOLD.TXT",
                                    "CD \\", "\\CALLS.COM ON", "\\KEYS.COM TICK >\\T1.TXT"};
  for (const std::vector<std::string>& lines :
       {runIn("LOCKED", " <NUL >OUT.TXT /HS", ""),
        {"\\KEYS.COM TICK >\\T2.TXT", "\\CALLS.COM OFF >\\LOCK.TXT", "\\CALLS.COM ON"},
        runIn("PAUSE", " /HS", ""),
        {"\\CALLS.COM OFF >\\PAUSE.TXT"}}) {
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  const BootResult result = boot(batch, Boot{.share = true}, [](Monitor& monitor) {
    ASSERT_TRUE(monitor.waitForText(kKeyPrompt, 60));
    std::this_thread::sleep_for(std::chrono::seconds(3));  // past the pause, and on
    monitor.press("x");
  });
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  EXPECT_EQ(read("LOCKED/HOLD.TXT"), "HELD\r\n");
  EXPECT_EQ(read("LOCKED/OUT.TXT"),
            kDosScreens.failedAWord(report("Permission denied", "0001:0065")));
  EXPECT_EQ(readBytes("LOCKED/NODE.DAT"), kOld);
  EXPECT_GE(countIn(read("LOCK.TXT"), "SLICES"), 18) << "fewer than one a tick in the lock's wait";
  // The run that failed to open makes no lock call: its slices before its first look for a key
  // are the pause's, and a pause that kept its slice would give none.
  EXPECT_GE(countIn(read("PAUSE.TXT"), "PREKEYSLICES"), 9) << "fewer than one a tick in the pause";
  EXPECT_GE(countIn(read("PAUSE.TXT"), "KEYSLICES"), 36) << "fewer than one a tick in the key wait";
  // The lock's 3 s (54 ticks), and the time to load and end a program or two; never a wait
  // that goes on past its clock.
  const int waited =
      std::stoi(read("T2.TXT").value_or("0")) - std::stoi(read("T1.TXT").value_or("0"));
  EXPECT_GE(waited, 54);
  EXPECT_LT(waited, 54 + 5 * 18) << "the wait went on past its 3 s";
}

// The lines that run tovik /HS in `dir`, its screen in OUT.TXT, with GRAB.COM started just
// before it with `grab`, so that the holder meets that run alone; the BIOS tick count goes to
// T1.TXT before the run and to T2.TXT after it.
std::vector<std::string> grabbedRun(const std::string& dir, const std::string& grab) {
  std::vector<std::string> lines = {"CD \\" + dir, "\\GRAB.COM " + grab + " >GRAB.TXT", "CD \\",
                                    "\\KEYS.COM TICK >\\" + dir + "\\T1.TXT"};
  const std::vector<std::string> run = runIn(dir, " /HS", ">OUT.TXT");
  lines.insert(lines.end(), run.begin(), run.end());
  lines.push_back("\\KEYS.COM TICK >\\" + dir + "\\T2.TXT");
  return lines;
}

// Runs made by grabbedRun, and what they left.
class GrabbedRunTest : public QemuDosTest {
 protected:
  // Boots with SHARE once for all `cases`, each a grabbedRun of its `grab` in its `dir`, which
  // holds kOld as NODE.DAT before it.
  template <typename Cases>
  BootResult bootGrabbedRuns(const Cases& cases) {
    std::vector<std::string> batch;
    for (const auto& c : cases) {
      makeNode(c.dir, kOld);
      const std::vector<std::string> lines = grabbedRun(c.dir, c.grab);
      batch.insert(batch.end(), lines.begin(), lines.end());
    }
    return boot(batch, Boot{.share = true});
  }

  // Checks that GRAB.COM held its bytes in `dir`, and that the run reported "Permission denied"
  // at `address`, or set the floor where there is none, leaving `after`.
  void expectGrabbedRun(const std::string& dir, const char* address, const Bytes& after) const {
    EXPECT_EQ(read(dir + "/GRAB.TXT"), "HELD\r\n") << dir;
    EXPECT_EQ(read(dir + "/OUT.TXT"),
              address ? kDosScreens.failedAWord(report("Permission denied", address))
                      : kDosScreens.confirmed("High Speed only"))
        << dir;
    EXPECT_EQ(levelOf(read(dir + "/LEVEL.TXT")), address ? "1" : "0") << dir;
    EXPECT_EQ(readBytes(dir + "/NODE.DAT"), after) << dir;
  }

  // The BIOS count in T2.TXT in `dir`, less the one in T1.TXT where `fromT1`, plus `offset`.
  int ticksOf(const std::string& dir, int offset, bool fromT1) const {
    const int t1 = std::stoi(read(dir + "/T1.TXT").value_or("-1000"));
    const int t2 = std::stoi(read(dir + "/T2.TXT").value_or("-1000"));
    return (fromT1 ? t2 - t1 : t2) + offset;
  }
};

// Another program's lock that comes and goes while a run sets the floor (GRAB.COM), waited for
// by the clock. A lock on the second word taken the moment the run has let go of its check of
// the words: the write that it refuses is made again until the lock's wait is over, so let go
// within the wait the floor is set whole, and held past it the first word stands new and the
// report names the second. A lock on the run's byte across midnight, where the BIOS count goes
// back to 0 (GRAB.COM sets it half a second before midnight as the run opens node.dat): held
// past the wait, it is reported after the wait's 3 s, not at midnight; let go after a second,
// the floor is set.
TEST_F(GrabbedRunTest, AnotherProgramsLockThatComesAndGoesIsWaitedForByTheClock) {
  const std::string runsByte = std::to_string(kRunLockOffset) + " 1 ";
  Bytes firstWordOnly = kOld;
  firstWordOnly[101] = 1;
  firstWordOnly[102] = 0;
  const struct {
    const char* dir;
    std::string grab;     // GRAB.COM's tail: the bytes, how many ticks it holds them, and when
    const char* address;  // of the report, or none when the floor is set
    Bytes after;
    int leastTicks = 0;  // the run's wait from half a second before midnight, when it began so
    int mostTicks = 0;
  } cases[] = {
      {"BRIEF", "103 2 18 CHECK", nullptr, withWords(kOld, 1, 1, 1)},
      {"LONG", "103 2 200 CHECK", "0001:0067", firstWordOnly},
      {"HELD", runsByte + "1000 NOW MIDNIGHT", "0001:0065", kOld, 54, 54 + 5 * 18},
      {"LETGO", runsByte + "18 NOW MIDNIGHT", nullptr, withWords(kOld, 1, 1, 1), 18, 54},
  };
  const BootResult result = bootGrabbedRuns(cases);
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  for (const auto& c : cases) {
    expectGrabbedRun(c.dir, c.address, c.after);
    if (c.mostTicks == 0) continue;
    // The ticks after midnight, and the 9 before it that the wait began with.
    const int waited = ticksOf(c.dir, 9, false);
    EXPECT_GE(waited, c.leastTicks) << c.dir << ": the wait ended at midnight, or before the lock";
    EXPECT_LT(waited, c.mostTicks) << c.dir << ": the wait went on past its 3 s";
  }
}

// TOVIKLS.COM's reads of words that another program has locked, or beside another run's lock on
// its byte, which a run holds while it writes (GRAB.COM, whose ticks start as the shell reads the
// line that starts the reader): let go after a second, the floor is read within the wait, after
// it waited for the lock; held for good, Permission denied after 3 s.
TEST_F(GrabbedRunTest, TovikLsWaitsForALockOnTheWordsByTheClock) {
  const std::string runsByte = std::to_string(kRunLockOffset) + " 1 ";
  const struct {
    const char* dir;
    std::string grab;
    const char* line;  // after "dir: "
    int leastTicks;
    int mostTicks;
  } cases[] = {
      {"BRIEF", "101 4 18 READ", "/24", 9, 54},
      {"HELD", "121 2 1000 READ", "Permission denied", 54, 54 + 3 * 18},
      {"RUNBRIEF", runsByte + "18 READ", "/24", 9, 54},
      {"RUNHELD", runsByte + "1000 READ", "Permission denied", 54, 54 + 3 * 18},
  };
  std::vector<std::string> batch;
  for (const auto& c : cases) {
    makeNode(c.dir, freshNodeFile(1, 1, 0));
    const std::vector<std::string> lines = {
        "CD \\" + std::string(c.dir), "\\GRAB.COM " + c.grab + " >GRAB.TXT",
        "\\KEYS.COM TICK >T1.TXT",    "\\TOVIKLS.COM >FLOOR.TXT",
        "\\KEYS.COM TICK >T2.TXT",    "CD \\"};
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  const BootResult result = boot(batch, Boot{.share = true});
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  for (const auto& c : cases) {
    const std::string dir = c.dir;
    EXPECT_EQ(read(dir + "/GRAB.TXT"), "HELD\r\n") << dir;
    EXPECT_EQ(read(dir + "/FLOOR.TXT"), ".: " + std::string(c.line) + "\r\n") << dir;
    const int ticks = ticksBetween(dir + "/T1.TXT", dir + "/T2.TXT");
    EXPECT_GE(ticks, c.leastTicks) << dir << ": the read did not wait for the lock";
    EXPECT_LT(ticks, c.mostTicks) << dir << ": the wait went on past the lock or its 3 s";
  }
}

// A clock set while a run waits for another run's lock neither ends the wait nor stretches it:
// the count moved back a second, or set to 23:59:58, as the wait begins (GRAB.COM sets it at the
// run's first lock call). Held past the wait, the lock is reported after about 3 s; let go after
// a second, the floor is set. A boot of their own: each resident GRAB.COM takes memory.
TEST_F(GrabbedRunTest, AClockSetDuringTheLocksWaitNeitherEndsNorStretchesIt) {
  const std::string runsByte = std::to_string(kRunLockOffset) + " 1 ";
  const struct {
    const char* dir;  // 7 letters at most: runIn's labels are matched on their first 8
    std::string grab;
    bool held;
    bool fromT1;  // the wait measured from the look before the run, else from midnight
    int offset;   // ticks to add: the clock's move back, or the 36 ticks before midnight
  } cases[] = {
      {"BACKH", runsByte + "1000 NOW BACK", true, true, 18},
      {"BACKG", runsByte + "18 NOW BACK", false, true, 18},
      {"LATEH", runsByte + "1000 NOW LATE", true, false, 36},
      {"LATEG", runsByte + "18 NOW LATE", false, false, 36},
  };
  const BootResult result = bootGrabbedRuns(cases);
  ASSERT_TRUE(result.poweredOff) << shown(result.lastScreen);
  for (const auto& c : cases) {
    expectGrabbedRun(c.dir, c.held ? "0001:0065" : nullptr,
                     c.held ? kOld : withWords(kOld, 1, 1, 1));
    if (!c.held) continue;
    const int waited = ticksOf(c.dir, c.offset, c.fromT1);
    EXPECT_GE(waited, 50) << c.dir << ": the clock's move ended the wait";
    EXPECT_LT(waited, 54 + 5 * 18) << c.dir << ": the clock's move stretched the wait";
  }
}

// Ctrl-Break while a run waits for another run's lock, its node file open and its words next:
// the run goes on waiting and ends with its report. With BREAK ON or OFF, DOS never sees the
// break, which the run takes from the BIOS itself, nor does the shell after the run, whose
// batch goes on with no "^C" and no "Terminate batch file": also when the screen goes to a
// file, so that DOS makes no console call during the run.
struct BreakCase {
  bool breakOn;
  bool screenInAFile;
};

class BreakTest : public QemuDosTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakTest, CtrlBreakWhileARunWaitsForItsLockNeverStopsIt) {
  const auto [breakOn, screenInAFile] = GetParam();
  makeNode("WAIT", kOld);
  std::vector<std::string> batch = {"CD \\WAIT",
                                    "\\HOLD.COM " + std::string(kRunLockTail) + " >HOLD.TXT",
                                    "CD \\", "\\VIDEO.COM FILL 07", "ECHO WAITING"};
  // Standard input from NUL: no key wait.
  const std::vector<std::string> lines =
      runIn("WAIT", " <NUL /HS", screenInAFile ? ">OUT.TXT" : "");
  batch.insert(batch.end(), lines.begin(), lines.end());
  batch.push_back("\\VIDEO.COM DUMP \\WAIT.BIN");
  std::vector<Row> pressedOn;  // the screen when Ctrl-Break was pressed
  const Boot setUp{.config = {breakOn ? "BREAK=ON" : "BREAK=OFF"}, .share = true};
  const BootResult result = boot(batch, setUp, [&](Monitor& monitor) {
    ASSERT_TRUE(monitor.waitForText("WAITING", 30));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    pressedOn = monitor.screen();
    monitor.press("ctrl-pause");
  });
  ASSERT_TRUE(result.poweredOff) << "the break ended the run or the batch:\n"
                                 << shown(result.lastScreen);
  const std::vector<Row> reported = screen("WAIT.BIN");
  EXPECT_EQ(read("WAIT/HOLD.TXT"), "HELD\r\n");
  EXPECT_EQ(shown(pressedOn).find("Permission denied"), std::string::npos) << "pressed too late";
  EXPECT_EQ(shown(reported).find("^C"), std::string::npos) << shown(reported);
  const std::string line = report("Permission denied", "0001:0065");
  if (screenInAFile) {
    EXPECT_EQ(read("WAIT/OUT.TXT"), kDosScreens.failedAWord(line));
  } else {
    EXPECT_NE(shown(reported).find(line), std::string::npos) << shown(reported);
  }
  EXPECT_EQ(levelOf(read("WAIT/LEVEL.TXT")), "1");
  EXPECT_EQ(readBytes("WAIT/NODE.DAT"), kOld);
}

INSTANTIATE_TEST_SUITE_P(Break, BreakTest,
                         ::testing::Values(BreakCase{false, false}, BreakCase{true, false},
                                           BreakCase{false, true}, BreakCase{true, true}),
                         [](const auto& info) {
                           return std::string(info.param.breakOn ? "On" : "Off") +
                                  (info.param.screenInAFile ? "ScreenInAFile" : "");
                         });

}  // namespace
