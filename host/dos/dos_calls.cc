// Each service is one software interrupt. Every operand is passed as a whole register: a char
// bound to a 16-bit register would set only its low byte.
#include "host/dos/dos_calls.h"

#include "host/dos/dos_errors.h"

namespace {

// The active video page, in BH for the video services.
unsigned activePage() {
  unsigned ax = 0x0F00, bx;
  asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "cc");
  return bx & 0xFF00;
}

}  // namespace

DosAnswer dosFileService(unsigned ax, unsigned bx, unsigned cx, unsigned dx) {
  bool carry;
  asm volatile("int $0x21"
               : "+a"(ax), "+d"(dx), "=@ccc"(carry)
               : "b"(bx), "c"(cx)
               : "memory", "cc");
  return {carry, ax & 0xFFFF};
}

DosAnswer dosLock(unsigned handle, std::uint32_t offset, std::uint32_t length, bool unlock) {
  unsigned ax = unlock ? 0x5C01 : 0x5C00;
  bool carry;
  asm volatile("int $0x21"
               : "+a"(ax), "=@ccc"(carry)
               : "b"(handle), "c"(offset >> 16), "d"(offset & 0xFFFF), "S"(length >> 16),
                 "D"(length & 0xFFFF)
               : "cc");
  return {carry, ax & 0xFFFF};
}

DosAnswer dosSeek(unsigned handle, std::uint32_t offset, bool fromEnd) {
  unsigned ax = fromEnd ? 0x4202 : 0x4200, dx = offset & 0xFFFF;
  bool carry;
  asm volatile("int $0x21"
               : "+a"(ax), "+d"(dx), "=@ccc"(carry)
               : "b"(handle), "c"(offset >> 16)
               : "cc");
  return {carry, carry ? ax & 0xFFFF : (dx & 0xFFFF) << 16 | (ax & 0xFFFF)};
}

DosAnswer dosAttributes(const char* name) {
  unsigned ax = 0x4300, cx;
  bool carry;
  asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=@ccc"(carry) : "d"(offsetOf(name)) : "cc");
  return {carry, (carry ? ax : cx) & 0xFFFF};
}

unsigned dosDeviceInfo(unsigned handle) {
  unsigned ax = 0x4400, dx;
  bool carry;
  asm volatile("int $0x21" : "+a"(ax), "=d"(dx), "=@ccc"(carry) : "b"(handle) : "cc");
  return carry ? kIsDevice : dx & 0xFFFF;  // unknown: never taken for a disk file
}

unsigned dosExtendedError() {
  unsigned ax = 0x5900, bx = 0;  // BX in: 0; out: the error's class and the action to take
  // It also takes CL, DX, SI, DI, BP, DS and ES: the segment registers and BP are kept here.
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tpush %%ebp\n\t"
      "int $0x21\n\t"
      "pop %%ebp\n\tpopw %%es\n\tpopw %%ds"
      : "+a"(ax), "+b"(bx)
      :
      : "ecx", "edx", "esi", "edi", "memory", "cc");
  return ax & 0xFFFF;
}

unsigned dosVersion() {
  unsigned ax = 0x3000;
  asm volatile("int $0x21" : "+a"(ax) : : "ebx", "ecx", "cc");
  return ((ax & 0xFF) << 8) | ((ax >> 8) & 0xFF);
}

void dosExit(unsigned status) {
  asm volatile("int $0x21" : : "a"(0x4C00 | (status & 0xFF)));
  __builtin_unreachable();
}

std::uint32_t dosVector(unsigned number) {
  unsigned ax = 0x3500 | number, bx, es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%dx\n\tpopw %%es"
               : "+a"(ax), "=b"(bx), "=d"(es)
               :
               : "cc");
  return ((es & 0xFFFF) << 16) | (bx & 0xFFFF);
}

void dosSetVector(unsigned number, std::uint32_t handler) {
  asm volatile("pushw %%ds\n\tmovw %%cx, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(0x2500 | number), "c"(handler >> 16), "d"(handler & 0xFFFF)
               : "cc");
}

std::uint32_t farAddressOf(void (*routine)()) {
  unsigned cs;
  asm("movw %%cs, %w0" : "=r"(cs));
  return (cs & 0xFFFF) << 16 | (reinterpret_cast<std::uintptr_t>(routine) & 0xFFFF);
}

void biosForgetBreak() {
  // The keys from the head (0040:001Ah) to the tail (001Ch) are copied back over themselves
  // without the breaks, and the tail moved back. The ring's bounds are at 0080h and 0082h on an
  // AT BIOS; where those do not hold the head and the tail, the PC's 001Eh and 003Eh do, or the
  // ring is left alone. Interrupts are off meanwhile: a key pressed then waits in the keyboard
  // controller and goes in after the last key kept, neither lost nor doubled. Only the low
  // halves of EBX, ESI and EDI change, and are kept here; the direction flag is clear, as the
  // compiler keeps it.
  asm volatile(R"(
  pushw %%ds
  pushw %%es
  pushw %%bx
  pushw %%si
  pushw %%di
  pushw $0x40
  popw %%ds
  pushw %%ds
  popw %%es
  pushfw
  cli
  andb $0x7F, 0x71            # the BIOS's note of a Ctrl-Break
  movw 0x1A, %%si
  movw 0x1C, %%cx
  movw 0x80, %%bx
  movw 0x82, %%dx
  xorw %%di, %%di             # the AT's bounds are tried first
1:
  movw %%bx, %%ax             # the bounds, the head and the tail even,
  orw %%dx, %%ax
  orw %%si, %%ax
  orw %%cx, %%ax
  testb $1, %%al
  jnz 2f
  cmpw %%bx, %%si             # and the head and the tail from the start up to the end
  jb 2f
  cmpw %%bx, %%cx
  jb 2f
  cmpw %%dx, %%si
  jae 2f
  cmpw %%dx, %%cx
  jb 3f
2:
  testw %%di, %%di
  jnz 6f
  incw %%di
  movw $0x1E, %%bx
  movw $0x3E, %%dx
  jmp 1b
3:
  movw %%si, %%di             # where the next key kept goes
4:
  cmpw %%cx, %%si
  je 5f
  lodsw
  cmpw %%dx, %%si
  jne 7f
  movw %%bx, %%si
7:
  testw %%ax, %%ax            # Ctrl-Break
  jz 4b
  cmpb $3, %%al               # Ctrl-C, whatever the scan code
  je 4b
  stosw
  cmpw %%dx, %%di
  jne 4b
  movw %%bx, %%di
  jmp 4b
5:
  movw %%di, 0x1C
6:
  popfw
  popw %%di
  popw %%si
  popw %%bx
  popw %%es
  popw %%ds
)"
               :
               :
               : "eax", "ecx", "edx", "memory", "cc");
}

std::uint32_t biosTicks() {
  // Read from the BIOS data area (0040:006Ch) in one instruction, which no timer tick can split:
  // asking 1Ah for it would clear the midnight flag that DOS needs to move on its date.
  std::uint32_t ticks;
  asm volatile(
      "pushw %%es\n\tmovw $0x40, %%ax\n\tmovw %%ax, %%es\n\t"
      "movl %%es:0x6C, %%eax\n\tpopw %%es"
      : "=a"(ticks));
  return ticks;
}

bool dosCommitHandle(unsigned handle) {
  if (dosVersion() >= kDos33) {
    const DosAnswer answer = dosCommit(handle);
    if (!answer.failed || answer.value != kDosInvalidFunction) return !answer.failed;
  }
  const DosAnswer copy = dosDuplicate(handle);
  return !copy.failed && !dosClose(copy.value).failed;
}

std::uint32_t TicksWaited::now() {
  // Midnight's reset to 0 is a step back too: it counts as one tick, about what it took.
  const std::uint32_t ticks = biosTicks();
  std::uint32_t step = ticks - last_;
  if (step > kMostTicksALook) step = 1;
  last_ = ticks;
  waited_ += step;
  return waited_;
}

void releaseTimeSlice() {
  unsigned ax = 0x1680;
  asm volatile("int $0x2F" : "+a"(ax) : : "cc", "memory");
}

bool biosKeyWaiting() {
  unsigned ax = 0x0100;
  bool none;
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "cc");
  return !none;
}

unsigned biosReadKey() {
  unsigned ax = 0;
  asm volatile("int $0x16" : "+a"(ax) : : "cc");
  return ax & 0xFFFF;
}

unsigned biosAttributeAtCursor() {
  unsigned ax = 0x0800;
  asm volatile("int $0x10" : "+a"(ax) : "b"(activePage()) : "cc");
  return (ax >> 8) & 0xFF;
}

// Some video BIOSes lose BP, SI and DI when they scroll.
#define VIDEO_INT "push %%ebp\n\tint $0x10\n\tpop %%ebp"

void biosWriteCell(char c, unsigned attribute) {
  unsigned ax = 0x0900 | static_cast<unsigned char>(c);
  asm volatile(VIDEO_INT
               : "+a"(ax)
               : "b"(activePage() | (attribute & 0xFF)), "c"(1u)
               : "esi", "edi", "cc");
}

void biosTeletype(char c) {
  unsigned ax = 0x0E00 | static_cast<unsigned char>(c);
  asm volatile(VIDEO_INT : "+a"(ax) : "b"(activePage()) : "esi", "edi", "cc");
}
