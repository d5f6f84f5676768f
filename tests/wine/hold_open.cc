// Test helper for Windows: holds node.dat open while it runs a command line.
// Usage: hold_open ACCESS SHARE PROGRAM [ARGUMENTS]. ACCESS and SHARE are letters of "rwd"
// (read, write, delete), or "-" for none; ACCESS may add "k" to lock the words' bytes (101 to
// 122), as a board would, or "K" to lock the byte that a run of the tool locks. It answers the
// program's exit status, or 124 when it cannot hold the file.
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

}  // namespace

int main() {
  const DWORD access = bitsOf(helperWord(0), GENERIC_READ, GENERIC_WRITE, DELETE);
  const DWORD share = bitsOf(helperWord(1), FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE);
  const HANDLE held =
      CreateFileA("node.dat", access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 124;
  const std::string letters = helperWord(0);
  if (letters.find('k') != std::string::npos && !LockFile(held, 101, 0, 22, 0)) return 124;
  if (letters.find('K') != std::string::npos && !LockFile(held, kRunLockOffset, 0, 1, 0))
    return 124;
  const int status = runCommandAfter(2);
  CloseHandle(held);
  return status;
}
