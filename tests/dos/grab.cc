// Test helper for DOS: another program that takes a lock on NODE.DAT at a chosen moment of a run
// and lets go of it some ticks later, as a node's board may while a run writes its words.
// Usage: GRAB OFFSET LENGTH TICKS NOW [CLOCK]       locks LENGTH bytes from OFFSET now, and
//                                                  lets go TICKS timer ticks after the run's
//                                                  first lock call (21h/5Ch)
//        GRAB OFFSET LENGTH TICKS READ             the same, but the ticks start at the first
//                                                  read (21h/3Fh) of any program, as the shell
//                                                  reads the batch line that starts a reader
//        GRAB OFFSET LENGTH TICKS CHECK [MIDNIGHT] locks them the moment the run has let go of
//                                                  its check of the words (its first 21h/5C01h)
//                                                  and lets go TICKS ticks later
// With MIDNIGHT, the run's open of node.dat sets the BIOS tick count to half a second before
// midnight, so that its lock's wait crosses midnight. With NOW, CLOCK may also be BACK, which
// moves the count back a second (18 ticks) at the run's first lock call, as its wait begins, or
// LATE, which sets it to 23:59:58 there, as a sysop or a program may set the clock.
// It opens NODE.DAT in the current directory (reading, sharing everything), writes HELD and
// stays resident on INT 21h; when DOS refuses, it writes REFUSED and ends with ERRORLEVEL 1.
#include "host/dos/dos_calls.h"
#include "host/process.h"
#include "tests/dos/helper_words.h"

extern "C" {
// Read by the resident handler.
unsigned short grabHandle;
unsigned short grabRange[4];  // the offset's high and low word, the length's
unsigned long grabTicks;      // how long the lock is held once the ticks start
unsigned char grabState;      // 0 at the check, 1 locked, 2 counting, 3 let go
unsigned char grabMidnight;   // 1: the run's open sets the clock; 2: it has; 3 BACK; 4 LATE
unsigned char grabStarter;    // the function whose first call starts the ticks: 5Ch, or 3Fh
unsigned long grabStart;      // the BIOS tick count as they started
unsigned long grabOldVector;  // DOS's own handler, as offset and segment
unsigned short grabRunPsp;    // the run's PSP, while the handler stands in for it
void grabHandler();
}

// The handler's states: waiting for the run's check to lock (0); locked, waiting for the run's
// first lock call (1); locked, the ticks counting (2); let go (3).
constexpr unsigned char kAtTheCheck = 0, kLocked = 1;

asm(R"(
  .text
  .code16
grabHandler:                  # INT 21h
  pushfw
  cmpb $3, %cs:grabState
  je 9f
  pushaw
  pushw %ds
  pushw %es
  cmpb $1, %cs:grabMidnight   # with MIDNIGHT: the run's open of node.dat sets the clock
  jne 0f
  cmpb $0x3D, %ah
  jne 0f
  movw %dx, %si               # the name, at the caller's DS:DX
  pushw %cs
  popw %es
  movw $grabName, %di
  movw $9, %cx
  cld
  repe cmpsb
  jne 0f
  pushw $0x40
  popw %es
  cli
  movl $0x1800B0-9, %es:0x6C  # half a second before midnight
  sti
  movb $2, %cs:grabMidnight
0:
  pushw %cs                   # AX as the caller gave it; the rest back at the end
  popw %ds
  cmpb $2, grabState          # counting: let go once the ticks are over
  jne 1f
  call grabElapsed
  cmpl grabTicks, %eax
  jb 8f
  movw $0x5C01, %ax
  call grabLockCall
  movb $3, grabState
  jmp 8f
1:
  cmpb $1, grabState          # locked: the first lock call (or read) starts the ticks
  jne 2f
  cmpb grabStarter, %ah
  jne 8f
  call grabMoveClock
  call grabStartTicks
  jmp 8f
2:
  cmpw $0x5C01, %ax           # at the check: the run lets go of it, and then the lock is taken
  jne 8f
  popw %es
  popw %ds
  popaw
  popfw
  pushfw
  lcallw *%cs:grabOldVector
  pushfw                      # the flags that the run's call answered with
  pushaw
  pushw %ds
  pushw %es
  pushw %cs
  popw %ds
  movw $0x5C00, %ax
  call grabLockCall
  call grabStartTicks
  popw %es
  popw %ds
  popaw
  popfw
  lretw $2
8:
  popw %es
  popw %ds
  popaw
9:
  popfw
  ljmpw *%cs:grabOldVector

grabName:
  .asciz "node.dat"

# AX 5C00h or 5C01h on the range, with this program's handle and as this program.
grabLockCall:
  pushw %ax
  movb $0x62, %ah             # the run's PSP, in BX
  pushfw
  lcallw *grabOldVector
  movw %bx, grabRunPsp
  movw %cs, %bx               # this program's
  movb $0x50, %ah
  pushfw
  lcallw *grabOldVector
  popw %ax
  movw grabHandle, %bx
  movw grabRange, %cx
  movw grabRange+2, %dx
  movw grabRange+4, %si
  movw grabRange+6, %di
  pushfw
  lcallw *grabOldVector
  movw grabRunPsp, %bx
  movb $0x50, %ah
  pushfw
  lcallw *grabOldVector
  ret

# BACK or LATE: the clock is set as the run's wait begins.
grabMoveClock:
  pushw %es
  pushw $0x40
  popw %es
  cli
  cmpb $3, grabMidnight
  jne 1f
  subl $18, %es:0x6C          # a second back
1:
  cmpb $4, grabMidnight
  jne 2f
  movl $0x1800B0-36, %es:0x6C # 23:59:58
2:
  sti
  popw %es
  ret

# The ticks start now.
grabStartTicks:
  pushw %es
  pushw $0x40
  popw %es
  movl %es:0x6C, %eax
  movl %eax, grabStart
  movb $2, grabState
  popw %es
  ret

# EAX: the ticks since they started, counted across midnight.
grabElapsed:
  pushw %es
  pushw $0x40
  popw %es
  movl %es:0x6C, %eax
  popw %es
  subl grabStart, %eax
  jae 1f
  addl $0x1800B0, %eax
1:
  ret
  .code16gcc
)");

namespace {

void print(const char* text, unsigned count) { dosWrite(1, text, count); }

}  // namespace

int main(int argc, char** argv) {
  Words words(commandTail(argc, argv));
  const std::uint32_t offset = numberOf(words.next()), length = numberOf(words.next());
  grabTicks = numberOf(words.next());
  const std::string_view moment = words.next();
  const bool now = moment == "NOW" || moment == "READ";
  grabStarter = moment == "READ" ? 0x3F : 0x5C;
  const std::string_view clock = words.next();
  grabMidnight = clock == "MIDNIGHT" ? 1 : clock == "BACK" ? 3 : clock == "LATE" ? 4 : 0;
  grabRange[0] = static_cast<unsigned short>(offset >> 16);
  grabRange[1] = static_cast<unsigned short>(offset & 0xFFFF);
  grabRange[2] = static_cast<unsigned short>(length >> 16);
  grabRange[3] = static_cast<unsigned short>(length & 0xFFFF);
  const DosAnswer opened = dosOpen("NODE.DAT", 0x40);
  if (opened.failed || (now && dosLock(opened.value, offset, length, false).failed)) {
    print("REFUSED\r\n", 9);
    return 1;
  }
  grabHandle = static_cast<unsigned short>(opened.value);
  grabState = now ? kLocked : kAtTheCheck;
  grabOldVector = dosVector(0x21);
  dosSetVector(0x21, farAddressOf(grabHandler));
  print("HELD\r\n", 6);
  stayResident();
}
