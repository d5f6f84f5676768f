// Test helper for DOS: another program holding NODE.DAT open, as the board's own software on
// another node would.
// Usage: HOLD MODE [OFFSET LENGTH]   opens NODE.DAT in the current directory with the open mode
//                                    MODE (hexadecimal, 21h/3Dh: 40 reads sharing everything, 20
//                                    denies writing, 10 denies all, 00 compatibility mode),
//                                    locks LENGTH bytes from OFFSET when they are given
//                                    (21h/5Ch), writes HELD and stays resident, keeping the
//                                    handle and the lock until the machine is switched off.
//                                    When DOS refuses, it writes REFUSED and ends with
//                                    ERRORLEVEL 1.
#include "host/dos/dos_calls.h"
#include "host/process.h"
#include "tests/dos/helper_words.h"

namespace {

void print(const char* text, unsigned count) { dosWrite(1, text, count); }

}  // namespace

int main(int argc, char** argv) {
  Words words(commandTail(argc, argv));
  const unsigned mode = numberOf(words.next(), 16);
  const std::string_view offset = words.next(), length = words.next();
  const DosAnswer opened = dosOpen("NODE.DAT", mode);
  if (opened.failed || (!length.empty() &&
                        dosLock(opened.value, numberOf(offset), numberOf(length), false).failed)) {
    print("REFUSED\r\n", 9);
    return 1;
  }
  print("HELD\r\n", 6);
  stayResident();
}
