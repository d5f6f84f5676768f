// Test helper for Windows: runs a command line on a console it lays out, then writes to a file
// what each of the console's cells holds. Usage: console_cells REPORT COLUMNS ROWS WRAP X Y
// PROGRAM [ARGUMENTS]. The screen buffer (and its window) is made COLUMNS by ROWS, its output
// mode wraps at a row's end or not (WRAP "wrap" or "nowrap"), every cell holds '.' in light grey
// on blue (17), which are the console's own attributes, and the program starts with the cursor
// at column X of row Y (from 0). REPORT then holds "status N" and, for each row from the top,
// "cells TEXT" and "colours LETTERS": a letter for each cell, the foreground's hex digit where
// the background is blue, else '?'. It answers 121 when the console cannot be laid out.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/wine/helper_command.h"

namespace {

constexpr WORD kAttributes = 0x17;

SHORT number(int word) { return static_cast<SHORT>(std::atoi(helperWord(word).c_str())); }

}  // namespace

int main() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::string report = helperWord(0);
  const SHORT columns = number(1), rows = number(2);
  const bool wrap = helperWord(3) == "wrap";
  const COORD start = {number(4), number(5)};
  WORD attributes[256];  // a row's
  if (columns < 1 || columns > 256 || rows < 1) return 121;

  // The window shrinks first, as no buffer may be smaller than its window.
  const SMALL_RECT window = {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  SetConsoleWindowInfo(output, TRUE, &window);
  DWORD mode = 0;
  if (!SetConsoleScreenBufferSize(output, {columns, rows}) ||
      !SetConsoleWindowInfo(output, TRUE, &window) || !GetConsoleMode(output, &mode)) {
    return 121;
  }
  mode = wrap ? mode | ENABLE_WRAP_AT_EOL_OUTPUT
              : mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT);
  const DWORD cells = static_cast<DWORD>(columns * rows);
  DWORD done = 0;
  if (!SetConsoleMode(output, mode) || !SetConsoleTextAttribute(output, kAttributes) ||
      !FillConsoleOutputCharacterA(output, '.', cells, {0, 0}, &done) ||
      !FillConsoleOutputAttribute(output, kAttributes, cells, {0, 0}, &done) ||
      !SetConsoleCursorPosition(output, start)) {
    return 121;
  }

  const int status = runCommandAfter(6);

  std::FILE* out = std::fopen(report.c_str(), "wb");
  if (out == nullptr) return 121;
  std::fprintf(out, "status %d\n", status);
  for (SHORT row = 0; row < rows; ++row) {
    std::string text(static_cast<std::size_t>(columns), ' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(output, text.data(), static_cast<DWORD>(columns), {0, row}, &read);
    ReadConsoleOutputAttribute(output, attributes, static_cast<DWORD>(columns), {0, row}, &read);
    std::string colours;
    for (SHORT column = 0; column < columns; ++column) {
      const WORD cell = attributes[column];
      colours += (cell & 0xF0) == (kAttributes & 0xF0) ? "0123456789ABCDEF"[cell & 0x0F] : '?';
    }
    std::fprintf(out, "cells %s\ncolours %s\n", text.c_str(), colours.c_str());
  }
  return std::fclose(out) == 0 ? status : 121;
}
