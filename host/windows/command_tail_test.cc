#include "host/windows/command_tail.h"

#include <gtest/gtest.h>

namespace {

TEST(TailAfterProgramName, KeepsAllAfterTheNameAsTyped) {
  const struct {
    std::string_view line;
    std::string_view tail;
  } cases[] = {
      {"tovik", ""},
      {"tovik /24", " /24"},
      {"tovik   /12", "   /12"},
      {"tovik\t/12", "\t/12"},  // a tab is kept: the switch's rules decide what it means
      {"tovik \t/3", " \t/3"},
      {"tovik x\t/3", " x\t/3"},
      {"C:\\BBS\\TOVIK.EXE /hs", " /hs"},
      {"\"C:\\Program Files\\tovik.exe\" /3", " /3"},
      {"\"C:\\Program Files\\tovik.exe\"/3", "/3"},
      {"\"tovik /3", ""},
      {"tovik \"/12\"", " \"/12\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tailAfterProgramName(c.line), c.tail) << c.line;
}

}  // namespace
