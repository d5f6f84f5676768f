// The process on Windows: the raw command line after the program's name, as typed, and an end
// by Ctrl-C or Ctrl-Break with the status of a failed run.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "host/process.h"
#include "host/windows/command_tail.h"

namespace {

// Ctrl-C and Ctrl-Break that no later handler takes (the words' and the key wait's do) end the run
// at once with status 1: the system's own handler ends it with STATUS_CONTROL_C_EXIT, which
// `IF ERRORLEVEL 1` reads as less than 1, and wine's with 0. A closing console, a log-off and a
// shutdown go on to the system's handler.
BOOL WINAPI endAsFailed(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ExitProcess(1);
}

// Made before main, so that it is the first handler and every later one is asked before it.
[[maybe_unused]] const BOOL gEndAsFailed = SetConsoleCtrlHandler(endAsFailed, TRUE);

}  // namespace

std::string_view commandTail(int, char**) {
  // Read as UTF-16: the narrow command line is Windows' best fit, in which "／２４" is "/24".
  static const std::string line = asciiOnly(GetCommandLineW());
  return tailAfterProgramName(line);
}

void endProcess(int status) { std::exit(status); }

std::span<char* const> commandArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return {argv + 1, static_cast<std::size_t>(argc - 1)};
}
