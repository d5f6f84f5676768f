#include "run/shown_name.h"

#include <cstddef>

namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when none does: no overlong
// form, surrogate or code past U+10FFFF, so that no byte 80h-9Fh hides in a sequence that a
// terminal might read otherwise. It reads no byte past the first that does not belong.
std::size_t utf8Length(const unsigned char* at) {
  const unsigned lead = at[0];
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const unsigned second = at[1];
  // Below these, E0h's and F0h's sequences are overlong; above, EDh's are surrogates and F4h's
  // past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xED && second > 0x9F) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  for (std::size_t i = 1; i < length; ++i) {
    if ((at[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Writes the bytes from `from` to `to`, when there are any.
void writeRun(Console& console, const unsigned char* from, const unsigned char* to) {
  if (from != to) {
    console.write({reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)});
  }
}

// Writes `byte` as `\` and its three octal digits, as `ls -b` does.
void writeEscape(Console& console, unsigned byte) {
  const char escape[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                         static_cast<char>('0' + ((byte >> 3) & 7)),
                         static_cast<char>('0' + (byte & 7))};
  console.write({escape, sizeof escape});
}

}  // namespace

void writeShownName(Console& console, const char* name, const HighBytes& high) {
  const auto* plain = reinterpret_cast<const unsigned char*>(name);  // not yet written
  const unsigned char* at = plain;
  for (;;) {
    const unsigned byte = *at;
    if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII: a plain name's one scan
      ++at;
      continue;
    }
    if (byte == 0) break;
    std::size_t length = 1;      // the bytes of the character at `at`
    bool control = byte < 0x80;  // below 20h or DEL, as printable ASCII is past
    if (byte >= 0x80 && high.utf8) {
      // 80h-9Fh outside valid UTF-8, or U+0080-U+009F in it.
      length = utf8Length(at);
      control = length == 0 ? byte <= 0x9F : byte == 0xC2 && at[1] <= 0x9F;
      if (length == 0) length = 1;
    } else if (byte >= 0x80) {
      control = ((high.controls[(byte - 0x80) >> 3] >> (byte & 7)) & 1) != 0;
    }
    if (!control) {
      at += length;
      continue;
    }
    writeRun(console, plain, at);
    for (plain = at + length; at != plain; ++at) writeEscape(console, *at);
  }
  writeRun(console, plain, at);
}
