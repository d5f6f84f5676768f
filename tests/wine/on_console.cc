// Test helper for Windows: runs a command line on a console it prepares, then tells what the
// console holds. Usage: on_console ATTRIBUTES KEY PROGRAM [ARGUMENTS]. ATTRIBUTES (two hex
// digits) are set first, unless "-"; KEY, unless "-", is put in the console's input as keys
// typed ahead, one a letter, "^" standing for Ctrl-C typed as a key: then the input mode leaves
// Ctrl-C to the program (ENABLE_PROCESSED_INPUT off), as the console would otherwise take it. It
// writes "on_console began" once it has set the console up, so that a run shows whether wine
// started it at all. Afterwards it writes "attributes XX", "input mode XXXX, before
// XXXX", then "row XX TEXT" for each line the program wrote, XX being the attributes of the
// line's first cell. Ctrl-C, which the terminal sends to both programs, never ends this helper.
// With END_AFTER_MS set, the program is ended with TerminateProcess that many milliseconds after
// its own code began.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/wine/helper_command.h"

namespace {

// Puts `key` in the console's input as a key pressed and released.
void typeAhead(HANDLE input, char key) {
  INPUT_RECORD records[2] = {};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    records[i].Event.KeyEvent.bKeyDown = i == 0;
    records[i].Event.KeyEvent.wRepeatCount = 1;
    records[i].Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(VkKeyScanA(key) & 0xFF);
    records[i].Event.KeyEvent.wVirtualScanCode =
        static_cast<WORD>(MapVirtualKeyA(records[i].Event.KeyEvent.wVirtualKeyCode, 0));
    records[i].Event.KeyEvent.uChar.AsciiChar = key;
  }
  DWORD written = 0;
  if (!WriteConsoleInputA(input, records, 2, &written) || written != 2) std::exit(123);
}

// Ctrl-C, which the terminal sends to the helper too, does not end it.
BOOL WINAPI keepRunning(DWORD) { return TRUE; }

}  // namespace

int main() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::string attributes = helperWord(0);
  const std::string key = helperWord(1);
  if (attributes != "-") {
    SetConsoleTextAttribute(output,
                            static_cast<WORD>(std::strtoul(attributes.c_str(), nullptr, 16)));
  }
  // Any look at the keyboard layout brings wine's desktop up. Brought up for the first time in
  // a fresh prefix while the program waits for a key, it takes the first key typed on the
  // terminal, so it comes up here, before the program starts, whether or not a key is typed
  // ahead.
  VkKeyScanA('c');
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (key.find('^') != std::string::npos && GetConsoleMode(input, &mode)) {
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  }
  if (key != "-") {
    for (char letter : key) typeAhead(input, letter == '^' ? 3 : letter);
  }

  SetConsoleCtrlHandler(keepRunning, TRUE);
  std::printf("on_console began\r\n");
  std::fflush(stdout);
  CONSOLE_SCREEN_BUFFER_INFO before, after;
  DWORD modeBefore = 0, modeAfter = 0;
  if (!GetConsoleScreenBufferInfo(output, &before)) return 122;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &modeBefore);
  const char* endAfter = std::getenv("END_AFTER_MS");
  const int status =
      endAfter ? runCommandAfter(2, std::strtoul(endAfter, nullptr, 10)) : runCommandAfter(2);
  if (!GetConsoleScreenBufferInfo(output, &after)) return 122;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &modeAfter);

  std::printf("attributes %02X\r\n", after.wAttributes);
  std::printf("input mode %04lX, before %04lX\r\n", static_cast<unsigned long>(modeAfter),
              static_cast<unsigned long>(modeBefore));
  const SHORT width = after.dwSize.X;
  for (SHORT row = before.dwCursorPosition.Y; row < after.dwCursorPosition.Y; ++row) {
    std::string text(static_cast<std::size_t>(width), ' ');
    WORD first = 0;
    DWORD read = 0;
    ReadConsoleOutputCharacterA(output, text.data(), width, {0, row}, &read);
    ReadConsoleOutputAttribute(output, &first, 1, {0, row}, &read);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) std::printf("row %02X %s\r\n", first, text.c_str());
  }
  std::fflush(stdout);
  return status;
}
