// TOVIK.COM end to end under DOSBox: screens, bytes of node.dat, ERRORLEVEL, colours read back
// from text-mode video memory, and the key wait with keys put in the BIOS buffer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/child_process.h"
#include "tests/node_fixture.h"

namespace {

namespace fs = std::filesystem;

const Screens kScreens("\r\n");
constexpr uid_t kNobody = 65534;

// One row of the text screen: its characters, blanks at the end dropped, and its attributes.
struct Row {
  std::string text;
  std::vector<unsigned char> attributes;
};

class DosBoxTest : public NodeDirectoryTest {
 protected:
  void SetUp() override {
    NodeDirectoryTest::SetUp();
    fs::create_directories(drive());
    fs::create_directories(dir_ / "home");
    for (const char* program : {"TOVIK.COM", "KEYS.COM", "VIDEO.COM"}) {
      fs::copy_file(fs::path(DOS_DIR) / program, drive() / program);
    }
  }

  // Drive C: of the DOSBox session.
  fs::path drive() const { return dir_ / "c"; }

  // A directory of drive C: holding `nodeFile` as node.dat (none: absent).
  void makeNode(const std::string& name, const std::optional<Bytes>& nodeFile) const {
    fs::create_directories(drive() / name);
    if (!nodeFile) return;
    std::ofstream(drive() / name / "node.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(nodeFile->data()),
               static_cast<std::streamsize>(nodeFile->size()));
  }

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
    const Outcome outcome = runPiped(Launch{
        DOSBOX_PATH,
        {"-c", "mount c " + drive().string(), "-c", "c:", "-c", "CALL RUN.BAT", "-c", "exit"},
        dir_.string(),
        [root, home] {
          setenv("SDL_VIDEODRIVER", "dummy", 1);
          setenv("SDL_AUDIODRIVER", "dummy", 1);
          setenv("HOME", home.c_str(), 1);
          if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
        }});
    return !outcome.timedOut && outcome.status == 0;
  }

  // The file `name` (a path on drive C:), as DOSBox left it, whatever case it gave the name.
  std::optional<std::string> read(const std::string& name) const {
    fs::path found = drive();
    std::string rest = name;
    while (!rest.empty()) {
      const std::size_t slash = rest.find('/');
      const std::string part = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      bool matched = false;
      for (const auto& entry : fs::directory_iterator(found)) {
        if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) {
          found = entry.path();
          matched = true;
          break;
        }
      }
      if (!matched) return std::nullopt;
    }
    std::ifstream in(found, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  Bytes readBytes(const std::string& name) const {
    const std::optional<std::string> text = read(name);
    return text ? Bytes(text->begin(), text->end()) : Bytes();
  }

  // The 25 rows of a screen dumped by VIDEO DUMP.
  std::vector<Row> screen(const std::string& name) const {
    const std::string cells = read(name).value_or("");
    std::vector<Row> rows(25);
    for (std::size_t row = 0; row < 25 && cells.size() == 4000; ++row) {
      for (std::size_t column = 0; column < 80; ++column) {
        rows[row].text += cells[(row * 80 + column) * 2];
        rows[row].attributes.push_back(
            static_cast<unsigned char>(cells[(row * 80 + column) * 2 + 1]));
      }
      rows[row].text.erase(rows[row].text.find_last_not_of(' ') + 1);
    }
    return rows;
  }

  // The ticks between the two counts KEYS TICK wrote to `before` and `after`.
  int ticksBetween(const std::string& before, const std::string& after) const {
    return std::atoi(read(after).value_or("-1").c_str()) -
           std::atoi(read(before).value_or("0").c_str());
  }
};

// Batch lines that run TOVIK.COM with `tail` in directory `name` and keep its ERRORLEVEL in
// name/LEVEL.TXT. DOSBox creates a file named on an IF line even when the IF is false, so the
// level is taken with GOTO.
std::vector<std::string> runIn(const std::string& name, const std::string& tail,
                               const std::string& redirection = " >OUT.TXT") {
  return {"CD \\" + name,
          "\\TOVIK.COM" + tail + redirection,
          "IF ERRORLEVEL 1 GOTO " + name + "E",
          "ECHO 0 >LEVEL.TXT",
          "GOTO " + name + "D",
          ":" + name + "E",
          "ECHO 1 >LEVEL.TXT",
          ":" + name + "D",
          "CD \\"};
}

std::string levelOf(const std::optional<std::string>& text) {
  return text ? text->substr(0, text->find_first_of(" \r\n")) : "none";
}

TEST_F(DosBoxTest, TovikComFitsInSixKibibytes) {
  EXPECT_LE(fs::file_size(drive() / "TOVIK.COM"), 6144u);
}

TEST_F(DosBoxTest, RedirectedOutputIsThePlainScreenAndNodeDatGetsItsWords) {
  std::vector<RunCase> cases = commonRunCases(kScreens);
  cases.push_back(
      {{"ABC/24"}, std::nullopt, kScreens.confirmed("2400 baud minimum"), freshNodeFile(1, 1, 0)});
  cases.push_back({{"X/3"}, std::nullopt, kScreens.listOfSwitches(), {}});
  cases.push_back({{"", "", "/12"},
                   std::nullopt,
                   kScreens.confirmed("1200 baud minimum"),
                   freshNodeFile(1, 0, 0)});
  std::vector<std::string> batch;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string tail;
    for (const std::string& arg : cases[i].args) tail += " " + arg;
    const std::string name = "D" + std::to_string(i);
    makeNode(name, cases[i].before);
    const std::vector<std::string> lines = runIn(name, tail);
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  ASSERT_TRUE(runBatch(batch));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "D" + std::to_string(i);
    const std::string label = name + " " + ::testing::PrintToString(cases[i].args);
    EXPECT_EQ(read(name + "/OUT.TXT"), cases[i].screen) << label;
    EXPECT_EQ(levelOf(read(name + "/LEVEL.TXT")), "0") << label;
    ASSERT_TRUE(read(name + "/node.dat")) << label << ": no node.dat";
    EXPECT_EQ(readBytes(name + "/node.dat"), cases[i].after) << label;
  }
}

TEST_F(DosBoxTest, AFailedOpenIsReportedWithErrorLevelOne) {
  fs::create_directories(drive() / "DIR" / "node.dat");
  const Bytes old(200, 0x55);
  makeNode("RO", old);
  fs::permissions(drive() / "RO" / "node.dat",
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
    const std::vector<std::string> lines = runIn(fault.name, " /HS");
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  ASSERT_TRUE(runBatch(batch));
  for (const auto& fault : faults) {
    const std::string name = fault.name;
    EXPECT_EQ(read(name + "/OUT.TXT"),
              kScreens.reported(fault.message + " in module TOVIK    at address 0001:0000"))
        << name;
    EXPECT_EQ(levelOf(read(name + "/LEVEL.TXT")), "1") << name;
  }
  EXPECT_EQ(readBytes("RO/node.dat"), old);
  EXPECT_FALSE(read("DOS2/node.dat")) << "DOS 2 got a node.dat";
}

TEST_F(DosBoxTest, TheScreenShowsThePaletteColoursOnTheBackgroundItHad) {
  makeNode("S1", std::nullopt);
  makeNode("S2", std::nullopt);
  ASSERT_TRUE(
      runBatch({"\\VIDEO.COM FILL 17", "CD \\S1", "\\TOVIK.COM /24", "\\VIDEO.COM DUMP \\S1.BIN",
                "\\VIDEO.COM FILL 17", "CD \\S2", "\\TOVIK.COM", "\\VIDEO.COM DUMP \\S2.BIN"}));
  // Grey on blue before each run: the runs change the foreground alone.
  const struct {
    const char* dump;
    std::vector<std::pair<std::string, unsigned char>> rows;  // text, attribute of its cells
  } screens[] = {
      {"S1.BIN",
       {{"Tovik  - a TriBBS utility", 0x1F},
        {"Sets the slowest caller speed this node accepts", 0x1B},
        {"", 0x17},
        {"2400 baud minimum", 0x1C},
        {"", 0x17}}},
      {"S2.BIN",
       {{"Tovik  - a TriBBS utility", 0x1F},
        {"Sets the slowest caller speed this node accepts", 0x1B},
        {"", 0x17},
        {"Valid switches are:", 0x1C},
        {"", 0x17},
        {"     /3", 0x1E},
        {"     /12", 0x1E},
        {"     /24", 0x1E},
        {"     /HS", 0x1E},
        {"", 0x17}}},
  };
  for (const auto& expected : screens) {
    const std::vector<Row> rows = screen(expected.dump);
    for (std::size_t r = 0; r < expected.rows.size(); ++r) {
      const auto& [text, attribute] = expected.rows[r];
      EXPECT_EQ(rows[r].text, text) << expected.dump << " row " << r;
      for (std::size_t c = 0; c < text.size(); ++c) {
        EXPECT_EQ(rows[r].attributes[c], attribute) << expected.dump << " row " << r << " " << c;
      }
      EXPECT_EQ(rows[r].attributes[79], 0x17) << expected.dump << " row " << r;
    }
    EXPECT_EQ(rows[expected.rows.size()].text, "") << expected.dump;
  }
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
  std::vector<std::string> shown;
  for (const Row& row : screen("K1.BIN")) shown.push_back(row.text);
  std::vector<std::string> expected = {
      "Tovik  - a TriBBS utility",
      "Sets the slowest caller speed this node accepts",
      "",
      "Path/File access error in module TOVIK    at address 0001:0000",
      "",
      "Hit any key to return to system"};
  expected.resize(25);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(levelOf(read("K1/LEVEL.TXT")), "1");

  EXPECT_GE(ticksBetween("K2A.TXT", "K2B.TXT"), 12);
  EXPECT_EQ(levelOf(read("K2/LEVEL.TXT")), "1") << "Ctrl-C ended the process";

  EXPECT_LT(ticksBetween("K3A.TXT", "K3B.TXT"), 20) << "it waited with input from NUL";
  EXPECT_EQ(levelOf(read("K3/LEVEL.TXT")), "1");
}

}  // namespace
