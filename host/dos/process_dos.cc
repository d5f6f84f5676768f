// The process on DOS: the command tail from the program segment prefix, the exit by 4Ch.
#include "host/dos/break_key.h"
#include "host/dos/dos_calls.h"
#include "host/process.h"

// The program segment prefix, at offset 0 of the program's segment (set in the linker script).
extern "C" const unsigned char tovikPsp[256];

std::string_view commandTail(int, char**) {
  // Its length at 80h, the text from 81h, ended by a carriage return that the length leaves out.
  return std::string_view(reinterpret_cast<const char*>(tovikPsp + 0x81), tovikPsp[0x80]);
}

std::span<char* const> commandArguments(int, char**) {
  // The tail's words, each ended by a NUL in a copy of the tail.
  static char words[128];
  static char* starts[64];
  const std::string_view tail = commandTail(0, nullptr);
  std::size_t count = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < tail.size() && tail[i] != '\r'; ++i) {
    const bool blank = tail[i] == ' ' || tail[i] == '\t';
    words[i] = blank ? '\0' : tail[i];
    if (!blank && !inWord && count < sizeof starts / sizeof *starts) starts[count++] = words + i;
    inWord = !blank;
  }
  return {starts, count};
}

void endProcess(int status) {
  releaseBreak();  // a Ctrl-C or Ctrl-Break pressed during the run was the run's alone
  dosExit(static_cast<unsigned>(status));
}
