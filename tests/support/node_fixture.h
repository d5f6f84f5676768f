// What the tests of node.dat share: a directory of their own, the file's bytes, the screens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

using Bytes = std::vector<unsigned char>;

/// node.dat as a run leaves it in an empty directory: 123 zero bytes but for the three words.
Bytes freshNodeFile(unsigned char word101, unsigned char word103, unsigned char word121);

/// `old` as a run leaves it: the three words in place, and a short file grown to 123 bytes with
/// zeros.
Bytes withWords(Bytes old, unsigned char word101, unsigned char word103, unsigned char word121);

/// Makes `path` a file that holds `bytes`.
void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes);

/// What the file `path` holds: nothing when there is none.
Bytes readFileBytes(const std::filesystem::path& path);

/// Makes `node` each kind of file that is no node file (a link to /dev/null, a FIFO with a
/// reader), has `run` run the tool with /HS on it, and checks that it ends with `screen` and
/// status 1 and that the FIFO's reader got nothing.
void expectOnlyARegularFileWritten(const std::filesystem::path& node,
                                   const std::function<Outcome()>& run, const std::string& screen);

/// The report line of `message` at `address` ("0001:0065").
inline std::string report(const std::string& message, const std::string& address) {
  return message + " in module TOVIK    at address " + address;
}

// The tool's own lines that the tests look for.
inline constexpr char kBannerLine[] = "Tovik  - a TriBBS utility";
inline constexpr char kNoticeLine[] = "Sets the slowest caller speed this node accepts";
inline constexpr char kKeyPrompt[] = "Hit any key to return to system";

// The tool's screens, each line followed by `lineEnd`.
class Screens {
 public:
  explicit Screens(std::string lineEnd);
  /// The screen without a recognised switch.
  std::string listOfSwitches() const;
  /// The screen after the flags were written.
  std::string confirmed(const std::string& message) const;
  /// The screen of a run whose open failed, with the report `line`.
  std::string failedToOpen(const std::string& line) const;
  /// The screen of a run that failed after the open (a word, the lock, the commit), with the
  /// report `line`.
  std::string failedAWord(const std::string& line) const;

 private:
  std::string end_;
  std::string banner_;
};

/// The screens with Linux's line ends, and with those of DOS and Windows.
inline const Screens kLinuxScreens("\n");
inline const Screens kDosScreens("\r\n");

// One run of the tool: its arguments, node.dat before it (none: absent), the screen, node.dat
// after, the exit status.
struct RunCase {
  std::vector<std::string> args;
  std::optional<Bytes> before;
  std::string screen;
  Bytes after;
  int status;
};

// The exit statuses of a run that set a floor and of one that listed the switches.
constexpr int kFloorSet = 0;
constexpr int kSwitchesListed = 2;

/// The runs every host must show alike: each floor, no switch, an unknown one, two switches.
std::vector<RunCase> commonRunCases(const Screens& screens);

// A fresh temporary directory for each test, removed with all it holds afterwards.
class NodeDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path node() const { return dir_ / "node.dat"; }
  void writeNode(const Bytes& bytes) const;
  Bytes readNode() const;

  /// Runs each of `cases` with `run`, node.dat as the case has it before, and checks the screen,
  /// the status, and node.dat after.
  void expectRuns(const std::vector<RunCase>& cases,
                  const std::function<Outcome(const std::vector<std::string>& args)>& run) const;

  std::filesystem::path dir_;
};
