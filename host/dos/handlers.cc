// The interrupt handlers of TOVIK.COM, in 16-bit code of their own: DOS calls them with
// the program in any state, and they change no register but the answer they give.
#include "host/dos/handlers.h"

asm(R"(
  .text
  .code16
  .globl tovikBreakHandler, tovikCriticalHandler
tovikBreakHandler:            # INT 23h, and 1Bh in the key wait: as if no key had been pressed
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
