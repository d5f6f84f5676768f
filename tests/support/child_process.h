// Runs a program (the tool, a helper, a shell) as a child process in a directory of the test's,
// on pipes, on a terminal or in the background.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// How a finished run ended and what it wrote.
struct Outcome {
  std::string out;  // standard output (on a terminal: everything the terminal showed)
  std::string err;  // standard error (empty on a terminal)
  int status = -1;  // the exit status, or -1 when the run did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  bool timedOut = false;
};

struct Launch {
  std::string program;
  std::vector<std::string> args;  // after the program's name
  std::string dir;                // the working directory
  // Runs in the child just before the program starts, after the streams are in place.
  std::function<void()> inChild;
};

/// In a child: becomes `user` in `group` alone, with no other group, or exits with status 126.
void becomeUser(uid_t user, gid_t group);

/// Runs `launch` with standard input from /dev/null and output on pipes; kills it after 10 s.
Outcome runPiped(const Launch& launch);

// A run in the background, its standard streams on /dev/null, or its standard output on `out`
// where one is given. The test holds its process while it runs; it is killed at the end unless
// it has ended.
class BackgroundRun {
 public:
  explicit BackgroundRun(const Launch& launch, int out = -1);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  int pid() const { return pid_; }
  /// True when the child has ended within `seconds`; fills status and signal of outcome().
  bool endsWithin(double seconds);
  const Outcome& outcome() const { return outcome_; }

 private:
  int pid_ = -1;
  bool ended_ = false;
  Outcome outcome_;
};

// A run on a pseudo-terminal: all three streams are its slave side, which is the child's
// controlling terminal. The test keeps the slave open to read its modes afterwards.
class TerminalRun {
 public:
  explicit TerminalRun(const Launch& launch);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  /// Reads what the terminal shows until `text` has appeared; false after `seconds`.
  bool waitFor(const std::string& text, double seconds);
  /// Types `keys` on the terminal.
  void type(const std::string& keys);
  /// True when the child has ended within `seconds`; fills status and signal of outcome().
  bool endsWithin(double seconds);
  /// Sends `signal` to the child.
  void send(int signal);
  int pid() const { return pid_; }
  /// The terminal's current modes' local flags (ECHO, ICANON, ISIG ...).
  unsigned localModes() const;
  /// How many typed bytes wait on the terminal, unread.
  int pendingInput() const;

  const Outcome& outcome() const { return outcome_; }

 private:
  void drain(double seconds);

  int master_ = -1;
  int slave_ = -1;
  int pid_ = -1;
  bool ended_ = false;
  Outcome outcome_;
};
