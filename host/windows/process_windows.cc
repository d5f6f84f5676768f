// The process on Windows: the raw command line after the program's name, as typed. How Ctrl-C
// ends it is in ending.cc.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "host/process.h"
#include "host/windows/command_tail.h"
#include "host/windows/ending.h"

namespace {

// Made before main, in each program, as its first console handler.
[[maybe_unused]] const bool gEndingsHandled = handleEndings();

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
