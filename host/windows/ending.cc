#include "host/windows/ending.h"

#include <windows.h>

namespace {

// Held by the run while it writes its words, and by the handler while it ends the run: either
// the words are written whole, or none is.
CRITICAL_SECTION gWords;
volatile LONG gInWords = 0;      // the run holds gWords
volatile LONG gInterrupted = 0;  // a Ctrl-C or Ctrl-Break came

// The system's own handler would end the run with STATUS_CONTROL_C_EXIT, which `IF ERRORLEVEL 1`
// reads as less than 1, and wine's with 0: a run ended so ends as every failed run does.
BOOL WINAPI onEnding(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    EnterCriticalSection(&gWords);  // the words first, then the system ends the process
    return FALSE;
  }
  InterlockedExchange(&gInterrupted, 1);  // before the look: leaveWords() cannot miss it
  if (TryEnterCriticalSection(&gWords)) ExitProcess(1);  // outside the words: at once
  return TRUE;                                           // in them: leaveWords() ends the run
}

}  // namespace

bool handleEndings() {
  InitializeCriticalSection(&gWords);
  return SetConsoleCtrlHandler(onEnding, TRUE) != 0;
}

void enterWords() {
  EnterCriticalSection(&gWords);
  InterlockedExchange(&gInWords, 1);
}

void leaveWords() {
  if (InterlockedExchange(&gInWords, 0) == 0) return;
  LeaveCriticalSection(&gWords);
  if (InterlockedCompareExchange(&gInterrupted, 0, 0) != 0) ExitProcess(1);
}
