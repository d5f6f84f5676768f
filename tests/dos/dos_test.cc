// TOVIK.COM end to end under DOSBox: screens, bytes of node.dat, ERRORLEVEL, colours read back
// from text-mode video memory, and the key wait with keys put in the BIOS buffer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/dos/dos_drive.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class DosBoxTest : public DosDriveTest {
 protected:
  // Runs `lines` as a batch file on drive C:, as an unprivileged user when the test is root
  // (DOSBox honours a read-only file only then). False when DOSBox did not finish in time.
  bool runBatch(const std::vector<std::string>& lines) const {
    std::ofstream batch(drive() / "RUN.BAT", std::ios::binary);
    batch << "@ECHO OFF\r\n";
    for (const std::string& line : lines) batch << line << "\r\n";
    batch.close();
    const bool root = geteuid() == 0;
    if (root) {
      for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
      }
      if (chown(dir_.c_str(), kNobody, kNobody) != 0) return false;
    }
    const std::string home = (dir_ / "home").string();
    fs::create_directories(home);
    const Outcome outcome = runPiped(Launch{
        DOSBOX_PATH,
        {"-c", "mount c " + drive().string(), "-c", "c:", "-c", "CALL RUN.BAT", "-c", "exit"},
        dir_.string(),
        [root, home] {
          setenv("SDL_VIDEODRIVER", "dummy", 1);
          setenv("SDL_AUDIODRIVER", "dummy", 1);
          setenv("HOME", home.c_str(), 1);
          if (root) becomeUser(kNobody, kNobody);
        }});
    return !outcome.timedOut && outcome.status == 0;
  }
};

// The lines of the block that `page` prints, each indented by `indent`: from below the first
// line that holds `heading` and the `skipped` lines under it, to the next empty line.
std::vector<std::string> printedBlock(const char* page, const std::string& heading, int skipped,
                                      std::size_t indent) {
  std::ifstream text(page);
  std::string line;
  while (std::getline(text, line) && line.find(heading) == std::string::npos) {
  }
  for (int i = 0; i < skipped; ++i) std::getline(text, line);
  std::vector<std::string> lines;
  while (std::getline(text, line) && !line.empty()) lines.push_back(line.substr(indent));
  return lines;
}

TEST_F(DosBoxTest, TovikComFitsIn7168Bytes) {
  EXPECT_LE(fs::file_size(drive() / "TOVIK.COM"), 7168u);
}

TEST_F(DosBoxTest, RedirectedOutputIsThePlainScreenAndNodeDatGetsItsWords) {
  std::vector<RunCase> cases = dosRunCases(kDosScreens);
  // DOSBox's shell drops the blank in front of a redirection.
  std::vector<std::string> redirections(cases.size(), " >OUT.TXT");
  // The lines a batch may hold: under DOSBox's shell each sets the floor.
  for (const char* line :
       {" /24<NUL>OUT.TXT", " /24>OUT.TXT", " >OUT.TXT /24", " <NUL >OUT.TXT /24"}) {
    cases.push_back({{},
                     std::nullopt,
                     kDosScreens.confirmed("2400 baud minimum"),
                     freshNodeFile(1, 1, 0),
                     kFloorSet});
    redirections.push_back(line);
  }
  ASSERT_TRUE(runBatch(layOutRuns(cases, redirections)));
  expectRuns(cases, redirections);
}

// The event batch file that TOVIK.DOC prints, line for line, for a good node and a failing one:
// no log, and the report in the log.
TEST_F(DosBoxTest, TheManualsBatchFileLogsOnlyAFailure) {
  const std::vector<std::string> printed = printedBlock(TOVIK_DOC, "IN AN EVENT BATCH FILE", 1, 2);
  ASSERT_FALSE(printed.empty()) << "TOVIK.DOC prints no batch file";
  EXPECT_EQ(printedBlock(README, "event batch file", 2, 4), printed) << "the README prints another";
  std::vector<std::string> batch = {"PATH C:\\"};  // where TOVIK.COM is
  batch.insert(batch.end(), printed.begin(), printed.end());

  fs::create_directories(drive() / "TRIBBS" / "NODE1");
  ASSERT_TRUE(runBatch(batch));
  EXPECT_EQ(readBytes("TRIBBS/NODE1/NODE.DAT"), freshNodeFile(1, 1, 0));
  EXPECT_FALSE(read("TRIBBS/TOVIK.LOG")) << *read("TRIBBS/TOVIK.LOG");

  fs::remove(drive() / "TRIBBS" / "NODE1" / "NODE.DAT");
  fs::create_directory(drive() / "TRIBBS" / "NODE1" / "NODE.DAT");  // the open fails
  ASSERT_TRUE(runBatch(batch));
  EXPECT_THAT(read("TRIBBS/TOVIK.LOG").value_or("none"),
              ::testing::StartsWith("NODE1: no speed floor set"));
  EXPECT_THAT(
      read("TRIBBS/TOVIK.LOG").value_or("none"),
      ::testing::HasSubstr("\r\n" + report("Path/File access error", "0001:0000") + "\r\n"));
}

// The two nodes' batch file that the DOS page prints, and TOVIK.DOC the same: whichever node
// fails, the log names it alone, with its report, and the other node gets its floor.
TEST_F(DosBoxTest, TheDosPagesTwoNodeBatchFileLogsOnlyTheFailingNode) {
  const std::vector<std::string> printed = printedBlock(DOS_PAGE, "For several nodes", 1, 4);
  ASSERT_GT(printed.size(), 10u) << "docs/dos.md prints no batch file for two nodes";
  EXPECT_EQ(printedBlock(TOVIK_DOC, "For two nodes", 1, 2), printed) << "TOVIK.DOC prints another";
  std::vector<std::string> batch = {"PATH C:\\"};  // where TOVIK.COM is
  batch.insert(batch.end(), printed.begin(), printed.end());
  for (const std::string failing : {"NODE1", "NODE2"}) {
    const std::string good = failing == "NODE1" ? "NODE2" : "NODE1";
    fs::remove_all(drive() / "TRIBBS");
    fs::create_directories(drive() / "TRIBBS" / good);
    fs::create_directories(drive() / "TRIBBS" / failing / "NODE.DAT");  // the open fails
    ASSERT_TRUE(runBatch(batch)) << failing;
    EXPECT_EQ(readBytes("TRIBBS/" + good + "/NODE.DAT"), freshNodeFile(1, 1, 0)) << failing;
    const std::string log = read("TRIBBS/TOVIK.LOG").value_or("none");
    EXPECT_THAT(log, ::testing::StartsWith(failing + ": no speed floor set\r\n")) << failing;
    EXPECT_THAT(log, ::testing::HasSubstr(report("Path/File access error", "0001:0000")))
        << failing;
    EXPECT_EQ(log.find(good), std::string::npos) << failing << ": the good node logged";
  }
}

// The Raspberry Pi's board: DOSBox on a Linux directory, where DOS programs make NODE.DAT and
// tovik for Linux sets the floor between two of DOSBox's sessions. DOS then reads the new words
// from the one NODE.DAT that it lists.
TEST_F(DosBoxTest, TheLinuxToolSetsTheFloorInTheNodeFileThatDosMade) {
  const Bytes old(150, 0x55);
  writeFileBytes(drive() / "OLD.BIN", old);
  ASSERT_TRUE(runBatch({"MD NODE1", "COPY OLD.BIN NODE1\\NODE.DAT >NUL"}));
  const fs::path node = drive() / "NODE1";
  ASSERT_TRUE(fs::exists(node / "NODE.DAT")) << "DOSBox named the file otherwise";

  const Outcome outcome = runPiped(Launch{LINUX_TOVIK_PATH, {"/HS"}, node.string(), nullptr});
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_FALSE(fs::exists(node / "node.dat")) << "a second node file beside DOS's";

  ASSERT_TRUE(runBatch({"DIR NODE1 >LIST.TXT", "COPY NODE1\\NODE.DAT READ.BIN >NUL"}));
  EXPECT_EQ(readBytes("READ.BIN"), withWords(old, 1, 1, 1)) << "DOS reads other words";
  const std::string listing = read("LIST.TXT").value_or("");
  EXPECT_EQ(listing.find("NODE~"), std::string::npos) << listing;
  EXPECT_NE(listing.find("NODE     DAT"), std::string::npos) << listing;
}

// The floor that one side set is the one that the other reads back: TOVIKLS.COM under DOSBox
// after the Linux tool, and the Linux tovikls after TOVIK.COM, in NODE.DAT as DOSBox names it.
TEST_F(DosBoxTest, EachSideReadsBackTheFloorThatTheOtherSet) {
  fs::create_directories(drive() / "NODE1");
  const Outcome set =
      runPiped(Launch{LINUX_TOVIK_PATH, {"/24"}, (drive() / "NODE1").string(), nullptr});
  ASSERT_EQ(set.status, 0) << set.out;
  fs::create_directories(drive() / "NODE2");
  std::vector<std::string> batch = runIn("NODE2", " /HS", ">OUT.TXT");
  batch.push_back("TOVIKLS NODE1 NODE2 NODE3 >FLOORS.TXT");
  for (const std::string& line : keepLevel("FLOORS", "FLOORS.LVL")) batch.push_back(line);
  ASSERT_TRUE(runBatch(batch));
  EXPECT_EQ(read("FLOORS.TXT"), "NODE1: /24\r\nNODE2: /HS\r\nNODE3: Path not found\r\n");
  EXPECT_EQ(levelOf(read("FLOORS.LVL")), "1");
  const Outcome linux =
      runPiped(Launch{LINUX_TOVIKLS_PATH, {"NODE1", "NODE2"}, drive().string(), nullptr});
  EXPECT_EQ(linux.out, "NODE1: /24\nNODE2: /HS\n");
  EXPECT_EQ(linux.status, 0);
}

TEST_F(DosBoxTest, AFailedOpenIsReportedWithErrorLevelOne) {
  fs::create_directories(drive() / "DIR" / "node.dat");
  const Bytes old(200, 0x55);
  makeNode("RO", old);
  fs::permissions(drive() / "RO" / "NODE.DAT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  makeNode("DOS2", std::nullopt);
  const struct {
    const char* name;
    const char* before;  // a command run first, if any
    std::string message;
  } faults[] = {
      {"DIR", nullptr, "Path/File access error"},  // a directory named node.dat
      {"RO", nullptr, "Path/File access error"},   // a read-only node.dat
      // DOS before 3.0 cannot open a file for writing only; this one comes last.
      {"DOS2", "VER SET 2 11", "Advanced feature unavailable"},
  };
  std::vector<std::string> batch;
  for (const auto& fault : faults) {
    if (fault.before) batch.push_back(fault.before);
    // DOSBox's shell drops the blank in front of a redirection: the tail stays " /HS".
    const std::vector<std::string> lines = runIn(fault.name, " /HS", " >OUT.TXT");
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  ASSERT_TRUE(runBatch(batch));
  for (const auto& fault : faults) {
    const std::string name = fault.name;
    EXPECT_EQ(read(name + "/OUT.TXT"),
              kDosScreens.failedToOpen(fault.message + report("", "0001:0000")))
        << name;
    EXPECT_EQ(levelOf(read(name + "/LEVEL.TXT")), "1") << name;
  }
  EXPECT_EQ(readBytes("RO/node.dat"), old);
  EXPECT_FALSE(read("DOS2/node.dat")) << "DOS 2 got a node.dat";
}

TEST_F(DosBoxTest, TheScreenShowsThePaletteColoursOnTheBackgroundItHad) {
  ASSERT_TRUE(runBatch(layOutColourRuns()));
  expectColours();
}

TEST_F(DosBoxTest, TheKeyWaitDropsKeysTypedAheadOrDuringThePauseAndShowsNone) {
  fs::create_directories(drive() / "K1" / "node.dat");
  fs::create_directories(drive() / "K2" / "node.dat");
  fs::create_directories(drive() / "K3" / "node.dat");
  std::vector<std::string> batch = {"\\VIDEO.COM FILL 07", "\\KEYS.COM NOW j",
                                    "\\KEYS.COM TICK >\\K1A.TXT", "\\KEYS.COM AT 4 q 30 x"};
  // "j" is typed ahead and "q" comes during the pause: only "x", 30 ticks on, ends the wait.
  for (const std::vector<std::string>& lines :
       {runIn("K1", " /24", ""),
        {"\\KEYS.COM TICK >\\K1B.TXT", "\\KEYS.COM LEFT >\\K1L.TXT", "\\VIDEO.COM DUMP \\K1.BIN",
         "\\KEYS.COM TICK >\\K2A.TXT", "\\KEYS.COM AT 12 ^"},
        // Ctrl-C is a key like any other and does not end the process.
        runIn("K2", " /24", ""),
        {"\\KEYS.COM TICK >\\K2B.TXT", "\\KEYS.COM TICK >\\K3A.TXT", "\\KEYS.COM AT 60 v"},
        // Standard input from NUL: no wait (were there one, "v" would end it).
        runIn("K3", " /24", " <NUL"),
        {"\\KEYS.COM TICK >\\K3B.TXT"}}) {
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  ASSERT_TRUE(runBatch(batch));

  const int k1 = ticksBetween("K1A.TXT", "K1B.TXT");
  EXPECT_GE(k1, 30) << "a key typed ahead or during the pause ended the wait";
  EXPECT_LT(k1, 60);
  EXPECT_EQ(read("K1L.TXT"), "") << "keys left in the buffer";
  // No key shows: not after the prompt, nor on a line of its own.
  EXPECT_EQ(rowTexts(screen("K1.BIN")), keyWaitScreen());
  EXPECT_EQ(levelOf(read("K1/LEVEL.TXT")), "1");

  EXPECT_GE(ticksBetween("K2A.TXT", "K2B.TXT"), 12);
  EXPECT_EQ(levelOf(read("K2/LEVEL.TXT")), "1") << "Ctrl-C ended the process";

  EXPECT_LT(ticksBetween("K3A.TXT", "K3B.TXT"), 20) << "it waited with input from NUL";
  EXPECT_EQ(levelOf(read("K3/LEVEL.TXT")), "1");
}

}  // namespace
