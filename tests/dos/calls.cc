// Test helper for DOS: the file services that a program asks DOS for, as strace shows them on
// Linux.
// Usage: CALLS ON    stays resident and notes each call of 21h/3Ch, 3Dh, 3Eh, 40h, 42h, 45h,
//                    5Bh and 68h made by a .COM program (one whose code segment is its PSP)
//                    other than the shell that started CALLS (MS-DOS's COMMAND.COM is one)
//        CALLS OFF   takes the resident copy out again and writes what it noted, a call a line:
//                    AX BX CX DX as four hexadecimal words
#include "host/dos/dos_calls.h"
#include "host/process.h"
#include "tests/dos/helper_words.h"

extern "C" {
// Shared by the resident copy and the one that reads it out: the same image, so the same offsets.
unsigned short callsCount;
unsigned short callsRecords[4 * 48];
unsigned long callsOldVector;  // DOS's own handler, as offset and segment
unsigned short callsShellPsp;  // the PSP of the shell that ran CALLS ON
void callsHandler();
}

asm(R"(
  .text
  .code16
callsHandler:                 # INT 21h
  pushw %si
  pushw %ds
  pushw %cs
  popw %ds
  movw $callsFunctions, %si
1:
  cmpb $0, (%si)
  je 9f
  cmpb %ah, (%si)
  je 2f
  incw %si
  jmp 1b
2:
  pushw %ax
  pushw %bx
  movb $0x62, %ah             # the current PSP, in BX
  pushfw
  lcallw *callsOldVector
  movw %sp, %si
  cmpw %ss:10(%si), %bx       # the caller's CS, behind BX, AX, DS, SI and IP
  jne 3f
  cmpw callsShellPsp, %bx
  jne 4f
3:
  popw %bx
  popw %ax
  jmp 9f
4:
  popw %bx
  popw %ax
  movw callsCount, %si
  cmpw $48, %si
  jae 9f
  shlw $3, %si
  addw $callsRecords, %si
  movw %ax, (%si)
  movw %bx, 2(%si)
  movw %cx, 4(%si)
  movw %dx, 6(%si)
  incw callsCount
9:
  popw %ds
  popw %si
  ljmpw *%cs:callsOldVector
callsFunctions:
  .byte 0x3C, 0x3D, 0x3E, 0x40, 0x42, 0x45, 0x5B, 0x68, 0
  .code16gcc
)");

namespace {

// Copies `count` bytes from `offset` in segment `segment` to `to`.
void readFar(unsigned segment, const void* offset, void* to, unsigned count) {
  asm volatile("pushw %%ds\n\tmovw %%ax, %%ds\n\tcld\n\trep movsb\n\tpopw %%ds"
               : "+S"(offset), "+D"(to), "+c"(count)
               : "a"(segment)
               : "memory", "cc");
}

void print(const char* text, unsigned count) { dosWrite(1, text, count); }

[[noreturn]] void noteCalls() {
  unsigned parent;
  asm("movw 0x16, %w0" : "=r"(parent));  // the PSP's word at 16h: the parent's PSP
  callsShellPsp = static_cast<unsigned short>(parent);
  callsOldVector = dosVector(0x21);
  dosSetVector(0x21, farAddressOf(callsHandler));
  stayResident();
}

int readOut() {
  const unsigned long vector = dosVector(0x21);
  const unsigned segment = vector >> 16;
  if ((vector & 0xFFFF) != reinterpret_cast<unsigned>(callsHandler)) return 2;  // not ours
  unsigned long old;
  readFar(segment, &callsOldVector, &old, sizeof old);
  dosSetVector(0x21, old);
  readFar(segment, &callsCount, &callsCount, sizeof callsCount);
  readFar(segment, callsRecords, callsRecords, sizeof callsRecords);
  asm volatile("pushw %%es\n\tmovw %%dx, %%es\n\tint $0x21\n\tpopw %%es"
               :
               : "a"(0x4900u), "d"(segment)
               : "cc");  // the resident copy's memory back to DOS
  static const char kDigits[] = "0123456789ABCDEF";
  for (unsigned i = 0; i < callsCount && i < 48; ++i) {
    char line[4 * 5 + 1];
    for (unsigned w = 0; w < 4; ++w) {
      const unsigned word = callsRecords[4 * i + w];
      for (unsigned d = 0; d < 4; ++d) line[5 * w + d] = kDigits[(word >> (12 - 4 * d)) & 0xF];
      line[5 * w + 4] = ' ';
    }
    line[19] = '\r';
    line[20] = '\n';
    print(line, sizeof line);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Words words(commandTail(argc, argv));
  const std::string_view command = words.next();
  if (command == "ON") noteCalls();
  if (command == "OFF") return readOut();
  return 1;
}
