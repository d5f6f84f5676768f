// The signal mask as the kernel keeps it. The C library's sigprocmask() silently leaves out the
// two signals that it keeps for its threads (32 and 33), which another process may still send.
#pragma once

#include <cstdint>

// A set of signals, bit n-1 for signal n, as the kernel's own calls take it.
using KernelSignals = std::uint64_t;

// Every signal: the kernel never blocks SIGKILL or SIGSTOP, and delivers a fault of the
// process's own instructions even when it is blocked.
constexpr KernelSignals kAllSignals = ~KernelSignals{0};

/// The set that holds `signal` alone.
constexpr KernelSignals signalBit(int signal) { return KernelSignals{1} << (signal - 1); }

/// Adds `signals` to the blocked ones and answers the mask as it was before.
KernelSignals blockSignals(KernelSignals signals);

/// A descriptor that turns readable once one of `signals`, blocked, has been sent; -1 when
/// there is none to be had.
int signalDescriptor(KernelSignals signals);

/// True when `signal` ends a process that does not handle it: every signal but those that stop,
/// continue or are ignored by default, and SIGKILL, which no handler can meet.
bool endsTheProcess(int signal);

/// Makes `mask` the blocked signals; a signal that was held back and is now let through ends
/// the process, or is handled, before this returns.
void setSignalMask(KernelSignals mask);
