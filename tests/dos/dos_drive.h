// What the tests of TOVIK.COM on every DOS share: a drive whose files the test lays out and
// reads back, batch lines that keep each run's ERRORLEVEL, the text screen, the runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/node_fixture.h"

// One row of the text screen: its characters, blanks at the end dropped, and its attributes.
struct Row {
  std::string text;
  std::vector<unsigned char> attributes;
};

/// The 25 rows of 80 cells, character then attribute, that VIDEO DUMP writes.
std::vector<Row> screenRows(const std::string& cells);

/// The texts of `rows`.
std::vector<std::string> rowTexts(const std::vector<Row>& rows);

// A node directory test whose drive is a directory of the host: what the DOS machine finds at
// the root of its drive before the batch, and what it left there after.
class DosDriveTest : public NodeDirectoryTest {
 protected:
  void SetUp() override;

  // The drive's root, holding TOVIK.COM, TOVIKLS.COM and the helpers CALLS.COM, GRAB.COM,
  // HOLD.COM, KEYS.COM and VIDEO.COM.
  std::filesystem::path drive() const { return dir_ / "drive"; }

  /// A directory `name` of the drive holding `nodeFile` as NODE.DAT (none: absent).
  void makeNode(const std::string& name, const std::optional<Bytes>& nodeFile) const;

  /// The file `name` (a path on the drive, '/' between its parts), whatever case its name has.
  std::optional<std::string> read(const std::string& name) const;
  Bytes readBytes(const std::string& name) const;

  /// The screen that VIDEO DUMP wrote to `name`.
  std::vector<Row> screen(const std::string& name) const {
    return screenRows(read(name).value_or(""));
  }

  /// The ticks between the two counts KEYS TICK wrote to `before` and `after`.
  int ticksBetween(const std::string& before, const std::string& after) const;

  /// Lays out a directory D0, D1 ... for each of `cases` and answers the batch that runs each
  /// there with its redirection.
  std::vector<std::string> layOutRuns(const std::vector<RunCase>& cases,
                                      const std::vector<std::string>& redirections) const;
  /// Checks the screen, the ERRORLEVEL and node.dat of each run that layOutRuns laid out.
  void expectRuns(const std::vector<RunCase>& cases,
                  const std::vector<std::string>& redirections) const;

  /// Lays out a run for each coloured screen the tool shows and answers their batch, which
  /// dumps each screen.
  std::vector<std::string> layOutColourRuns() const;
  /// Checks the screens that the batch of layOutColourRuns dumped.
  void expectColours() const;
};

/// Batch lines that keep the ERRORLEVEL of the line before them in the file `level`, with
/// labels made from `label`. DOSBox creates a file named on an IF line even when the IF is
/// false, so the level is taken with GOTO.
std::vector<std::string> keepLevel(const std::string& label, const std::string& level);

/// Batch lines that run TOVIK.COM with `tail` and `redirection` in directory `name` and keep
/// its ERRORLEVEL in name/LEVEL.TXT.
std::vector<std::string> runIn(const std::string& name, const std::string& tail,
                               const std::string& redirection);

/// The ERRORLEVEL that runIn kept in `text`, or "none".
std::string levelOf(const std::optional<std::string>& text);

/// The runs every DOS must show alike: those of every host, and the tails only DOS hands over
/// as typed.
std::vector<RunCase> dosRunCases(const Screens& screens);

/// The text rows of the screen after a failed open and the key prompt, blanks below.
std::vector<std::string> keyWaitScreen();
