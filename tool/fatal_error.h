// The one failure the tool knows: a node file operation that could not be done.
#pragma once

#include <cstdint>

#include "host/file.h"

// Where in the tool a file operation failed: the byte offset of the word being written, or one
// of the two places below. The report shows it as the offset part of its address.
using FailSite = std::uint16_t;
constexpr FailSite kOpenSite = 0x0000;   // opening, or creating, node.dat
constexpr FailSite kCloseSite = 0x00FF;  // closing it

// Raised by the node file operations; it ends the run and is reported by run control.
struct FatalError {
  FileFailure code;
  FailSite site;
};

/// Ends the run with `error` at once: run control reports it and ends the process. It never
/// returns and unwinds nothing, so no destructor of a caller runs: whatever must be let go (the
/// node file, its lock) is let go by reportFatal, never by a destructor. Defined by the program
/// in run/main.cc, and by the tests' fakes, where it ends the child process that a test runs.
[[noreturn]] void raiseFatal(const FatalError& error);
