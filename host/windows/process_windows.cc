// The process on Windows: the raw command line after the program's name, as typed.
#include <windows.h>

#include <cstdlib>

#include "host/process.h"
#include "host/windows/command_tail.h"

std::string_view commandTail(int, char**) { return tailAfterProgramName(GetCommandLineA()); }

void endProcess(int status) { std::exit(status); }
