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

TEST(AsciiOnly, KeepsAsciiAndTurnsEveryOtherCharacterIntoAQuestionMark) {
  const struct {
    std::wstring_view line;
    std::string narrow;
  } cases[] = {
      {L"tovik /24", "tovik /24"},
      {L"tovik \uFF0F\uFF12\uFF14", "tovik ???"},  // fullwidth solidus and digits
      {L"tovik /\uFF48\uFF53", "tovik /??"},       // fullwidth small letters
      {L"tovik \u2215"
       L"24",
       "tovik ?24"},                          // division slash
      {L"tovik /\u2082\u2084", "tovik /??"},  // subscript digits
      {L"C:\\B\u00E9b\u00E9\\tovik.exe /hs\r", "C:\\B?b?\\tovik.exe /hs\r"},
      {L"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(asciiOnly(c.line), c.narrow) << c.narrow;
}

}  // namespace
