#include "host/linux/sgr.h"

#include <gtest/gtest.h>

namespace {

TEST(SgrForeground, DrawsEachPaletteColourAsItsAnsiColour) {
  // black blue green cyan red magenta brown light-grey, then their bright forms
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (ColourIndex colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(sgrForeground(colour), expected[colour]) << "colour " << colour;
  }
}

TEST(TerminalTakesColour, UnlessNoColourIsSetOrTheTerminalIsDumb) {
  const struct {
    const char* noColour;
    const char* term;
    bool takesColour;
  } cases[] = {
      {nullptr, "xterm-256color", true},
      {nullptr, "linux", true},
      {"", "xterm", true},
      {"1", "xterm", false},
      {"0", "xterm", false},
      {nullptr, "dumb", false},
      {nullptr, nullptr, false},
      {nullptr, "", true},  // set, if to nothing: not dumb
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalTakesColour(c.noColour, c.term), c.takesColour)
        << "NO_COLOR " << (c.noColour ? c.noColour : "unset") << ", TERM "
        << (c.term ? c.term : "unset");
  }
}

}  // namespace
