// What the tests on a DOS kernel under QEMU share: a machine for each test, its drive B: laid
// out as the test's drive, and the texts they expect.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/dos/dos_drive.h"
#include "tests/dos/qemu_dos.h"

/// The rows of a screen as lines of text, for a failure's message.
inline std::string shown(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) text += row.text + "\n";
  return text;
}

/// A node.dat that every run finds there: no word starts out as 0 or 1.
inline const Bytes kOld(200, 0x55);

/// Puts kOld as NODE.DAT in `dir`.
inline void writeOld(const std::filesystem::path& dir) { writeFileBytes(dir / "NODE.DAT", kOld); }

class QemuDosTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    machine_.emplace(dir_ / "machine", drive());
  }
  BootResult boot(const std::vector<std::string>& batch, const Boot& how = {},
                  const std::function<void(Monitor&)>& interact = nullptr) {
    return machine_->run(batch, how, interact);
  }
  std::optional<std::string> readA(const std::string& name) const { return machine_->readA(name); }

  std::optional<DosMachine> machine_;
};
