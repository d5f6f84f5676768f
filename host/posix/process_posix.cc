// The process on a POSIX host: the arguments after the program's name, joined by blanks.
#include <cstdlib>
#include <string>

#include "host/process.h"

std::string_view commandTail(int argc, char** argv) {
  static std::string tail;
  tail.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

void endProcess(int status) { std::exit(status); }
