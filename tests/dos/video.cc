// Test helper for DOS: prepares the text screen and reads it back.
// Usage: VIDEO FILL AA   text mode 3, every cell a blank with attribute AA (hex), cursor home
//        VIDEO DUMP FILE the 80x25 cells of the screen, character then attribute, into FILE
#include "host/dos/dos_calls.h"
#include "host/process.h"
#include "tests/dos/helper_words.h"

namespace {

constexpr unsigned kCells = 80 * 25;

void fill(unsigned attribute) {
  unsigned ax = 0x0003;  // mode 3 clears the screen and homes the cursor
  asm volatile("int $0x10" : "+a"(ax) : : "cc");
  unsigned count = kCells;
  asm volatile(
      "pushw %%es\n\tmovw $0xB800, %%dx\n\tmovw %%dx, %%es\n\txorl %%edi, %%edi\n\t"
      "cld\n\trep stosw\n\tpopw %%es"
      : "+c"(count)
      : "a"((attribute << 8) | ' ')
      : "edx", "edi", "memory", "cc");
}

int dump(std::string_view word) {
  static char name[13];
  for (std::size_t i = 0; i < word.size() && i + 1 < sizeof name; ++i) name[i] = word[i];
  static unsigned char cells[2 * kCells];
  unsigned char* to = cells;
  unsigned count = sizeof cells;
  asm volatile(
      "pushw %%ds\n\tmovw $0xB800, %%ax\n\tmovw %%ax, %%ds\n\txorl %%esi, %%esi\n\t"
      "cld\n\trep movsb\n\tpopw %%ds"
      : "+D"(to), "+c"(count)
      :
      : "eax", "esi", "memory", "cc");
  const DosAnswer file = dosCreateNew(name);
  if (file.failed) return 2;
  const DosAnswer written = dosWrite(file.value, cells, sizeof cells);
  dosClose(file.value);
  return written.failed || written.value != sizeof cells ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Words words(commandTail(argc, argv));
  const std::string_view command = words.next();
  if (command == "FILL") {
    fill(numberOf(words.next(), 16));
    return 0;
  }
  if (command == "DUMP") return dump(words.next());
  return 1;
}
