// The start of TOVIK.COM and TOVIKLS.COM: DOS jumps to its first byte at offset 100h, with CS,
// DS, ES and SS on the program's segment and SP at its top. The 386 check is the start's own code.
#include "host/dos/dos_calls.h"
#include "host/dos/handlers.h"

extern "C" {
extern char __bss_start[], __bss_end[];
using Initialiser = void (*)();
extern Initialiser __init_array_start[], __init_array_end[];
void tovikStart();
}

int main(int argc, char** argv);

asm(R"(
  .section .text.start, "ax"
  .globl _start
_start:
  # An 8086, 8088 or 286 would take the 386's instructions below for others and hang: tell
  # them apart with 8086 instructions alone. An 8086 keeps the flags' bits 12 to 15 set, a 286
  # in real mode keeps them clear, a 386 lets bits 12 to 14 change.
  .code16
  pushfw
  popw %cx                    # the flags as they were
  movw %cx, %ax
  andw $0x0FFF, %ax
  pushw %ax
  popfw
  pushfw
  popw %ax
  andw $0xF000, %ax
  cmpw $0xF000, %ax
  je 1f
  movw %cx, %ax
  orw $0xF000, %ax
  pushw %ax
  popfw
  pushfw
  popw %ax
  pushw %cx
  popfw
  testw $0xF000, %ax
  jnz 2f
1:
  pushw %cx
  popfw
  movw $needs386, %dx         # before node.dat is touched
  movb $0x09, %ah
  int $0x21
  movw $0x4C01, %ax
  int $0x21
2:
  .code16gcc
  movzwl %sp, %esp            # the 32-bit code must find no stale high half in ESP
  calll tovikStart
  xorl %eax, %eax             # main(0, nullptr): arguments go in registers here
  xorl %edx, %edx
  calll main                  # the tool's never returns: endProcess ends every run
  movb $0x4C, %ah             # a test helper's status, in AL, is the ERRORLEVEL
  int $0x21

  # The message that names the program: dos_program (host.cmake) makes needs386 one of these,
  # and the linker drops the other, which nothing else refers to.
  .section .rodata.needs386.tovik, "a"
  .globl tovikNeeds386, tovikLsNeeds386
tovikNeeds386:
  .ascii "TOVIK needs a 386 or later\r\n$"
  .section .rodata.needs386.tovikls, "a"
tovikLsNeeds386:
  .ascii "TOVIKLS needs a 386 or later\r\n$"
)");

void tovikStart() {
  for (char* p = __bss_start; p != __bss_end; ++p) *p = 0;
  for (Initialiser* init = __init_array_start; init != __init_array_end; ++init) (*init)();
  // Ctrl-C and Ctrl-Break never end a run halfway through its words, and a critical error
  // fails the call that met it instead of stopping an unattended run at "Abort, Retry, Fail?".
  // DOS puts the old handlers back when the process ends.
  dosSetVector(0x23, farAddressOf(tovikBreakHandler));
  dosSetVector(0x24, farAddressOf(tovikCriticalHandler));
}
