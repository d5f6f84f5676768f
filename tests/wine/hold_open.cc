// Test helper for Windows: holds node.dat open while it runs a command line.
// Usage: hold_open ACCESS SHARE PROGRAM [ARGUMENTS]. ACCESS and SHARE are letters of "rwd"
// (read, write, delete), or "-" for none; ACCESS may add "k" to lock the words' bytes (101 to
// 122), as a board would, or "K" to lock the byte that a run of the tool locks, and "t" to let go
// of those locks after a second, while the program runs. It answers the program's exit status,
// or 124 when it cannot hold the file. Ctrl-C, which a terminal sends to both programs, never
// ends this helper, so that its locks stay while the program meets the Ctrl-C.
#include <windows.h>

#include "host/file.h"
#include "tests/wine/helper_command.h"

namespace {

DWORD bitsOf(const std::string& letters, DWORD read, DWORD write, DWORD del) {
  DWORD bits = 0;
  for (char letter : letters) {
    if (letter == 'r') bits |= read;
    if (letter == 'w') bits |= write;
    if (letter == 'd') bits |= del;
  }
  return bits;
}

struct Locked {
  HANDLE file;
  DWORD offset, length;
};
Locked gLocks[2];
int gLockCount = 0;

// Lets go of the locks a second after the program was started.
DWORD WINAPI letGoLater(void*) {
  Sleep(1000);
  for (int i = 0; i < gLockCount; ++i) {
    UnlockFile(gLocks[i].file, gLocks[i].offset, 0, gLocks[i].length, 0);
  }
  return 0;
}

bool lock(HANDLE file, DWORD offset, DWORD length) {
  gLocks[gLockCount++] = {file, offset, length};
  return LockFile(file, offset, 0, length, 0) != 0;
}

BOOL WINAPI keepHolding(DWORD) { return TRUE; }

}  // namespace

int main() {
  SetConsoleCtrlHandler(keepHolding, TRUE);
  const DWORD access = bitsOf(helperWord(0), GENERIC_READ, GENERIC_WRITE, DELETE);
  const DWORD share = bitsOf(helperWord(1), FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE);
  const HANDLE held =
      CreateFileA("node.dat", access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 124;
  const std::string letters = helperWord(0);
  if (letters.find('k') != std::string::npos && !lock(held, 101, 22)) return 124;
  if (letters.find('K') != std::string::npos && !lock(held, kRunLockOffset, 1)) return 124;
  if (letters.find('t') != std::string::npos) {
    const HANDLE later = CreateThread(nullptr, 0, letGoLater, nullptr, 0, nullptr);
    if (later == nullptr) return 124;
    CloseHandle(later);
  }
  const int status = runCommandAfter(2);
  CloseHandle(held);
  return status;
}
