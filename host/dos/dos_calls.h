// The DOS and BIOS services the DOS host uses, one function a service, for real mode.
#pragma once

#include <cstdint>

// What a DOS service answered: on success its value (a handle, a count), else DOS's error code.
struct DosAnswer {
  bool failed;
  unsigned value;
};

// The DOS versions that the host tells apart, major number in the high byte.
constexpr unsigned kDos30 = 0x300;  // write-only opens with sharing modes, create-new, 59h
constexpr unsigned kDos33 = 0x31E;  // the commit, 68h

/// Runs the handle service `ax` of 21h (AH the function, AL its mode) with BX, CX and DX as
/// given (DX a number, or the offset of a name or buffer in the program's segment). The value
/// is AX; on failure AX is DOS's error code.
DosAnswer dosFileService(unsigned ax, unsigned bx, unsigned cx, unsigned dx);

/// The offset of `bytes` in the program's segment, as DX takes it.
inline unsigned offsetOf(const void* bytes) { return reinterpret_cast<std::uintptr_t>(bytes); }

/// Opens `name` with open mode `mode` (21h/3Dh): the value is the handle.
inline DosAnswer dosOpen(const char* name, unsigned mode) {
  return dosFileService(0x3D00 | mode, 0, 0, offsetOf(name));
}

/// Creates `name` with ordinary attributes, failing when it exists (21h/5Bh); value: the handle.
inline DosAnswer dosCreateNew(const char* name) {
  return dosFileService(0x5B00, 0, 0, offsetOf(name));
}

/// Moves `handle` to `offset` from the start of its file (21h/42h, AL 0), or with `fromEnd`
/// from its end (AL 2); the value is the new position, from DX:AX. Reads nothing.
DosAnswer dosSeek(unsigned handle, std::uint32_t offset, bool fromEnd = false);

/// Writes `count` bytes to `handle` (21h/40h): the value is how many were written.
inline DosAnswer dosWrite(unsigned handle, const void* bytes, unsigned count) {
  return dosFileService(0x4000, handle, count, offsetOf(bytes));
}

/// Reads at most `count` bytes from `handle` (21h/3Fh): the value is how many were read, 0 at
/// the file's end.
inline DosAnswer dosRead(unsigned handle, void* bytes, unsigned count) {
  return dosFileService(0x3F00, handle, count, offsetOf(bytes));
}

// In a name's attributes: the name is a directory's.
constexpr unsigned kIsDirectory = 0x10;

/// The attributes of the file or directory `name` (21h/4300h): the value is CX.
DosAnswer dosAttributes(const char* name);

/// Closes `handle` (21h/3Eh).
inline DosAnswer dosClose(unsigned handle) { return dosFileService(0x3E00, handle, 0, 0); }

/// A second handle on the file of `handle` (21h/45h): the value is the new handle.
inline DosAnswer dosDuplicate(unsigned handle) { return dosFileService(0x4500, handle, 0, 0); }

/// Writes DOS's buffers of the file of `handle` to the disk, with its directory entry (21h/68h,
/// DOS 3.3 and later).
inline DosAnswer dosCommit(unsigned handle) { return dosFileService(0x6800, handle, 0, 0); }

/// Locks `length` bytes from `offset` of the file of `handle` for this program alone (21h/5Ch,
/// AL 0), or with `unlock` lets them go (AL 1). Without SHARE, DOS knows no locks and fails.
DosAnswer dosLock(unsigned handle, std::uint32_t offset, std::uint32_t length, bool unlock);

// In a handle's device information: the handle is a device, not a file.
constexpr unsigned kIsDevice = 0x80;

/// The device information word of `handle` (21h/4400h), or kIsDevice alone where the call
/// fails: a handle that DOS cannot tell is never taken for a disk file, nor for the console.
unsigned dosDeviceInfo(unsigned handle);

/// DOS's extended error code for the last failure (21h/59h, DOS 3.0 and later).
unsigned dosExtendedError();

/// DOS's version, major number in the high byte and minor in the low: 0x31E for 3.30 (21h/30h).
unsigned dosVersion();

/// Has DOS write out what was written through `handle` (68h from DOS 3.3; before it, or where
/// 68h answers "invalid function", as a network redirector may, the close of a second handle);
/// false when that fails, with the error for lastDosError.
bool dosCommitHandle(unsigned handle);

/// Ends the process with `status` as its ERRORLEVEL (21h/4Ch).
[[noreturn]] void dosExit(unsigned status);

/// The handler of interrupt `number`, as its segment in the high word and offset in the low
/// (21h/35h).
std::uint32_t dosVector(unsigned number);

/// Makes `handler`, a segment in the high word and an offset in the low, the handler of
/// interrupt `number` (21h/25h).
void dosSetVector(unsigned number, std::uint32_t handler);

/// The far address of `routine`, which is this program's, as dosSetVector takes it.
std::uint32_t farAddressOf(void (*routine)());

/// Forgets the Ctrl-C and Ctrl-Break pressed until now, so that neither DOS nor a program after
/// this one meets them: the BIOS's note of a Ctrl-Break (bit 7 of 0040:0071), and every Ctrl-C
/// key (character 03h) and Ctrl-Break's 0000h in its keyboard buffer, whose other keys stay in
/// their order.
void biosForgetBreak();

/// The BIOS tick count, kTicksPerTenSeconds / 10 ticks a second since midnight.
std::uint32_t biosTicks();

// The BIOS clock's rate: 182 ticks in ten seconds (18.2 a second); its count goes back to 0 at
// midnight, after 1800AFh.
constexpr unsigned kTicksPerTenSeconds = 182;

/// The BIOS ticks in `milliseconds`, rounded down.
constexpr unsigned ticksIn(unsigned long milliseconds) {
  return static_cast<unsigned>(milliseconds * kTicksPerTenSeconds / 10000);
}

// The most ticks that one look at the count may add to a wait: a larger step, forward or back,
// is midnight's reset or a clock set by hand or by a program, and counts as one tick.
constexpr std::uint32_t kMostTicksALook = 9;

// A wait by the BIOS tick count, added up from one look to the next, so that neither midnight's
// reset to 0 nor a clock set meanwhile ends the wait or stretches it.
class TicksWaited {
 public:
  /// Starts the wait now.
  void start() {
    last_ = biosTicks();
    waited_ = 0;
  }
  /// The ticks waited since start(), this look's included.
  std::uint32_t now();

 private:
  std::uint32_t last_ = 0;    // the count at the last look
  std::uint32_t waited_ = 0;  // the ticks added up until then
};

/// Gives the rest of this time slice to the other programs of a multitasker (Windows' DOS
/// support, OS/2, DESQview, a DPMI host) while the run waits (2Fh/1680h); returns at once where
/// nothing else runs.
void releaseTimeSlice();

/// True when a key waits in the BIOS keyboard buffer (16h/01h).
bool biosKeyWaiting();

/// Takes the next key from the BIOS keyboard buffer, waiting for one (16h/00h), without echo.
unsigned biosReadKey();

/// The attribute byte of the character cell at the cursor (10h/08h).
unsigned biosAttributeAtCursor();

/// Writes `c` with attribute `attribute` at the cursor, leaving the cursor where it is (10h/09h).
void biosWriteCell(char c, unsigned attribute);

/// Writes `c` as a teletype would: moves the cursor, scrolls, obeys CR, LF, BS, BEL (10h/0Eh).
void biosTeletype(char c);
