// The command tail on Windows: the raw command line after the program's name, as typed.
#include <windows.h>

#include "host/command_line.h"
#include "host/windows/command_tail.h"

std::string commandTail(int, char**) {
  return std::string(tailAfterProgramName(GetCommandLineA()));
}
