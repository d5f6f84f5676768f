// The start of TOVIK.COM: DOS jumps to its first byte at offset 100h, with CS, DS, ES and SS
// on the program's segment and SP at its top.
#include "host/dos/critical_error.h"
#include "host/dos/dos_calls.h"

extern "C" {
extern char __bss_start[], __bss_end[];
using Initialiser = void (*)();
extern Initialiser __init_array_start[], __init_array_end[];
// Set by the critical-error handler: 13h plus the handler's error code, or 0 for none.
extern volatile unsigned short tovikCriticalError;
void tovikBreakHandler();
void tovikCriticalHandler();
void tovikStart();
}

int main(int argc, char** argv);

asm(R"(
  .section .text.start, "ax"
  .globl _start
_start:
  movzwl %sp, %esp            # the 32-bit code must find no stale high half in ESP
  calll tovikStart
  xorl %eax, %eax             # main(0, nullptr): arguments go in registers here
  xorl %edx, %edx
  calll main
  movb $0x4C, %ah             # main's status, in AL, is the ERRORLEVEL
  int $0x21

  .text
  .code16
tovikBreakHandler:            # INT 23h: go on as if no key had been pressed
  iret
tovikCriticalHandler:         # INT 24h: note the error, answer Fail
  pushw %di
  andw $0xFF, %di
  addw $0x13, %di
  movw %di, %cs:tovikCriticalError
  popw %di
  movb $3, %al
  iret
  .code16gcc

  .data
  .globl tovikCriticalError
tovikCriticalError:
  .word 0
)");

namespace {

void setVector(unsigned number, void (*handler)()) {
  asm volatile("int $0x21" : : "a"(0x2500 | number), "d"(handler) : "cc");
}

}  // namespace

void tovikStart() {
  for (char* p = __bss_start; p != __bss_end; ++p) *p = 0;
  for (Initialiser* init = __init_array_start; init != __init_array_end; ++init) (*init)();
  // Ctrl-C and Ctrl-Break never end a run halfway through its words, and a critical error
  // fails the call that met it instead of stopping an unattended run at "Abort, Retry, Fail?".
  // DOS puts the old handlers back when the process ends.
  setVector(0x23, tovikBreakHandler);
  setVector(0x24, tovikCriticalHandler);
}

void forgetCriticalError() { tovikCriticalError = 0; }

unsigned lastDosError() {
  const unsigned critical = tovikCriticalError;
  return critical != 0 ? critical : dosExtendedError();
}
