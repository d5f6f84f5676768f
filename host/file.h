// The node file as the host's file system offers it: open, positioned writes, close.
#pragma once

#include <cstddef>
#include <cstdint>

// Why a file operation failed: the failures that the fatal report names, each by its code.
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

// How long a run waits for another run's lock, or another program's lock on the words.
constexpr int kLockWaitSeconds = 3;

// One file held open for writing only. Every call answers kFileOk or the failure.
class File {
 public:
  /// Opens `name` for writing without truncating it, first creating it empty when absent. Only
  /// a regular file is opened; where the host can tell, anything else fails. A failed open
  /// leaves nothing open.
  virtual FileFailure openForWriting(const char* name) = 0;

  /// Before the first word: keeps other runs out, waiting kLockWaitSeconds at most, from the
  /// call, while another run holds kRunLockOffset or another program any of the `length` bytes
  /// from `offset`; then kPermissionDenied, and no lock call is begun once the wait is over. Goes
  /// on unguarded only where the file system answers for both that it has no locks; any other
  /// failure is answered, and so is kDiskFull where the host knows that a write that far would
  /// be refused. Only once it has the locks does it hold back whatever would end the process
  /// (signals, Ctrl-C, Ctrl-Break, a closing console), until wordsWritten(): until then a run
  /// told to end ends with no word written. After a failure no word may be written. The board's
  /// own reads and writes are never stopped.
  virtual FileFailure guardWords(std::uint32_t offset, std::uint32_t length) = 0;

  /// After the last word: lets go of what was held back, which may end the run now with every
  /// word written, and then of any lock on the words, a step outside them like any other, which
  /// may be ended too; other runs stay out until releaseWords().
  virtual void wordsWritten() = 0;

  /// Lets go of the locks that guardWords() took; with none held it does nothing. What it held
  /// back stays held until close(): a run that failed inside its words tells of it first.
  virtual void releaseWords() = 0;

  /// Writes `count` bytes at the absolute `offset`; a write that stores part of them is made
  /// again for the rest, and one that stores none is kDiskFull. Where locks are
  /// mandatory, a write that another program's lock refuses is made again until kLockWaitSeconds
  /// from guardWords() are over.
  virtual FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) = 0;

  /// Puts every byte written so far on the medium, past every cache of the host's, so that a
  /// medium that refuses them fails here.
  virtual FileFailure commit() = 0;

  /// Lets go of any lock and of what guardWords() held back, which may end the run now, then
  /// closes the open file; with none open it does nothing and succeeds.
  virtual FileFailure close() = 0;

 protected:
  ~File() = default;  // never deleted through this interface, as the console is not
};

/// The host's file, not yet open; one per process.
File& systemFile();
