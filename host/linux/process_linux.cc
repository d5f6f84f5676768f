// The process on Linux: the arguments after the program's name, joined by blanks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/process.h"

std::string_view commandTail(int argc, char** argv) {
  // Any command line a sysop types fits here, so a run never needs the heap.
  static char shortTail[256];
  std::size_t length = 0;
  for (int i = 1; i < argc; ++i) length += (i > 1 ? 1 : 0) + std::strlen(argv[i]);
  char* tail = shortTail;
  if (length > sizeof shortTail) {
    tail = static_cast<char*>(std::malloc(length));  // held until the process ends
    if (tail == nullptr) {
      std::fputs("tovik: no memory for the command line\n", stderr);
      std::exit(1);
    }
  }
  std::size_t used = 0;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail[used++] = ' ';
    const std::size_t size = std::strlen(argv[i]);
    std::memcpy(tail + used, argv[i], size);
    used += size;
  }
  return {tail, used};
}

void endProcess(int status) { std::exit(status); }

std::span<char* const> commandArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return {argv + 1, static_cast<std::size_t>(argc - 1)};
}
