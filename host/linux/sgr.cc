#include "host/linux/sgr.h"

#include <cstring>

int sgrForeground(ColourIndex colour) {
  // The palette numbers its colour bits blue, green, red; ANSI numbers them red, green, blue.
  const int blue = colour & 1;
  const int green = (colour >> 1) & 1;
  const int red = (colour >> 2) & 1;
  const int bright = (colour >> 3) & 1;
  return (bright ? 90 : 30) + (red | green << 1 | blue << 2);
}

bool terminalTakesColour(const char* noColour, const char* term) {
  if (noColour != nullptr && noColour[0] != '\0') return false;
  return term != nullptr && std::strcmp(term, "dumb") != 0;
}

// A terminal may take C1 controls as it takes C0's: 9Bh, raw or as UTF-8's C2 9B, is ESC [.
// (Beside the ANSI numbers, not in console_linux.cc, which would bring the process's console
// into the unit tests that link it.)
const HighBytes& consoleHighBytes() {
  static constexpr HighBytes kUtf8 = {true, {}};
  return kUtf8;
}
