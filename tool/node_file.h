// The tool's access to "node.dat": open, the three flag words, close. Nothing is ever read.
#pragma once

#include <cstdint>

#include "host/file.h"

// The three flag words that encode a floor in the node file; each is 0 or 1.
struct NodeFlags {
  std::int16_t atLeast1200;
  std::int16_t atLeast2400;
  std::int16_t highSpeedOnly;
};

/// Opens "node.dat" in the current directory for writing, creating it empty when absent.
/// Raises FatalError when it cannot.
void openNodeFile(File& file);

/// Writes the three words of `flags` at their offsets (tool/node_layout.h), in that order, as
/// signed 16-bit little-endian values, and commits them, all under the file's lock. Raises
/// FatalError at the first failing write; a lock that cannot be had is the first word's, a failing
/// commit the third word's.
void writeNodeFlags(File& file, NodeFlags flags);

/// Closes "node.dat". Raises FatalError when the close fails.
void closeNodeFile(File& file);
