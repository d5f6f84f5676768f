/*
 * Runs writeShownName over a table of names and compares what reaches the console with the text
 * expected. Each row pairs a name with one of three HighBytes values, so the same bytes can be
 * tried under different readings: C2h 9Bh is one control character in UTF-8 and two letters in
 * code page 437. A recording console turns each call's output into a log entry, which is what the
 * test checks.
 */
#include "run/shown_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/testing_fakes.h"

namespace {

using ::testing::ElementsAre;

// A terminal that takes UTF-8; DOS's code page 437; Windows' 1252, whose 81h, 8Dh, 8Fh, 90h and
// 9Dh are no letters, and which the console shows as the C1 controls of the same numbers.
constexpr HighBytes kUtf8 = {true, {}};
// No bit is set, so no byte from 80h up counts as a control; C0 and DEL are still escaped.
constexpr HighBytes kDos = {false, {}};
// Bit (byte & 7) of element (byte - 80h) >> 3 marks a control: 02h gives 81h, A0h gives 8Dh and
// 8Fh, 01h gives 90h, 20h gives 9Dh. Elements left out are zero, so E9h and FFh pass.
constexpr HighBytes kCodePage1252 = {false, {0x02, 0xA0, 0x01, 0x20}};

// Where a sequence is invalid, its bytes are judged singly: in F0h 9Dh 84h "x" the lead stands,
// being above 9Fh, while 9Dh and 84h become \235 and \204.
TEST(ShownNameTest, EachByteOfAControlCharacterIsEscapedAndEveryOtherStandsAsItIs) {
  const struct {
    const char* why;
    const char* name;  // as argv holds it: no NUL inside
    HighBytes high;    // kDos: code page 437, whose bytes 80h-9Fh are letters
    std::string shown;
  } cases[] = {
      {"plain", "node1", kUtf8, "node1"},
      {"empty", "", kUtf8, ""},
      {"every printable ASCII byte", " !~09AZaz./:-_", kUtf8, " !~09AZaz./:-_"},
      {"a backslash, DOS's and Windows' separator", "C:\\TRIBBS\\NODE1", kUtf8,
       "C:\\TRIBBS\\NODE1"},
      {"ESC of a cursor move", "\033[2A", kUtf8, "\\033[2A"},
      {"CR, LF and TAB", "a\r\n\tb", kUtf8, "a\\015\\012\\011b"},
      {"BEL ending a title", "\033]0;title\a", kUtf8, "\\033]0;title\\007"},
      {"the first and last C0, and BS", "\001\010\037", kUtf8, "\\001\\010\\037"},
      {"DEL", "x\177", kUtf8, "x\\177"},
      {"raw CSI, the first and the last C1", "\x9Bz\x80\x9F", kUtf8, "\\233z\\200\\237"},
      {"CSI as UTF-8", "x\xC2\x9Bz", kUtf8, "x\\302\\233z"},
      {"the first and last C1 as UTF-8", "\xC2\x80\xC2\x9F", kUtf8, "\\302\\200\\302\\237"},
      {"U+00A0, the first past C1", "\xC2\xA0", kUtf8, "\xC2\xA0"},
      {"Cyrillic er and o with double acute", "\xD1\x80\xC5\x91", kUtf8, "\xD1\x80\xC5\x91"},
      {"U+2215 and U+1D11E, later bytes in 80h-9Fh", "\xE2\x88\x95\xF0\x9D\x84\x9E", kUtf8,
       "\xE2\x88\x95\xF0\x9D\x84\x9E"},
      {"a sequence cut by the end", "\xE2\x88", kUtf8, "\xE2\\210"},
      {"a sequence cut by ASCII", "\xF0\x9D\x84x", kUtf8, "\xF0\\235\\204x"},
      {"a lead byte alone", "\xC5", kUtf8, "\xC5"},
      {"an overlong CSI", "\xC0\x9B\xE0\x82\x9B", kUtf8, "\xC0\\233\xE0\\202\\233"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kUtf8, "\xF4\\220\\200\\200"},
      {"a surrogate's bytes", "\xED\xA0\x80", kUtf8, "\xED\xA0\\200"},
      {"Latin-1 and FFh, not UTF-8", "caf\xE9\xFF", kUtf8, "caf\xE9\xFF"},
      {"DOS: C0 and DEL", "\033[K\r\n\177", kDos, "\\033[K\\015\\012\\177"},
      {"DOS: code page 437's letters", "\x80\x9A\x9B\x9C\x9F", kDos, "\x80\x9A\x9B\x9C\x9F"},
      {"DOS: C2 9B is two letters", "\xC2\x9B", kDos, "\xC2\x9B"},
      {"1252: OSC, and the other bytes that are no letters", "A\x9D]0;x\aB\x81\x8D\x8F\x90",
       kCodePage1252, "A\\235]0;x\\007B\\201\\215\\217\\220"},
      {"1252: its letters at 80h-9Fh and past", "\x80\x8A\x9A\x9F\xE9\xFF", kCodePage1252,
       "\x80\x8A\x9A\x9F\xE9\xFF"},
  };
  // A fresh log for each case, and endLine because writeShownName ends no line itself: exactly one
  // entry must result, even for a name holding CR and LF.
  for (const auto& c : cases) {
    Log log;
    RecordingConsole console(log);
    writeShownName(console, c.name, c.high);
    console.endLine();
    EXPECT_THAT(log, ElementsAre("line " + c.shown)) << c.why;
  }
}

}  // namespace
