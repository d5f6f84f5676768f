// The error that the tool's critical-error handler leaves behind, installed at the start.
#pragma once

/// Forgets any critical error met so far; called before each file service.
void forgetCriticalError();

/// The extended error code behind the last failed service: the critical error's, when one was
/// met since forgetCriticalError, else DOS's own.
unsigned lastDosError();
