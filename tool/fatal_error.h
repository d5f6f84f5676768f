// The one failure the tool knows: a node file operation that could not be done.
#pragma once

#include "host/file.h"

// The place in the tool whose file operation failed.
enum class FailSite { kOpen, kWriteAtLeast1200, kWriteAtLeast2400, kWriteHighSpeedOnly, kClose };

// Raised by the node file operations; it ends the run and is reported by run control.
struct FatalError {
  int code;  // a FileFailure, or any other number the report may be given
  FailSite site;
};

/// Ends the run with `error` at once: run control reports it and ends the process. The tool
/// calls it and never sees it return.
[[noreturn]] void raiseFatal(const FatalError& error);
