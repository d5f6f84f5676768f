#include <gtest/gtest.h>

#include <vector>

#include "host/process.h"

namespace {

TEST(CommandTail, JoinsTheArgumentsAfterTheNameWithSingleBlanks) {
  const struct {
    std::vector<const char*> argv;
    const char* tail;
  } cases[] = {
      {{"tovik"}, ""},
      {{"tovik", "/3"}, "/3"},
      {{"tovik", "/12", "/3"}, "/12 /3"},
      {{"tovik", "", "/hs"}, " /hs"},
      {{"tovik", "/24 "}, "/24 "},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* arg : c.argv) argv.push_back(const_cast<char*>(arg));
    EXPECT_EQ(commandTail(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

}  // namespace
