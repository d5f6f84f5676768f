// Writes the DOS screens that the documentation shows, from real runs of TOVIK.COM on the kernel
// that the build names: a confirmation, the list of switches, and a report waiting for its key.
// Each is the text screen's 80x25 cells, character then attribute, read from video memory.
// Usage: dos_screens OUTDIR   writes confirmed.bin, switches.bin and report.bin into OUTDIR
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/dos/qemu_dos.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dos_screens OUTDIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  char pattern[] = "/tmp/tovik-screens-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern, drive = work / "drive";
  fs::create_directories(drive / "NODE1");
  fs::create_directories(drive / "NODE2");
  fs::create_directories(drive / "NODE3" / "NODE.DAT");  // the open fails: the report waits
  for (const char* program : {"TOVIK.COM", "VIDEO.COM"}) {
    fs::copy_file(fs::path(DOS_DIR) / program, drive / program);
  }
  // Each run as a sysop types it: the prompt and the command line show above the screen.
  const std::vector<std::string> batch = {"PATH B:\\",
                                          "PROMPT $P$G",
                                          "\\VIDEO.COM FILL 07",
                                          "CD \\NODE1",
                                          "ECHO ON",
                                          "TOVIK /24",
                                          "@ECHO OFF",
                                          "\\VIDEO.COM DUMP \\SET.BIN",
                                          "\\VIDEO.COM FILL 07",
                                          "CD \\NODE2",
                                          "ECHO ON",
                                          "TOVIK",
                                          "@ECHO OFF",
                                          "\\VIDEO.COM DUMP \\LIST.BIN",
                                          "\\VIDEO.COM FILL 07",
                                          "CD \\NODE3",
                                          "ECHO ON",
                                          "TOVIK /24",
                                          "@ECHO OFF",
                                          "CD \\"};
  std::string waiting;
  DosMachine machine(work / "machine", drive);
  const BootResult result = machine.run(batch, Boot{}, [&waiting](Monitor& monitor) {
    if (!monitor.waitForText(kKeyPrompt, 60)) return;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the pause
    waiting = monitor.cells();
    monitor.press("x");
  });
  fs::create_directories(out);
  bool ok = result.poweredOff && waiting.size() == 4000;
  for (const auto& [from, to] :
       {std::pair{"SET.BIN", "confirmed.bin"}, {"LIST.BIN", "switches.bin"}}) {
    std::error_code missing;
    ok = ok && fs::file_size(drive / from, missing) == 4000;
    if (ok) fs::copy_file(drive / from, out / to, fs::copy_options::overwrite_existing);
  }
  std::ofstream(out / "report.bin", std::ios::binary) << waiting;
  fs::remove_all(work);
  if (!ok) std::fprintf(stderr, "dos_screens: the runs did not end as they should\n");
  return ok ? 0 : 1;
}
