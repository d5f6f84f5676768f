// Test helper for DOS: keys in the BIOS keyboard buffer, now or later, and the clock.
// Usage: KEYS NOW abc           puts the keys in the buffer now
//        KEYS AT 4 b 30 c ...   stays resident and puts each key in the buffer that many timer
//                               ticks from now (at most four)
//        KEYS HOLD              waits until a key is in the buffer, and leaves it there
//        KEYS TICK              writes the BIOS tick count since midnight, in decimal
//        KEYS LEFT              takes the keys still in the buffer and writes them
//        KEYS SEE               writes the keys in the buffer and leaves them there, "@" for
//                               the 0000h that the BIOS puts there for Ctrl-Break
//        KEYS POLL              asks DOS whether a key waits (21h/0Bh) with the shell's own
//                               Ctrl-C handler, as a board's program polls the keyboard, and
//                               writes the answer: "POLL 00" (none) or "POLL FF"
//        KEYS FLAG              writes "BREAK FLAG SET" or "BREAK FLAG CLEAR": bit 7 of
//                               0040:0071, which the BIOS sets for Ctrl-Break
// A key "^" stands for Ctrl-C (any key whose character is 03h).
#include "host/dos/dos_calls.h"
#include "host/process.h"
#include "tests/dos/helper_words.h"

extern "C" {
// The program segment prefix, at offset 0 of the program's segment (set in the linker script).
extern const unsigned char tovikPsp[256];
// Read by the resident timer handler: pairs of a tick and a BIOS key word, ended by a 0 tick.
unsigned short keysSchedule[2 * 4 + 1];
unsigned short keysTicks;
unsigned long keysOldVector;  // the timer handler it chains to, as offset and segment
void keysTimerHandler();
}

asm(R"(
  .text
  .code16
keysTimerHandler:             # INT 1Ch, 18.2 times a second
  pushw %ax
  pushw %cx
  pushw %si
  pushw %ds
  pushw %cs
  popw %ds
  incw keysTicks
  movw $keysSchedule, %si
1:
  movw (%si), %ax
  testw %ax, %ax
  jz 3f
  cmpw keysTicks, %ax
  jne 2f
  movw 2(%si), %cx
  movb $0x05, %ah             # store the key in the keyboard buffer
  int $0x16
2:
  addw $4, %si
  jmp 1b
3:
  popw %ds
  popw %si
  popw %cx
  popw %ax
  ljmp *%cs:keysOldVector
  .code16gcc
)");

namespace {

unsigned keyWord(char key) { return key == '^' ? 0x2E03 : static_cast<unsigned char>(key); }

// How a key's word is written: its character, "^" for Ctrl-C, "@" for Ctrl-Break's 0000h.
char shownKey(unsigned word) {
  if (word == 0) return '@';
  return (word & 0xFF) == 3 ? '^' : static_cast<char>(word & 0xFF);
}

void storeKey(unsigned word) {
  unsigned ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(word) : "cc");
}

void print(std::string_view text) { dosWrite(1, text.data(), text.size()); }

// Writes the keys from the buffer's head (0040:001Ah) to its tail (001Ch), in the ring whose
// bounds an AT BIOS keeps at 0080h and 0082h, from a copy of the BIOS data area.
void seeKeys() {
  static unsigned short area[128];
  unsigned count = sizeof area;
  void* to = area;
  asm volatile(
      "pushw %%ds\n\tpushw $0x40\n\tpopw %%ds\n\txorl %%esi, %%esi\n\tcld\n\t"
      "rep movsb\n\tpopw %%ds"
      : "+D"(to), "+c"(count)
      :
      : "esi", "memory", "cc");
  static char keys[16];
  unsigned length = 0;
  for (unsigned at = area[0x1A / 2];
       at != area[0x1C / 2] && at < sizeof area && length < sizeof keys;) {
    keys[length++] = shownKey(area[at / 2]);
    at += 2;
    if (at == area[0x82 / 2]) at = area[0x80 / 2];
  }
  print(std::string_view(keys, length));
}

[[noreturn]] void typeLater() {
  keysOldVector = dosVector(0x1C);
  dosSetVector(0x1C, farAddressOf(keysTimerHandler));
  stayResident();
}

}  // namespace

int main(int argc, char** argv) {
  Words words(commandTail(argc, argv));
  const std::string_view command = words.next();
  if (command == "NOW") {
    for (char key : words.next()) storeKey(keyWord(key));
    return 0;
  }
  if (command == "AT") {
    for (int i = 0; i < 4; ++i) {
      const std::string_view tick = words.next();
      const std::string_view key = words.next();
      if (tick.empty() || key.empty()) break;
      keysSchedule[2 * i] = static_cast<unsigned short>(numberOf(tick));
      keysSchedule[2 * i + 1] = static_cast<unsigned short>(keyWord(key[0]));
    }
    typeLater();
  }
  if (command == "HOLD") {
    while (!biosKeyWaiting()) {
    }
    return 0;
  }
  if (command == "TICK") {
    char digits[12];
    int i = sizeof digits;
    digits[--i] = '\n';
    digits[--i] = '\r';
    std::uint32_t ticks = biosTicks();
    do {
      digits[--i] = static_cast<char>('0' + ticks % 10);
      ticks /= 10;
    } while (ticks != 0);
    print(std::string_view(digits + i, sizeof digits - i));
    return 0;
  }
  if (command == "SEE") {
    seeKeys();
    return 0;
  }
  if (command == "POLL") {
    // The PSP keeps the shell's handler at 0Eh; the helpers' start put the tool's in its place.
    std::uint32_t shellHandler = 0;
    for (int i = 3; i >= 0; --i) shellHandler = shellHandler << 8 | tovikPsp[0x0E + i];
    dosSetVector(0x23, shellHandler);
    unsigned ax = 0x0B00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc");
    print((ax & 0xFF) == 0 ? "POLL 00\r\n" : "POLL FF\r\n");
    return 0;
  }
  if (command == "FLAG") {
    unsigned char flag;
    asm volatile("pushw %%es\n\tpushw $0x40\n\tpopw %%es\n\tmovb %%es:0x71, %0\n\tpopw %%es"
                 : "=q"(flag));
    print((flag & 0x80) != 0 ? "BREAK FLAG SET\r\n" : "BREAK FLAG CLEAR\r\n");
    return 0;
  }
  if (command == "LEFT") {
    while (biosKeyWaiting()) {
      const char key = shownKey(biosReadKey());
      print(std::string_view(&key, 1));
    }
    return 0;
  }
  return 1;
}
