// A lock on some bytes of a file, as the writer and the read-back take it on Linux: asked for
// without blocking, and asked again while another holds the bytes, until a deadline by the
// monotonic clock. Locks are advisory here: they keep out only those who ask for them.
#pragma once

#include <sys/types.h>

#include "host/file.h"

// The run's bytes on Linux: every byte from 10000000h to the run's own at 40000000h, in one lock.
// A DOS program's lock reaches the Linux file at its own offset under DOSBox, but dosemu2 folds
// an offset with either of its top two bits set, and lays TOVIK.COM's 40000000h at 10000000h: a
// run here holds both, so that it meets TOVIK.COM's lock under either emulator. No board locks
// so far past a node.dat's end.
constexpr off_t kRunLockStart = 0x10000000;
constexpr off_t kRunLockLength = kRunLockOffset + 1 - kRunLockStart;

// Whose a lock is: the process's (F_SETLK), which the close of any of its descriptors on the
// file drops, or the open file description's (F_OFD_SETLK), which only the close of the last
// descriptor on that description drops, so that it never touches the process's own locks.
enum class LockOwner : unsigned char { kProcess, kOpenFile };

/// Sets `owner`'s lock of `type` (F_RDLCK, F_WRLCK, or F_UNLCK to let go) on `count` bytes from
/// `offset`, 0 for both meaning every byte: 0, or the errno of the refusal.
int setLock(int fd, LockOwner owner, short type, off_t offset, off_t count);

/// Takes the lock that setLock() sets, asking again while another holds the bytes or a signal
/// interrupts the call, and beginning no call once the monotonic clock (secondsNow()) has
/// passed `deadline`: 0, or the errno of the last answer.
int lockWithin(int fd, LockOwner owner, short type, off_t offset, off_t count, double deadline);

/// True when a lock's refusal `error` says that another holds the bytes.
bool heldByAnother(int error);

/// True when a lock's refusal `error` says that the file system keeps no locks (NFS without its
/// lock daemon, some FUSE and network file systems): the caller goes on without them.
bool meansNoLocks(int error);

/// The failure that a lock's refusal `error` is: the wait out, or the file system's own answer.
FileFailure lockFailure(int error);
