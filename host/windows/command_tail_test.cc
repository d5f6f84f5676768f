#include "host/windows/command_tail.h"

#include <gtest/gtest.h>

#include "tool/switch_table.h"

namespace {

TEST(TailAfterProgramName, KeepsAllAfterTheNameAsTyped) {
  const struct {
    std::string_view line;
    std::string_view tail;
  } cases[] = {
      {"tovik", ""},
      {"tovik /24", " /24"},
      {"tovik   /12", "   /12"},
      {"tovik\t/12", "\t/12"},
      {"C:\\BBS\\TOVIK.EXE /hs", " /hs"},
      {"\"C:\\Program Files\\tovik.exe\" /3", " /3"},
      {"\"C:\\Program Files\\tovik.exe\"/3", "/3"},
      {"\"tovik /3", ""},
      {"tovik \"/12\"", " \"/12\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tailAfterProgramName(c.line), c.tail) << c.line;
}

TEST(TailAfterProgramName, KeepsATabSoThatItIsNoBlankToTheSwitch) {
  const struct {
    std::string_view line;
    std::optional<SpeedFloor> floor;
  } cases[] = {
      {"tovik\t/12", SpeedFloor::k1200Baud},
      {"tovik\t/3", std::nullopt},
      {"tovik x\t/3", std::nullopt},
      {"tovik \t/3", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recognizeSwitch(tailAfterProgramName(c.line)), c.floor) << c.line;
  }
}

}  // namespace
