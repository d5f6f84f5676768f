// Test helper for Windows: holds node.dat open with no sharing while it runs a command line.
// Usage: hold_open PROGRAM [ARGUMENTS]; it answers the program's exit status.
#include <windows.h>

#include <string>

#include "host/windows/command_tail.h"

int main() {
  const HANDLE held = CreateFileA("node.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 125;

  std::string command(tailAfterProgramName(GetCommandLineA()));
  command.erase(0, command.find_first_not_of(" \t"));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    return 126;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(held);
  return static_cast<int>(status);
}
