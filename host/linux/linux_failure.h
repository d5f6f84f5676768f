// How the Linux host's errno values map onto the node file's failures.
#pragma once

#include "host/file.h"

// The file operation that failed: creation matters for a full disk.
enum class FileStep { kOpen, kWrite };

/// The failure that `error` (an errno value) stands for when `step` failed.
FileFailure failureOf(int error, FileStep step);
