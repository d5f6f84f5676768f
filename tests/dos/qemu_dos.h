// A DOS kernel (FreeDOS or MS-DOS) booted from a copy of its floppy under QEMU: drive A: is the
// boot floppy, which runs the test's batch with drive B: current; drive B: is a floppy made
// from a directory of the host and copied back into it afterwards. Keys go in and the screen
// comes out through QEMU's monitor.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/dos/dos_drive.h"

// QEMU's monitor, on its socket.
class Monitor {
 public:
  explicit Monitor(const std::filesystem::path& socket);
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  /// True when the monitor answered.
  bool connected() const { return fd_ >= 0; }
  /// Runs `command` and returns once the monitor has answered it.
  void command(const std::string& command);
  /// Presses `key` (QEMU's names: "x", "ret", "ctrl-c", "ctrl-pause") on the keyboard.
  void press(const std::string& key) { command("sendkey " + key); }
  /// The text screen's 80x25 cells as they are now, character then attribute.
  std::string cells();
  /// The text screen as it is now.
  std::vector<Row> screen() { return screenRows(cells()); }
  /// Waits until some row of the screen holds `text`; false after `seconds`.
  bool waitForText(const std::string& text, double seconds);

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
};

// How the machine is set up for one boot.
struct Boot {
  std::vector<std::string> config = {};    // lines added to CONFIG.SYS
  bool share = false;                      // SHARE loaded before the batch (MS-DOS)
  int kilobytesOfB = 1440;                 // 1440 or 360
  bool writeProtectedB = false;            // a write-protected disk in drive B:
  std::vector<std::string> readOnly = {};  // files on B: given the read-only attribute
  bool fillB = false;                      // no byte left free on B:
  bool fillRootOfB = false;                // no entry left free in B:'s root directory
  bool usedB = false;        // B:'s free clusters hold a deleted file's bytes, none of them zero
  bool failingB = false;     // every read of B: fails
  bool countWrites = false;  // count the sectors written
  std::string cpu = {};      // QEMU's processor model, when not its own default
};

// What a boot left.
struct BootResult {
  bool poweredOff = false;      // the batch ran to its end within the time allowed
  std::vector<Row> lastScreen;  // the screen when it ended or was stopped
  int sectorsWritten = 0;       // with Boot::countWrites
};

// The kernel that the tests boot, named by the build.
enum class Kernel { kFreeDos, kMsDos };
Kernel bootedKernel();

class DosMachine {
 public:
  /// A machine working in `dir`, whose drive B: is made from `driveB`.
  DosMachine(std::filesystem::path dir, std::filesystem::path driveB);

  /// Boots, runs `batch` (lines of A:\RUN.BAT, with B: current), lets `interact` drive the
  /// keyboard and drives meanwhile, and powers off; B:'s files are then back in driveB.
  BootResult run(const std::vector<std::string>& batch, const Boot& boot = {},
                 const std::function<void(Monitor&)>& interact = nullptr);

  /// The file `name` at the root of drive A: after the boot, if there is one.
  std::optional<std::string> readA(const std::string& name) const;

 private:
  // The boot floppy's copy, with CONFIG.SYS, AUTOEXEC.BAT, RUN.BAT, OFF.COM and TOVIK.COM.
  void makeDriveA(const std::vector<std::string>& batch, const Boot& boot) const;
  // The floppy in drive B:, made from driveB_ as `boot` says.
  void makeDriveB(const Boot& boot) const;
  // QEMU's -drive option for drive B:.
  std::string driveBOption(const Boot& boot) const;

  std::filesystem::path dir_;
  std::filesystem::path driveB_;
};
