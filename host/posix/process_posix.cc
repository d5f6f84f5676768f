// The command tail on a POSIX host: the arguments after the program's name, joined by blanks.
#include "host/command_line.h"

std::string commandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}
