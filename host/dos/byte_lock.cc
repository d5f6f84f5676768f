#include "host/dos/byte_lock.h"

#include "host/dos/critical_error.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_failure.h"

// Out of line, as the locks and every write ask it, and TOVIK.COM's bytes count.
[[gnu::noinline]] bool stillWaiting(TicksWaited& wait) {
  return wait.now() < ticksIn(kLockWaitSeconds * 1000UL);
}

unsigned lockWithin(unsigned handle, std::uint32_t offset, std::uint32_t length,
                    TicksWaited& wait) {
  unsigned error = kDosLockViolation;
  while (stillWaiting(wait)) {
    const DosAnswer answer = dosLock(handle, offset, length, false);
    if (!answer.failed) return 0;
    error = answer.value;
    if (error != kDosLockViolation) break;
    releaseTimeSlice();  // to the node that holds the lock, under a multitasker
  }
  return error;
}

FileFailure lockFailure(unsigned error) {
  return error == kDosLockViolation ? kPermissionDenied
                                    : failureOfDosError(lastDosError(), DosStep::kUse);
}

DosAnswer transferWithin(unsigned handle, std::uint32_t offset, const void* bytes, unsigned count,
                         bool write, TicksWaited& wait) {
  for (;;) {
    forgetCriticalError();
    DosAnswer answer = dosSeek(handle, offset);
    if (!answer.failed) {
      answer = dosFileService(write ? 0x4000 : 0x3F00, handle, count, offsetOf(bytes));
    }
    if (!answer.failed) return answer;
    answer.value = lastDosError();
    if (answer.value != kDosLockViolation && !(!write && answer.value == kDosAccessDenied)) {
      return answer;
    }
    if (!stillWaiting(wait)) {
      answer.value = kDosLockViolation;  // the wait is over
      return answer;
    }
    releaseTimeSlice();  // to the node that holds the lock, under a multitasker
  }
}
