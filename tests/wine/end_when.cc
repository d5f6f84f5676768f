// Test helper for Windows: runs a command line, and ends it with TerminateProcess, as `taskkill
// /f` does, once a file exists. Usage: end_when FILE PROGRAM [ARGUMENTS]. So a test ends a run
// at a moment that it has seen come, such as a prompt on the screen, where a delay would only
// make the moment likely. It answers the program's exit status, 124 when it ended the program,
// or 125 when the program cannot start.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "host/windows/command_tail.h"
#include "tests/wine/helper_command.h"

namespace {

std::string_view withoutLeadingBlanks(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
}

// The command line after this helper's name and FILE.
std::string commandAfterTheFile() {
  const std::string_view rest = withoutLeadingBlanks(tailAfterProgramName(GetCommandLineA()));
  return std::string(
      withoutLeadingBlanks(rest.substr(std::min(rest.find_first_of(" \t"), rest.size()))));
}

}  // namespace

int main() {
  const std::string file = helperWord(0);
  std::string command = commandAfterTheFile();
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    return 125;
  }
  while (WaitForSingleObject(child.hProcess, 10) == WAIT_TIMEOUT) {
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
      TerminateProcess(child.hProcess, 124);
      WaitForSingleObject(child.hProcess, INFINITE);
    }
  }
  DWORD status = 125;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
