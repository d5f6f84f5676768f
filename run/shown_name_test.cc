#include "run/shown_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/testing_fakes.h"

namespace {

using ::testing::ElementsAre;

TEST(ShownNameTest, EachByteOfAControlCharacterIsEscapedAndEveryOtherStandsAsItIs) {
  const struct {
    const char* why;
    const char* name;  // as argv holds it: no NUL inside
    bool c1Controls;   // false: DOS, whose code page has letters at 80h-9Fh
    std::string shown;
  } cases[] = {
      {"plain", "node1", true, "node1"},
      {"empty", "", true, ""},
      {"every printable ASCII byte", " !~09AZaz./:-_", true, " !~09AZaz./:-_"},
      {"a backslash, DOS's and Windows' separator", "C:\\TRIBBS\\NODE1", true, "C:\\TRIBBS\\NODE1"},
      {"ESC of a cursor move", "\033[2A", true, "\\033[2A"},
      {"CR, LF and TAB", "a\r\n\tb", true, "a\\015\\012\\011b"},
      {"BEL ending a title", "\033]0;title\a", true, "\\033]0;title\\007"},
      {"the first and last C0, and BS", "\001\010\037", true, "\\001\\010\\037"},
      {"DEL", "x\177", true, "x\\177"},
      {"raw CSI, the first and the last C1", "\x9Bz\x80\x9F", true, "\\233z\\200\\237"},
      {"CSI as UTF-8", "x\xC2\x9Bz", true, "x\\302\\233z"},
      {"the first and last C1 as UTF-8", "\xC2\x80\xC2\x9F", true, "\\302\\200\\302\\237"},
      {"U+00A0, the first past C1", "\xC2\xA0", true, "\xC2\xA0"},
      {"Cyrillic er and o with double acute", "\xD1\x80\xC5\x91", true, "\xD1\x80\xC5\x91"},
      {"U+2215 and U+1D11E, later bytes in 80h-9Fh", "\xE2\x88\x95\xF0\x9D\x84\x9E", true,
       "\xE2\x88\x95\xF0\x9D\x84\x9E"},
      {"a sequence cut by the end", "\xE2\x88", true, "\xE2\\210"},
      {"a sequence cut by ASCII", "\xF0\x9D\x84x", true, "\xF0\\235\\204x"},
      {"a lead byte alone", "\xC5", true, "\xC5"},
      {"an overlong CSI", "\xC0\x9B\xE0\x82\x9B", true, "\xC0\\233\xE0\\202\\233"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", true, "\xF4\\220\\200\\200"},
      {"a surrogate's bytes", "\xED\xA0\x80", true, "\xED\xA0\\200"},
      {"Latin-1 and FFh, not UTF-8", "caf\xE9\xFF", true, "caf\xE9\xFF"},
      {"DOS: C0 and DEL", "\033[K\r\n\177", false, "\\033[K\\015\\012\\177"},
      {"DOS: code page 437's letters", "\x80\x9A\x9B\x9C\x9F", false, "\x80\x9A\x9B\x9C\x9F"},
      {"DOS: C2 9B is two letters", "\xC2\x9B", false, "\xC2\x9B"},
  };
  for (const auto& c : cases) {
    Log log;
    RecordingConsole console(log);
    writeShownName(console, c.name, c.c1Controls);
    console.endLine();
    EXPECT_THAT(log, ElementsAre("line " + c.shown)) << c.why;
  }
}

}  // namespace
