#include "tests/wine/helper_command.h"

#include <windows.h>

#include "host/windows/command_tail.h"

namespace {

std::string_view skipBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The rest of the command line after the helper's name and its first `words` words.
std::string_view afterWords(int words) {
  std::string_view rest = skipBlanks(tailAfterProgramName(GetCommandLineA()));
  for (int i = 0; i < words; ++i) {
    const std::size_t end = rest.find_first_of(" \t");
    rest = skipBlanks(end == std::string_view::npos ? std::string_view() : rest.substr(end));
  }
  return rest;
}

// Waits, as the debugger of the program just started, for the breakpoint that the system's
// loader gives a debugger once the program is loaded and its own code is next, then leaves it
// to run alone. Starting a program costs wine tens of milliseconds, and more on a busy machine,
// so a moment counted from CreateProcess would mostly fall before the program had begun.
void waitForItsOwnStart(DWORD child) {
  for (;;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, INFINITE)) return;
    DWORD answer = DBG_CONTINUE;
    if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile) {
      CloseHandle(event.u.CreateProcessInfo.hFile);
    }
    if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile) {
      CloseHandle(event.u.LoadDll.hFile);
    }
    const bool started = event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
                         event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT;
    if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && !started) {
      answer = DBG_EXCEPTION_NOT_HANDLED;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return;  // it never began
    if (started) {
      DebugActiveProcessStop(child);
      return;
    }
  }
}

// Starts the command line after the first `words` words on this process's console and standard
// handles, as the program's debugger where `debugged`: false when it cannot start.
bool startCommandAfter(int words, bool debugged, PROCESS_INFORMATION& child) {
  std::string command(afterWords(words));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  return CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                        debugged ? DEBUG_ONLY_THIS_PROCESS : 0, nullptr, nullptr, &startup,
                        &child) != 0;
}

// Waits for `child` to end, closes its handles, and answers its exit status.
int statusOf(const PROCESS_INFORMATION& child) {
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}

}  // namespace

std::string helperWord(int index) {
  const std::string_view rest = afterWords(index);
  return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

int runCommandAfter(int words, unsigned long endAfter) {
  const bool timed = endAfter != INFINITE;
  PROCESS_INFORMATION child;
  if (!startCommandAfter(words, timed, child)) return 125;
  if (timed) waitForItsOwnStart(child.dwProcessId);
  if (WaitForSingleObject(child.hProcess, endAfter) == WAIT_TIMEOUT) {
    TerminateProcess(child.hProcess, 124);
  }
  return statusOf(child);
}

int runCommandUntilFileExists(int words, const std::string& file) {
  PROCESS_INFORMATION child;
  if (!startCommandAfter(words, false, child)) return 125;
  while (WaitForSingleObject(child.hProcess, 10) == WAIT_TIMEOUT) {
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
      TerminateProcess(child.hProcess, 124);
      break;
    }
  }
  return statusOf(child);
}
