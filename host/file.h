// The node file as the host's file system offers it: open, positioned writes, close.
#pragma once

#include <cstddef>
#include <cstdint>

// Why a file operation failed, numbered as the fatal report numbers it.
enum FileFailure : unsigned char {
  kFileOk = 0,
  kDeviceFault = 25,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kAdvancedFeatureUnavailable = 73,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The byte that a run locks while it writes its words, the same on every host so that runs on
// different hosts sharing one disk exclude each other: far past the end of any node.dat, so that
// the mandatory locks of Windows and DOS never stop the board reading or writing the file.
constexpr std::uint32_t kRunLockOffset = 0x40000000;

// The bytes that hold the three words, 101 to 122, which another program may lock.
constexpr std::uint32_t kWordsOffset = 101;
constexpr std::uint32_t kWordsLength = 22;

// How long a run waits for another run's lock, or another program's lock on the words.
constexpr int kLockWaitSeconds = 3;

// One file held open for writing only. Every call answers kFileOk or the failure.
class File {
 public:
  /// Opens `name` for writing without truncating it, first creating it empty when absent. Only
  /// a regular file is opened; where the host can tell, anything else fails.
  virtual FileFailure openForWriting(const char* name) = 0;

  /// Keeps other runs away from the words, and on hosts with signals holds back those that
  /// would end the process between them, until unlock() or close(). Waits kLockWaitSeconds at
  /// most for another run, or for another program's lock on the words; then kPermissionDenied.
  virtual FileFailure lock() = 0;

  /// Lets go of what lock() took; with nothing held it does nothing.
  virtual void unlock() = 0;

  /// Writes `count` bytes at the absolute `offset`; storing fewer is kDiskFull.
  virtual FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) = 0;

  /// Puts every byte written so far on the medium, past every cache of the host's, so that a
  /// medium that refuses them fails here.
  virtual FileFailure commit() = 0;

  /// Lets go of any lock, then closes the open file; with none open it does nothing and succeeds.
  virtual FileFailure close() = 0;

 protected:
  ~File() = default;  // never deleted through this interface, as the console is not
};

/// The host's file, not yet open; one per process.
File& systemFile();
