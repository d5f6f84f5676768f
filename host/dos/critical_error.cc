#include "host/dos/critical_error.h"

#include "host/dos/dos_calls.h"
#include "host/dos/handlers.h"

void forgetCriticalError() { tovikCriticalError = 0; }

unsigned lastDosError() {
  const unsigned critical = tovikCriticalError;
  return critical != 0 ? critical : dosExtendedError();
}
