// Test helper for DOS: the file services that a program asks DOS for, as strace shows them on
// Linux, and how often it gives up its time slice.
// Usage: CALLS ON    stays resident and notes each call of 21h/3Ch, 3Dh, 3Eh, 40h, 42h, 45h,
//                    5Bh and 68h, and counts those of 2Fh/1680h, made by a .COM program (one
//                    whose code segment is its PSP) other than the shell that started CALLS
//                    (MS-DOS's COMMAND.COM is one), all of them and those after its first look
//                    for a key (16h/01h)
//        CALLS NOCOMMIT  the same, and answers every 68h (commit) of such a program "invalid
//                    function" (CF set, AX 1), as a network redirector without it may
//        CALLS SLOW  the same, and holds each write (40h) of such a program to a handle above
//                    2 for a second before DOS makes it, as a slow disk or network would
//        CALLS KEY N the same, and holds the second such write until the BIOS keyboard buffer
//                    holds N keys, with HELD at the screen's top right meanwhile: a key that a
//                    test presses once HELD shows is pressed while the run writes its words
//        CALLS DENY N the same, and answers each read (3Fh) of such a program from a handle
//                    above 2 "access denied" (CF set, AX 5) until N timer ticks after the first,
//                    as dosemu2 answers a read of bytes that a Linux program holds locked,
//                    and the extended error asked for next (59h) the same
//        CALLS NOBYTELOCK  the same, and answers every lock call (5Ch) of such a program at
//                    40000000h or past it "invalid function" (CF set, AX 1), as a redirector
//                    that keeps locks only near a file's bytes might
//        CALLS NOIOCTL  the same, and answers every 4400h (a handle's device information) of
//                    such a program "invalid function" (CF set, AX 1)
//        CALLS OFF   takes the resident copy out again and writes what it noted, a call a line:
//                    AX BX CX DX as four hexadecimal words; then "SLICES" and the count of
//                    2Fh/1680h, "KEYSLICES" and the count of those after the first look for
//                    a key, and "PREKEYSLICES" and the count of those before it, in
//                    hexadecimal; each stays at FFFFh once it gets there
#include "host/dos/dos_calls.h"
#include "host/process.h"
#include "tests/dos/helper_words.h"

extern "C" {
// Shared by the resident copy and the one that reads it out: the same image, so the same offsets.
unsigned short callsCount;
unsigned short callsRecords[4 * 48];
unsigned short callsSlices;         // the 2Fh/1680h calls
unsigned short callsKeySlices;      // those after a program's first look for a key
unsigned short callsPreKeySlices;   // those before it
unsigned char callsKeyLooked;       // 1 once a program has looked for a key (16h/01h)
unsigned long callsOldKeyboard;     // the 16h handler before this one
unsigned long callsOldVector;       // DOS's own handler, as offset and segment
unsigned long callsOldMultiplex;    // the 2Fh handler before this one
unsigned short callsShellPsp;       // the PSP of the shell that ran CALLS ON
unsigned char callsRefuseCommit;    // 1 with NOCOMMIT
unsigned char callsRefuseByteLock;  // 1 with NOBYTELOCK
unsigned char callsRefuseIoctl;     // 1 with NOIOCTL
unsigned char callsSlowWrites;      // 1 with SLOW
unsigned short callsKeysAwaited;    // with KEY: the keys that the held write waits for
unsigned char callsFileWrites;      // with KEY: the writes to a file, counted up to the held one
unsigned long callsDenyTicks;       // with DENY: how long reads are denied, from the first
unsigned long callsDenyStart;       // the BIOS tick count at the first denied read
unsigned char callsDenyStarted;     // 1 once a read has been denied
unsigned char callsDenied;          // 1 from a denied read until the extended error is asked
void callsHandler();
void callsMultiplexHandler();
void callsKeyboardHandler();
}

asm(R"(
  .text
  .code16
callsHandler:                 # INT 21h: the file services listed below
  pushw %si
  pushw %ds
  pushw %cs
  popw %ds
  cmpb $0x59, %ah             # the extended error of a denied read: access denied too
  jne 8f
  cmpb $0, callsDenied
  je 8f
  movb $0, callsDenied
  popw %ds
  popw %si
  movw $5, %ax
  movw $0x0301, %bx           # class: authorization; action: retry
  movb $1, %ch                # locus: unknown
  clc
  lretw $2
8:
  cmpw $0x4400, %ax           # with NOIOCTL: a handle's device information, "invalid function"
  jne 4f
  cmpb $0, callsRefuseIoctl
  je 4f
  call callsFromAProgram
  jne 4f
  popw %ds
  popw %si
  movw $1, %ax
  stc
  lretw $2
4:
  cmpb $0x5C, %ah             # with NOBYTELOCK: a lock far past the words, "invalid function"
  jne 3f
  cmpb $0, callsRefuseByteLock
  je 3f
  cmpw $0x4000, %cx
  jb 3f
  call callsFromAProgram
  jne 3f
  popw %ds
  popw %si
  movw $1, %ax
  stc
  lretw $2
3:
  cmpb $0x3F, %ah             # with DENY: a read from a file answered "access denied"
  jne 0f
  cmpl $0, callsDenyTicks
  je 0f
  cmpw $2, %bx
  jbe 0f
  call callsFromAProgram
  jne 0f
  call callsStillDenying
  jnc 0f
  movb $1, callsDenied
  popw %ds
  popw %si
  movw $5, %ax
  stc
  lretw $2
0:
  movw $callsFunctions, %si
1:
  cmpb $0, (%si)
  je 9f
  cmpb %ah, (%si)
  je 2f
  incw %si
  jmp 1b
2:
  call callsFromAProgram
  jne 9f
  movw callsCount, %si
  cmpw $48, %si
  jae 6f
  shlw $3, %si
  addw $callsRecords, %si
  movw %ax, (%si)
  movw %bx, 2(%si)
  movw %cx, 4(%si)
  movw %dx, 6(%si)
  incw callsCount
6:
  cmpb $0x40, %ah             # a write to a file: with SLOW held for a second
  jne 7f
  cmpw $2, %bx
  jbe 7f
  cmpb $0, callsSlowWrites
  je 5f
  call callsWaitASecond
5:
  cmpw $0, callsKeysAwaited   # with KEY: the second one held for the keys, and no other
  je 7f
  cmpb $2, callsFileWrites
  jae 7f
  incb callsFileWrites
  cmpb $2, callsFileWrites
  jne 7f
  call callsWaitForKeys
7:
  cmpb $0x68, %ah             # with NOCOMMIT: the commit answered "invalid function"
  jne 9f
  cmpb $0, callsRefuseCommit
  je 9f
  popw %ds
  popw %si
  movw $1, %ax
  stc
  lretw $2
9:
  popw %ds
  popw %si
  ljmpw *%cs:callsOldVector
# CF set while fewer than callsDenyTicks ticks have passed since the first denied read.
callsStillDenying:
  pushw %es
  pushl %eax
  pushw $0x40
  popw %es
  movl %es:0x6C, %eax
  cmpb $0, callsDenyStarted
  jne 1f
  movb $1, callsDenyStarted
  movl %eax, callsDenyStart
1:
  subl callsDenyStart, %eax
  cmpl callsDenyTicks, %eax   # below: CF
  popl %eax
  popw %es
  ret
# 18 timer ticks, with interrupts on so that they come.
callsWaitASecond:
  pushw %es
  pushl %eax
  pushl %edx
  pushw $0x40
  popw %es
  sti
  movl %es:0x6C, %edx
1:
  movl %es:0x6C, %eax
  subl %edx, %eax
  cmpl $18, %eax
  jb 1b
  popl %edx
  popl %eax
  popw %es
  ret
# HELD on the screen, then the wait, with interrupts on so that the keys come, until the
# keyboard buffer holds callsKeysAwaited keys: from its head (0040:001Ah) to its tail (001Ch),
# in the ring whose bounds an AT BIOS keeps at 0080h and 0082h.
callsWaitForKeys:
  pushw %es
  pushw %ax
  pushw $0xB800
  popw %es
  movl $0x07450748, %es:2*76  # "HE", "LD", grey on black
  movl $0x0744074C, %es:2*78
  pushw $0x40
  popw %es
  sti
1:
  movw %es:0x1C, %ax
  subw %es:0x1A, %ax
  jae 2f
  addw %es:0x82, %ax          # the tail has wrapped round
  subw %es:0x80, %ax
2:
  shrw $1, %ax                # two bytes a key
  cmpw callsKeysAwaited, %ax
  jb 1b
  popw %ax
  popw %es
  ret
callsFunctions:
  .byte 0x3C, 0x3D, 0x3E, 0x40, 0x42, 0x45, 0x5B, 0x68, 0

callsMultiplexHandler:        # INT 2Fh: 1680h, a time slice given up
  pushw %si
  pushw %ds
  pushw %cs
  popw %ds
  cmpw $0x1680, %ax
  jne 9f
  call callsFromAProgram
  jne 9f
  incw callsSlices
  jnz 1f
  decw callsSlices            # stays at FFFFh
1:
  cmpb $0, callsKeyLooked
  je 2f
  incw callsKeySlices
  jnz 9f
  decw callsKeySlices
  jmp 9f
2:
  incw callsPreKeySlices
  jnz 9f
  decw callsPreKeySlices
9:
  popw %ds
  popw %si
  ljmpw *%cs:callsOldMultiplex

callsKeyboardHandler:         # INT 16h: 01h, a look for a key
  pushw %si
  pushw %ds
  pushw %cs
  popw %ds
  cmpb $0x01, %ah
  jne 9f
  call callsFromAProgram
  jne 9f
  movb $1, callsKeyLooked
9:
  popw %ds
  popw %si
  ljmpw *%cs:callsOldKeyboard

# ZF set when the interrupted code is a .COM program's other than the shell's: its CS, behind
# this call's return address, the handler's DS and SI and the interrupt's IP, is its PSP.
callsFromAProgram:
  pushw %ax
  pushw %bx
  movb $0x62, %ah             # the current PSP, in BX
  pushfw
  lcallw *callsOldVector
  movw %sp, %si
  cmpw %ss:12(%si), %bx       # behind BX, AX, the return address, DS, SI and IP
  jne 3f
  cmpw callsShellPsp, %bx
  je 3f
  cmpw %bx, %bx               # ZF: a program's
  jmp 4f
3:
  cmpw $1, %sp                # not ZF: the shell's, or no program's (SP is never 1)
4:
  popw %bx
  popw %ax
  ret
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

// Writes `word` as four upper-case hexadecimal digits at `at`.
void putHex(unsigned word, char* at) {
  for (unsigned d = 0; d < 4; ++d) at[d] = "0123456789ABCDEF"[(word >> (12 - 4 * d)) & 0xF];
}

[[noreturn]] void noteCalls() {
  unsigned parent;
  asm("movw 0x16, %w0" : "=r"(parent));  // the PSP's word at 16h: the parent's PSP
  callsShellPsp = static_cast<unsigned short>(parent);
  callsOldVector = dosVector(0x21);
  callsOldMultiplex = dosVector(0x2F);
  callsOldKeyboard = dosVector(0x16);
  dosSetVector(0x21, farAddressOf(callsHandler));
  dosSetVector(0x2F, farAddressOf(callsMultiplexHandler));
  dosSetVector(0x16, farAddressOf(callsKeyboardHandler));
  stayResident();
}

int readOut() {
  const unsigned long vector = dosVector(0x21);
  const unsigned segment = vector >> 16;
  if ((vector & 0xFFFF) != reinterpret_cast<unsigned>(callsHandler)) return 2;  // not ours
  unsigned long old;
  readFar(segment, &callsOldVector, &old, sizeof old);
  dosSetVector(0x21, old);
  readFar(segment, &callsOldMultiplex, &old, sizeof old);
  dosSetVector(0x2F, old);
  readFar(segment, &callsOldKeyboard, &old, sizeof old);
  dosSetVector(0x16, old);
  readFar(segment, &callsCount, &callsCount, sizeof callsCount);
  readFar(segment, callsRecords, callsRecords, sizeof callsRecords);
  readFar(segment, &callsSlices, &callsSlices, sizeof callsSlices);
  readFar(segment, &callsKeySlices, &callsKeySlices, sizeof callsKeySlices);
  readFar(segment, &callsPreKeySlices, &callsPreKeySlices, sizeof callsPreKeySlices);
  asm volatile("pushw %%es\n\tmovw %%dx, %%es\n\tint $0x21\n\tpopw %%es"
               :
               : "a"(0x4900u), "d"(segment)
               : "cc");  // the resident copy's memory back to DOS
  for (unsigned i = 0; i < callsCount && i < 48; ++i) {
    char line[4 * 5 + 1];
    for (unsigned w = 0; w < 4; ++w) {
      putHex(callsRecords[4 * i + w], line + 5 * w);
      line[5 * w + 4] = ' ';
    }
    line[19] = '\r';
    line[20] = '\n';
    print(line, sizeof line);
  }
  char slices[] = "SLICES 0000\r\nKEYSLICES 0000\r\nPREKEYSLICES 0000\r\n";
  putHex(callsSlices, slices + 7);
  putHex(callsKeySlices, slices + 23);
  putHex(callsPreKeySlices, slices + 42);
  print(slices, sizeof slices - 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Words words(commandTail(argc, argv));
  const std::string_view command = words.next();
  callsRefuseCommit = command == "NOCOMMIT" ? 1 : 0;
  callsSlowWrites = command == "SLOW" ? 1 : 0;
  callsRefuseByteLock = command == "NOBYTELOCK" ? 1 : 0;
  callsRefuseIoctl = command == "NOIOCTL" ? 1 : 0;
  if (command == "KEY") callsKeysAwaited = static_cast<unsigned short>(numberOf(words.next()));
  if (command == "DENY") callsDenyTicks = numberOf(words.next());
  if (command == "ON" || command == "NOCOMMIT" || command == "SLOW" || command == "KEY" ||
      command == "DENY" || command == "NOBYTELOCK" || command == "NOIOCTL") {
    noteCalls();
  }
  if (command == "OFF") return readOut();
  return 1;
}
