// How DOS's extended error codes map onto the node file's failures.
#pragma once

#include "host/file.h"

// The file operation that failed: a refused creation means a full directory. kUse is any step on
// the open file: a lock, a read, a write, the commit or the close.
enum class DosStep { kOpen, kCreate, kUse };

/// The failure that DOS's extended error `code` stands for when `step` failed.
FileFailure failureOfDosError(unsigned code, DosStep step);
