// Starting the built tool from the end-to-end tests: behind the emulator on a cross build.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/node_fixture.h"

/// The command that starts `program` (empty: the built tool) as the tool.
std::vector<std::string> toolCommand(const std::string& program = "");

/// A launch of the tool `program` (empty: the built tool) with `args` in `dir`.
Launch toolLaunch(std::vector<std::string> args, const std::string& dir,
                  std::function<void()> inChild = nullptr, const std::string& program = "");

/// True when the tool runs behind a cross build's emulator (qemu-user).
inline bool behindAnEmulator() { return TOVIK_LAUNCHER[0] != '\0'; }

/// A launch of the built tool with `args` in `dir` under strace, which changes one system call
/// as `inject` says: "pwrite64:delay_exit=100000" slows every pwrite64, "pwrite64:error=EINTR:
/// when=2" fails the second.
Launch tracedLaunch(std::vector<std::string> args, const std::string& dir,
                    const std::string& inject, std::function<void()> inChild = nullptr);

/// The tool that the strace process `tracer` started, once it runs the tool (strace's own
/// short-lived children, which it starts to try the kernel's tracing, are passed over); -1 when
/// none shows in time.
pid_t tracedTool(pid_t tracer);

/// True once the process `pid` is in the system call `number` (stopped there by strace, or
/// blocked in it), looked for over `seconds` at most.
bool entersCall(pid_t pid, long number, double seconds);

/// In the child: a run that a signal of a fault ends leaves no core file behind.
void noCoreDump();

/// `text` as a terminal gets it in the SGR foreground `sgr` (97: bright white): framed by the
/// colour's escape and the reset, in the one write that carries the text.
inline std::string coloured(int sgr, const std::string& text) {
  return "\033[" + std::to_string(sgr) + "m" + text + "\033[39m";
}

/// True when `screen`, all that a terminal got, leaves the terminal in a colour: its last escape
/// sets one.
inline bool leavesAColour(const std::string& screen) {
  const std::size_t last = screen.rfind("\033[");
  return last != std::string::npos && screen.compare(last, 5, "\033[39m") != 0;
}

/// True when the tests run as root, as CI runs them: the tests of other users need it.
inline bool runsAsRoot() { return geteuid() == 0; }

/// The built tool's path.
std::string toolPath();

/// A copy of the built tool in `dir`, for a user who cannot reach the build tree (a clone in
/// root's 0700 home): its path, for toolLaunch's `program`.
std::string toolCopyIn(const std::string& dir);

// A node directory of the test's own, and runs of the tool in it.
class ToolTest : public NodeDirectoryTest {
 protected:
  Launch launch(std::vector<std::string> args, std::function<void()> inChild = nullptr) const {
    return toolLaunch(std::move(args), dir_.string(), std::move(inChild));
  }
  Outcome run(std::vector<std::string> args, std::function<void()> inChild = nullptr) const {
    return runPiped(launch(std::move(args), std::move(inChild)));
  }
};
