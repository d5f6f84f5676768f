// The node file opened for reading only, for the read-back of its floor: shared with every other
// program, and locked for reading at most while its words are read, so that a board is never
// held up by a look at them and the look never sees a floor half written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/file.h"

// What the look for the node file in a directory found.
enum class NodeFound : unsigned char {
  kOpened,     // the file, open for reading
  kNone,       // no file of that name
  kDirectory,  // a directory of that name
  kTwoNames,   // two names for it that differ in case, as a Linux directory may hold
  kFailed,     // the failure says why
};

struct NodeOpened {
  NodeFound found;
  FileFailure failure;  // kFailed's reason; kFileOk otherwise
};

struct BytesRead {
  FileFailure failure;
  std::size_t count;  // fewer than asked where the file ends
};

class NodeReader {
 public:
  /// Opens `name` in `directory` for reading only, found as File::openForWriting finds it (in
  /// any case of its letters, through a link only where that would follow it), but never
  /// creating it.
  virtual NodeOpened open(const char* directory, const char* name) = 0;

  /// Read-locks `length` bytes from `offset` until close(), waiting as File::guardWords() does.
  virtual FileFailure lockForReading(std::uint32_t offset, std::uint32_t length) = 0;

  /// Reads at most `count` bytes at the absolute `offset` of the open file. Where locks are
  /// mandatory, a read that another program's lock refuses is made again until kLockWaitSeconds
  /// from open() are over, then is kPermissionDenied.
  virtual BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) = 0;

  /// Closes the open file; with none open it does nothing.
  virtual void close() = 0;

 protected:
  ~NodeReader() = default;  // the host's lives as long as the process
};

/// The host's node reader, with no file open.
NodeReader& systemNodeReader();
