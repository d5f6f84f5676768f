/*
 * Turns a host directory into the drive a DOS machine runs from, builds batch lines to run there,
 * and judges what they leave behind. SetUp puts the programs at the drive's root; the layOut
 * functions then make one directory per run and return the batch, which the caller must execute
 * before the matching expect function reads the drive. A layOut function and its expect function
 * share no stored state: both derive the directory names from the position in the same list, so
 * that list must not change between them.
 */
#include "tests/dos/dos_drive.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The screen a run leaves on a screen filled with one attribute (VIDEO FILL): its rows' texts
// and the attribute of their characters. The runs change the foreground alone, and keep the
// background's every bit, the blink bit too.
struct ColouredScreen {
  // Appended directly to the program's name, so it brings its own leading blank; an empty tail
  // runs the tool without switches.
  std::string tail;
  unsigned char fill;
  // Listed from the top of the screen. Each attribute covers only the characters of its text, and
  // the row below the last one listed must be blank.
  std::vector<std::pair<std::string, unsigned char>> rows;
};

// Two hexadecimal digits, as VIDEO.COM takes an attribute.
std::string hex(unsigned char attribute) {
  const char* digits = "0123456789ABCDEF";
  // The high four bits come first: 0x97 gives "97".
  return {digits[attribute >> 4], digits[attribute & 0xF]};
}

// The position in this list names the run's directory and its dump: entry 0 is S0 and S0.BIN.
const std::vector<ColouredScreen>& colouredScreens() {
  static const std::vector<ColouredScreen> screens = {
      {" /24",
       0x17,  // grey on blue
       {{kBannerLine, 0x1F},
        {kNoticeLine, 0x1B},
        {"", 0x17},
        {"2400 baud minimum", 0x1C},
        {"", 0x17}}},
      {"",
       0x17,
       {{kBannerLine, 0x1F},
        {kNoticeLine, 0x1B},
        {"", 0x17},
        {"Valid switches are:", 0x1C},
        {"", 0x17},
        {"     /3", 0x1E},
        {"     /12", 0x1E},
        {"     /24", 0x1E},
        {"     /HS", 0x1E},
        {"", 0x17}}},
      {" /HS",
       0x97,  // grey on blue, blinking
       {{kBannerLine, 0x9F},
        {kNoticeLine, 0x9B},
        {"", 0x97},
        {"High Speed only", 0x9C},
        {"", 0x97}}},
  };
  return screens;
}

// Batch lines that fill the screen as `screen` says, run TOVIK.COM with its tail in directory
// `name` and dump the screen to \name.BIN.
std::vector<std::string> colourRun(const std::string& name, const ColouredScreen& screen) {
  // The fill has to precede the run, because the expected attributes keep its background, and the
  // dump has to follow it before another run writes to the screen.
  return {"\\VIDEO.COM FILL " + hex(screen.fill), "CD \\" + name, "\\TOVIK.COM" + screen.tail,
          "\\VIDEO.COM DUMP \\" + name + ".BIN", "CD \\"};
}

// What is wrong with `rows` as the screen `expected`: empty when nothing is.
std::string colourProblems(const std::vector<Row>& rows, const ColouredScreen& expected) {
  std::string problems;
  for (std::size_t r = 0; r < expected.rows.size(); ++r) {
    const auto& [text, attribute] = expected.rows[r];
    const std::string where = "row " + std::to_string(r);
    if (rows[r].text != text) problems += where + " reads \"" + rows[r].text + "\"\n";
    for (std::size_t c = 0; c < text.size(); ++c) {
      if (rows[r].attributes[c] != attribute) {
        problems += where + " column " + std::to_string(c) + " has attribute " +
                    std::to_string(rows[r].attributes[c]) + "\n";
      }
    }
    // The last column stands for the part of the row to the right of the text, which must still
    // have the fill's attribute.
    if (rows[r].attributes[79] != expected.fill)
      problems += where + ": the rest of the row changed\n";
  }
  // This reads one row past the expected ones, so a screen may list at most 24 of the 25.
  if (!rows[expected.rows.size()].text.empty()) problems += "text below the screen\n";
  return problems;
}

}  // namespace

// A dump of any size but 4000 bytes (25 rows of 80 two-byte cells) gives 25 rows without text or
// attributes.
std::vector<Row> screenRows(const std::string& cells) {
  std::vector<Row> rows(25);
  for (std::size_t row = 0; row < 25 && cells.size() == 4000; ++row) {
    for (std::size_t column = 0; column < 80; ++column) {
      // Row 1, column 2 is cell 82: its character is at byte 164 and its attribute at byte 165.
      rows[row].text += cells[(row * 80 + column) * 2];
      rows[row].attributes.push_back(
          static_cast<unsigned char>(cells[(row * 80 + column) * 2 + 1]));
    }
    // For a row of blanks the search finds nothing and returns npos; adding 1 wraps it to 0, so
    // the whole text goes.
    rows[row].text.erase(rows[row].text.find_last_not_of(' ') + 1);
  }
  return rows;
}

std::vector<std::string> rowTexts(const std::vector<Row>& rows) {
  std::vector<std::string> texts;
  for (const Row& row : rows) texts.push_back(row.text);
  return texts;
}

void DosDriveTest::SetUp() {
  NodeDirectoryTest::SetUp();
  fs::create_directories(drive());
  for (const char* program :
       {"TOVIK.COM", "TOVIKLS.COM", "CALLS.COM", "GRAB.COM", "HOLD.COM", "KEYS.COM", "VIDEO.COM"}) {
    fs::copy_file(fs::path(DOS_DIR) / program, drive() / program);
  }
}

void DosDriveTest::makeNode(const std::string& name, const std::optional<Bytes>& nodeFile) const {
  fs::create_directories(drive() / name);
  if (nodeFile) writeFileBytes(drive() / name / "NODE.DAT", *nodeFile);
}

// The host may tell upper from lower case where DOS does not, so each part of the path is looked
// up in its directory's listing. "K1/LEVEL.TXT" first finds K1, then LEVEL.TXT inside it; a part
// without a match gives nullopt.
std::optional<std::string> DosDriveTest::read(const std::string& name) const {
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
  // Binary mode keeps the CR LF line ends that the tests compare.
  std::ifstream in(found, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes DosDriveTest::readBytes(const std::string& name) const {
  const std::optional<std::string> text = read(name);
  // A missing file and an empty one both give no bytes; a caller that must tell them apart asks
  // read first.
  return text ? Bytes(text->begin(), text->end()) : Bytes();
}

int DosDriveTest::ticksBetween(const std::string& before, const std::string& after) const {
  // A missing later count is taken as -1, so the difference falls below zero instead of passing
  // for a long wait.
  return std::atoi(read(after).value_or("-1").c_str()) -
         std::atoi(read(before).value_or("0").c_str());
}

std::vector<std::string> DosDriveTest::layOutRuns(
    const std::vector<RunCase>& cases, const std::vector<std::string>& redirections) const {
  std::vector<std::string> batch;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string tail;
    // Each argument gets a blank in front, even an empty one: {"", "", "/12"} becomes three blanks
    // and "/12".
    for (const std::string& arg : cases[i].args) tail += " " + arg;
    const std::string name = "D" + std::to_string(i);
    makeNode(name, cases[i].before);
    // Needs a redirection for each case, at the same position.
    const std::vector<std::string> lines = runIn(name, tail, redirections[i]);
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  return batch;
}

void DosDriveTest::expectRuns(const std::vector<RunCase>& cases,
                              const std::vector<std::string>& redirections) const {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "D" + std::to_string(i);
    const std::string label =
        name + " " + ::testing::PrintToString(cases[i].args) + redirections[i];
    EXPECT_EQ(read(name + "/OUT.TXT"), cases[i].screen) << label;
    EXPECT_EQ(levelOf(read(name + "/LEVEL.TXT")), std::to_string(cases[i].status)) << label;
    // Separates an absent NODE.DAT from the empty one that some cases expect. Being an ASSERT, it
    // leaves the function, so later cases go unchecked.
    ASSERT_TRUE(read(name + "/NODE.DAT")) << label << ": no node.dat";
    EXPECT_EQ(readBytes(name + "/NODE.DAT"), cases[i].after) << label;
  }
}

std::vector<std::string> DosDriveTest::layOutColourRuns() const {
  std::vector<std::string> batch;
  for (std::size_t i = 0; i < colouredScreens().size(); ++i) {
    const std::string name = "S" + std::to_string(i);
    makeNode(name, std::nullopt);
    const std::vector<std::string> lines = colourRun(name, colouredScreens()[i]);
    batch.insert(batch.end(), lines.begin(), lines.end());
  }
  return batch;
}

void DosDriveTest::expectColours() const {
  for (std::size_t i = 0; i < colouredScreens().size(); ++i) {
    const std::string dump = "S" + std::to_string(i) + ".BIN";
    EXPECT_EQ(colourProblems(screen(dump), colouredScreens()[i]), "") << dump;
  }
}

// With level 1 the first IF fails and the second jumps to the E label, which writes 1; level 0
// falls through both, and anything above 2 is kept as 2. Labels must differ within a batch, and
// DOS compares only their first eight characters, so `label` should be short.
std::vector<std::string> keepLevel(const std::string& label, const std::string& level) {
  // IF ERRORLEVEL n holds for n and above, so the highest level is asked first.
  return {"IF ERRORLEVEL 2 GOTO " + label + "T",
          "IF ERRORLEVEL 1 GOTO " + label + "E",
          "ECHO 0 >" + level,
          "GOTO " + label + "D",
          ":" + label + "T",
          "ECHO 2 >" + level,
          "GOTO " + label + "D",
          ":" + label + "E",
          "ECHO 1 >" + level,
          ":" + label + "D"};
}

std::vector<std::string> runIn(const std::string& name, const std::string& tail,
                               const std::string& redirection) {
  // keepLevel's lines must come straight after the program, before another command changes the
  // ERRORLEVEL. LEVEL.TXT is relative and lands in the run's directory; the closing CD returns to
  // the root for the next lines.
  std::vector<std::string> lines = {"CD \\" + name, "\\TOVIK.COM" + tail + redirection};
  for (const std::string& line : keepLevel(name, "LEVEL.TXT")) lines.push_back(line);
  lines.push_back("CD \\");
  return lines;
}

std::string levelOf(const std::optional<std::string>& text) {
  // ECHO also writes the blank before the redirection, so "1 " and its line end are cut to "1".
  return text ? text->substr(0, text->find_first_of(" \r\n")) : "none";
}

std::vector<RunCase> dosRunCases(const Screens& screens) {
  std::vector<RunCase> cases = commonRunCases(screens);
  cases.push_back({{"ABC/24"},
                   std::nullopt,
                   screens.confirmed("2400 baud minimum"),
                   freshNodeFile(1, 1, 0),
                   kFloorSet});
  // The listing run is still expected to leave a NODE.DAT, with no bytes in it.
  cases.push_back({{"X/3"}, std::nullopt, screens.listOfSwitches(), {}, kSwitchesListed});
  cases.push_back({{"", "", "/12"},
                   std::nullopt,
                   screens.confirmed("1200 baud minimum"),
                   freshNodeFile(1, 0, 0),
                   kFloorSet});
  return cases;
}

std::vector<std::string> keyWaitScreen() {
  std::vector<std::string> rows = {kBannerLine, "Sets the slowest caller speed this node accepts",
                                   "",          report("Path/File access error", "0001:0000"),
                                   "",          kKeyPrompt};
  // Padded to the full height, since rowTexts gives 25 entries and the two are compared whole.
  rows.resize(25);
  return rows;
}
