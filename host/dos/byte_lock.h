// A lock on some bytes of a file through SHARE, as the writer and the read-back take it on DOS:
// asked for again while another program holds the bytes, until the lock's wait is over by the
// BIOS clock. DOS's locks are all exclusive and mandatory: a locked byte refuses other programs'
// reads and writes too, so those are made again within the same wait.
#pragma once

#include <cstdint>

#include "host/dos/dos_calls.h"
#include "host/file.h"

/// True while `wait` has lasted less than kLockWaitSeconds.
bool stillWaiting(TicksWaited& wait);

/// Locks `length` bytes from `offset` of `handle` (21h/5Ch), asking again while another holds
/// them and `wait` is not over, and making no call after that: 0, or DOS's error of the last
/// refusal (kDosInvalidFunction: no SHARE, so no locks).
unsigned lockWithin(unsigned handle, std::uint32_t offset, std::uint32_t length, TicksWaited& wait);

/// The failure that a lock's last refusal `error` is: the wait out, or what the call met, as
/// every other service's failure is told.
FileFailure lockFailure(unsigned error);

/// Reads (21h/3Fh) or, with `write`, writes (21h/40h) `count` bytes at `offset` of `handle`,
/// asking again while another program's lock refuses them and `wait` is not over, and making no
/// call after that. A refusal is a lock violation; for a read, access denied too, as dosemu2
/// answers a read of bytes that a Linux program holds locked, and no read of a file opened for
/// reading meets otherwise. A failure's value is lastDosError(), kDosLockViolation where the
/// wait ran out.
DosAnswer transferWithin(unsigned handle, std::uint32_t offset, const void* bytes, unsigned count,
                         bool write, TicksWaited& wait);
