// Test helper for DOS: keys in the BIOS keyboard buffer, now or later, and the clock.
// Usage: KEYS NOW abc           puts the keys in the buffer now
//        KEYS AT 4 b 30 c ...   stays resident and puts each key in the buffer that many timer
//                               ticks from now (at most four)
//        KEYS HOLD              waits until a key is in the buffer, and leaves it there
//        KEYS TICK              writes the BIOS tick count since midnight, in decimal
//        KEYS LEFT              takes the keys still in the buffer and writes them
// A key "^" stands for Ctrl-C.
#include "host/dos/dos_calls.h"
#include "host/process.h"
#include "tests/dos/helper_words.h"

extern "C" {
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

void storeKey(unsigned word) {
  unsigned ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(word) : "cc");
}

void print(std::string_view text) { dosWrite(1, text.data(), text.size()); }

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
  if (command == "LEFT") {
    while (biosKeyWaiting()) {
      const char key = static_cast<char>(biosReadKey() & 0xFF);
      print(key == 3 ? std::string_view("^") : std::string_view(&key, 1));
    }
    return 0;
  }
  return 1;
}
