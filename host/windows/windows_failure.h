// How Windows error codes map onto the node file's failures.
#pragma once

#include "host/file.h"

/// The failure that `error` (a GetLastError value) stands for.
FileFailure failureOfWindowsError(unsigned long error);
