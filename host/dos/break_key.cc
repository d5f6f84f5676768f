// host/dos: TOVIK.COM and TOVIKLS.COM, flat real-mode programs, seen by tool/ and run/ only through
// host/'s interfaces. Its rule: no library and no heap, one function a DOS or BIOS service
// (dos_calls), and every byte counted, as TOVIK.COM must fit in 7,168 bytes.
#include "host/dos/break_key.h"

#include "host/dos/dos_calls.h"
#include "host/dos/handlers.h"

namespace {

// The kernel's INT 1Bh handler, while the tool's own stands in for it.
std::uint32_t gKernelBreakHandler;

}  // namespace

void holdBreak() {
  gKernelBreakHandler = dosVector(0x1B);
  dosSetVector(0x1B, farAddressOf(tovikBreakHandler));
}

void releaseBreak() {
  if (gKernelBreakHandler == 0) return;  // never held
  biosForgetBreak();  // while the run's own handlers stand, so that none of it reaches DOS
  dosSetVector(0x1B, gKernelBreakHandler);
  gKernelBreakHandler = 0;
}
