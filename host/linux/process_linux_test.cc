#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/process.h"

namespace {

TEST(CommandTail, JoinsTheArgumentsAfterTheNameWithSingleBlanks) {
  const std::string longWord(300, 'x');  // past the tail that needs no heap
  const struct {
    std::vector<std::string> argv;
    std::string tail;
  } cases[] = {
      {{"tovik"}, ""},
      {{"tovik", "/3"}, "/3"},
      {{"tovik", "/12", "/3"}, "/12 /3"},
      {{"tovik", "", "/hs"}, " /hs"},
      {{"tovik", "/24 "}, "/24 "},
      {{"tovik", std::string(255, 'x'), "/"}, std::string(255, 'x') + " /"},  // 257 in all
      {{"tovik", longWord, longWord, "/24"}, longWord + " " + longWord + " /24"},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const std::string& arg : c.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    EXPECT_EQ(commandTail(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

}  // namespace
