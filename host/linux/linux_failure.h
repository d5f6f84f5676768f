// How the Linux host's errno values map onto the node file's failures.
#pragma once

#include "host/file.h"

// The file operation that failed: creation matters for a full disk. kOpen is the open, which
// creates the file when absent; kUse any step on the open file: a lock, a read, a write, the
// sync or the close.
enum class FileStep { kOpen, kUse };

/// The failure that `error` (an errno value) stands for when `step` failed.
FileFailure failureOf(int error, FileStep step);
