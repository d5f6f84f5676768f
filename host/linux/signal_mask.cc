#include "host/linux/signal_mask.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

// The kernel's set is 64 bits on every Linux this tool is built for.
static_assert(_NSIG == 65, "the kernel's signal set is not 64 bits here");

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

KernelSignals blockSignals(KernelSignals signals) {
  KernelSignals before = 0;
  if (::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &signals, &before, sizeof signals) != 0) {
    // Nothing was blocked: answer the mask as it stands, so that putting it back lets no
    // signal through that was held before.
    ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, nullptr, &before, sizeof signals);
  }
  return before;
}

void setSignalMask(KernelSignals mask) {
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, nullptr, sizeof mask);
}

int signalDescriptor(KernelSignals signals) {
  return static_cast<int>(::syscall(SYS_signalfd4, -1, &signals, sizeof signals, SFD_CLOEXEC));
}
