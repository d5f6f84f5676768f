// A lock on some bytes of a file, as the writer and the read-back take it on Windows: asked for
// without blocking, and asked again while another holds the bytes, until the lock's wait is over
// by the tick count. Windows' locks are mandatory: an exclusive lock refuses other handles' reads
// and writes of its bytes, a shared one their writes.
#pragma once

#include <windows.h>

#include "host/file.h"

/// True while fewer than kLockWaitSeconds have passed since `start` (GetTickCount()); its wrap
/// after 49.7 days is counted across.
inline bool stillWaiting(DWORD start) { return GetTickCount() - start < kLockWaitSeconds * 1000UL; }

/// Locks `count` bytes from `offset` of `file`, exclusively or shared, asking again while
/// another holds them and the wait from `start` is not over, and making no call after that:
/// ERROR_SUCCESS, or the last refusal's error.
DWORD lockWithin(HANDLE file, DWORD offset, DWORD count, bool exclusive, DWORD start);

/// Lets go of the lock on `count` bytes from `offset` of `file`.
void unlockBytes(HANDLE file, DWORD offset, DWORD count);

/// True when a lock's refusal `error` says that the file system keeps no locks.
bool meansNoLocks(DWORD error);

/// The failure that a lock's refusal `error` is: the wait out, or the system's own answer.
FileFailure lockFailure(DWORD error);
