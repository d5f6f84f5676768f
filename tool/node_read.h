// The read-back's access to "node.dat": its three flag words, read, and nothing else.
#pragma once

#include "host/node_reader.h"
#include "tool/node_file.h"

// What the read-back found in one node directory: the words, or why there are none.
enum class FlagsFound : unsigned char {
  kRead,
  kNoNodeFile,
  kTooShort,  // shorter than its last word's end, kWordsEnd (tool/node_layout.h)
  kDirectory,
  kTwoNodeFiles,
  kFailed,
};

struct FlagsRead {
  FlagsFound found;
  FileFailure failure;  // kFailed's reason
  NodeFlags flags;      // kRead's words
};

/// Reads the three flag words of "node.dat" in `directory` through `reader`, their six bytes
/// (tool/node_layout.h) and nothing else, under a read lock on them, and closes the file again.
FlagsRead readNodeFlags(NodeReader& reader, const char* directory);
