#include "host/posix/sgr.h"

#include <gtest/gtest.h>

namespace {

TEST(SgrForeground, DrawsEachPaletteColourAsItsAnsiColour) {
  // black blue green cyan red magenta brown light-grey, then their bright forms
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (ColourIndex colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(sgrForeground(colour), expected[colour]) << "colour " << colour;
  }
}

}  // namespace
