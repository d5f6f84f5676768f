#include "host/windows/console_attribute.h"

#include <gtest/gtest.h>

namespace {

TEST(WithForeground, SetsTheForegroundNibbleAndKeepsTheRest) {
  const struct {
    unsigned short attributes;
    ColourIndex colour;
    unsigned short result;
  } cases[] = {
      {0x0007, 15, 0x000F},  // light grey on black becomes bright white on black
      {0x0017, 12, 0x001C},  // the blue background stays
      {0x00F0, 14, 0x00FE}, {0x80AB, 11, 0x80AB},  // flags above the colours stay too
      {0x001F, 0, 0x0010},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withForeground(c.attributes, c.colour), c.result)
        << std::hex << c.attributes << " colour " << std::dec << c.colour;
  }
}

}  // namespace
