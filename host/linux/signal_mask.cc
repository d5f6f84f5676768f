#include "host/linux/signal_mask.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kernel's set is 64 bits on every Linux this tool is built for.
static_assert(_NSIG == 65, "the kernel's signal set is not 64 bits here");

namespace {

void (*gBeforeEnding)() = nullptr;

// True when one of `signals`, let through, ends the process: one whose action is the default
// that ends it. The two that the C library keeps for itself, whose action it will not tell,
// end it too.
bool oneEnds(KernelSignals signals) {
  for (int signal = 1; signal < _NSIG; ++signal) {
    if ((signals & signalBit(signal)) == 0 || !endsTheProcess(signal)) continue;
    struct sigaction action;
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL) return true;
  }
  return false;
}

}  // namespace

bool endsTheProcess(int signal) {
  switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
      return false;
    default:
      return true;
  }
}

void beforeAHeldSignalEnds(void (*hook)()) { gBeforeEnding = hook; }

KernelSignals blockSignals(KernelSignals signals) {
  KernelSignals before = 0;
  ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &signals, &before, sizeof signals);
  return before;
}

void setSignalMask(KernelSignals mask) {
  const KernelSignals coming = pendingSignals() & ~mask;
  if (coming != 0 && gBeforeEnding != nullptr && oneEnds(coming)) gBeforeEnding();
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, nullptr, sizeof mask);
}

KernelSignals pendingSignals() {
  KernelSignals pending = 0;
  ::syscall(SYS_rt_sigpending, &pending, sizeof pending);
  return pending;
}

int signalDescriptor(KernelSignals signals) {
  return static_cast<int>(::syscall(SYS_signalfd4, -1, &signals, sizeof signals, SFD_CLOEXEC));
}
