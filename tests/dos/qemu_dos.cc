/*
 * Boots a DOS kernel under QEMU from two floppy images built with mtools, lets the caller act
 * through QEMU's monitor socket, and reports how the boot ended. A run builds both images, starts
 * QEMU in the working directory, connects the monitor, calls the interaction, then waits for QEMU
 * to exit. Only after that is drive B: copied back over its host directory. The images, socket,
 * screen dump and logs have fixed names in the working directory, so a directory serves one run at
 * a time, and each run replaces the images of the one before.
 */
#include "tests/dos/qemu_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr double kBootSeconds = 60;  // a boot and a short batch take about 3

// Powers the machine off through QEMU's isa-debug-exit port: mov al,0; out 0F4h,al; jmp $.
const std::string kPowerOff("\xB0\x00\xE6\xF4\xEB\xFE", 6);

void sleepFor(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a following mtools command reads it.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string dosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

constexpr bool kMayFail = true;

// Runs one of mtools' commands on an image in `dir`, with 8.3 names only, as DOS writes them; a
// failure fails the test unless it `mayFail`.
Outcome mtools(const char* program, std::vector<std::string> args, const fs::path& dir,
               bool mayFail = false) {
  const Outcome outcome = runPiped(Launch{program, std::move(args), dir.string(), [] {
                                            setenv("MTOOLS_NO_VFAT", "1", 1);
                                            setenv("MTOOLS_SKIP_CHECK", "1", 1);
                                          }});
  if (outcome.status != 0 && !mayFail) ADD_FAILURE() << program << ": " << outcome.err;
  return outcome;
}

// The bytes free on the disk image `image`, as mdir counts them.
std::size_t freeBytes(const fs::path& image) {
  // Only digits between the start of the last "bytes free" line and those words are kept, so
  // grouping blanks drop out: "1 457 664 bytes free" gives 1457664.
  const std::string listing =
      mtools(MDIR_PATH, {"-i", image.string(), "::/"}, image.parent_path()).out;
  const std::size_t end = listing.rfind("bytes free");
  std::string digits;
  for (std::size_t at = listing.rfind('\n', end) + 1; at < end; ++at) {
    if (listing[at] >= '0' && listing[at] <= '9') digits += listing[at];
  }
  return std::stoul(digits);
}

}  // namespace

// QEMU may not have created its socket yet, so connecting is retried every 0.05 s for up to 10 s,
// with a new socket for each try. If none succeeds, fd_ stays -1 and connected() is false.
Monitor::Monitor(const fs::path& socketPath) : dir_(socketPath.parent_path()) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // At most size - 1 bytes go into the zeroed structure, so the path stays null-terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  for (double start = now(); now() - start < 10; sleepFor(0.05)) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      fd_ = fd;
      command("");  // QEMU's greeting, up to its first prompt
      return;
    }
    close(fd);
  }
}

Monitor::~Monitor() {
  if (fd_ >= 0) close(fd_);
}

// Returns silently when there is no connection, the write falls short, or the monitor closes or
// stays quiet; the caller gets no sign of which. Reading up to the prompt keeps one command's
// answer from being taken for the next one's.
void Monitor::command(const std::string& text) {
  if (fd_ < 0) return;
  if (!text.empty()) {
    const std::string line = text + "\n";
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
  }
  // The monitor echoes what it is sent and then answers; its prompt comes last.
  std::string answer;
  pollfd ready = {fd_, POLLIN, 0};
  // The prompt is 7 characters long and may arrive split over two reads, so the test is made on
  // the whole answer collected so far.
  while (answer.size() < 7 || answer.compare(answer.size() - 7, 7, "(qemu) ") != 0) {
    // The 10 s limit applies to each wait for more output, not to the whole answer.
    if (poll(&ready, 1, 10000) <= 0) return;
    char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string Monitor::cells() {
  // The monitor reads a '/' in a file name as a division: the name is relative to QEMU's
  // working directory.
  fs::remove(dir_ / "screen.bin");
  // 80 x 25 cells of 2 bytes make the 4000. The old dump is removed first, so a dump that fails
  // gives an empty string and not the previous screen.
  command("pmemsave 0xb8000 4000 screen.bin");
  return readFile(dir_ / "screen.bin");
}

// The text must lie within one row, since rows are searched separately. The time is checked
// between dumps, so a slow monitor can stretch the wait beyond `seconds`.
bool Monitor::waitForText(const std::string& text, double seconds) {
  for (double start = now(); now() - start < seconds; sleepFor(0.02)) {
    for (const Row& row : screen()) {
      if (row.text.find(text) != std::string::npos) return true;
    }
  }
  return false;
}

Kernel bootedKernel() {
  return std::string(DOS_KERNEL) == "msdos" ? Kernel::kMsDos : Kernel::kFreeDos;
}

DosMachine::DosMachine(fs::path dir, fs::path driveB)
    : dir_(std::move(dir)), driveB_(std::move(driveB)) {
  fs::create_directories(dir_);
}

void DosMachine::makeDriveA(const std::vector<std::string>& batch, const Boot& boot) const {
  const fs::path a = dir_ / "a.img";
  fs::copy_file(DOS_IMAGE, a, fs::copy_options::overwrite_existing);
  // The copy takes over the source image's permissions, which may be read-only, while mcopy and
  // QEMU both have to write to it.
  fs::permissions(a, fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> config = {"FILES=20", "SHELL=A:\\COMMAND.COM /E:512 /P"};
  config.insert(config.end(), boot.config.begin(), boot.config.end());
  writeFile(dir_ / "CONFIG.SYS", dosText(config));
  std::vector<std::string> autoexec = {"@ECHO OFF"};
  if (boot.share) autoexec.push_back("A:\\SHARE.EXE");
  // CALL makes DOS come back to AUTOEXEC.BAT when RUN.BAT ends; without it OFF.COM would not run
  // and the boot would last until the time limit.
  for (const char* line : {"B:", "CALL A:\\RUN.BAT", "A:\\OFF.COM"}) autoexec.push_back(line);
  writeFile(dir_ / "AUTOEXEC.BAT", dosText(autoexec));
  std::vector<std::string> run = {"@ECHO OFF"};
  run.insert(run.end(), batch.begin(), batch.end());
  writeFile(dir_ / "RUN.BAT", dosText(run));
  writeFile(dir_ / "OFF.COM", kPowerOff);
  // TOVIK.COM comes from drive B:'s host directory, so it must be there before the run.
  fs::copy_file(driveB_ / "TOVIK.COM", dir_ / "TOVIK.COM", fs::copy_options::overwrite_existing);
  mtools(MCOPY_PATH,
         {"-o", "-i", a.string(), "CONFIG.SYS", "AUTOEXEC.BAT", "RUN.BAT", "OFF.COM", "TOVIK.COM",
          "::/"},
         dir_);
}

void DosMachine::makeDriveB(const Boot& boot) const {
  const fs::path b = dir_ / "b.img";
  fs::remove(b);
  mtools(MFORMAT_PATH, {"-C", "-f", std::to_string(boot.kilobytesOfB), "-i", b.string(), "::"},
         dir_);
  // This comes before the real files are copied, because STALE needs every free cluster; they then
  // reuse some of the clusters it gave up.
  if (boot.usedB) {
    // A file of non-zero bytes over the whole disk, deleted: its bytes stay in the free clusters.
    std::string stale(freeBytes(b), '\0');
    // The low half runs from 1 to 15, so the bytes go from 0xA1 (i = 0) to 0xAF (i = 14) and start
    // again at i = 15.
    for (std::size_t i = 0; i < stale.size(); ++i)
      stale[i] = static_cast<char>(0xA0 | (i % 15 + 1));
    writeFile(dir_ / "STALE", stale);
    mtools(MCOPY_PATH, {"-i", b.string(), (dir_ / "STALE").string(), "::/"}, dir_);
    mtools(MDEL_PATH, {"-i", b.string(), "::/STALE"}, dir_);
    fs::remove(dir_ / "STALE");
  }
  std::vector<std::string> copy = {"-s", "-i", b.string()};
  for (const auto& entry : fs::directory_iterator(driveB_)) copy.push_back(entry.path().string());
  copy.push_back("::/");
  // Four arguments are there even for an empty directory, so more than four means there is
  // something to copy.
  if (copy.size() > 4) mtools(MCOPY_PATH, copy, dir_);
  for (const std::string& name : boot.readOnly) {
    mtools(MATTRIB_PATH, {"+r", "-i", b.string(), "::/" + name}, dir_);
  }
  if (boot.fillRootOfB) {
    // Empty files take no room on the disk, only entries of the root directory.
    const fs::path empties = dir_ / "empties";
    fs::create_directories(empties);
    std::vector<std::string> names = {"-i", b.string()};
    for (int i = 0; i < 224; ++i) {
      const fs::path empty = empties / ("E" + std::to_string(i));
      writeFile(empty, "");
      names.push_back(empty.string());
    }
    names.push_back("::/");
    mtools(MCOPY_PATH, names, dir_, kMayFail);  // it fails once the directory is full
  }
  if (boot.fillB) {
    // The free space is measured after everything else is on the disk, so the filler takes exactly
    // what is left.
    writeFile(dir_ / "FILLER", std::string(freeBytes(b), 'F'));
    mtools(MCOPY_PATH, {"-i", b.string(), (dir_ / "FILLER").string(), "::/"}, dir_);
  }
}

std::string DosMachine::driveBOption(const Boot& boot) const {
  // The file names are relative because QEMU runs in dir_. This choice comes first, so
  // writeProtectedB has no effect together with failingB.
  if (boot.failingB) {
    // blkdebug fails every read of the image with EIO.
    writeFile(dir_ / "failing.conf", "[inject-error]\nevent = \"read_aio\"\nerrno = \"5\"\n");
    return "driver=raw,if=floppy,index=1,file.driver=blkdebug,file.config=failing.conf,"
           "file.image.filename=b.img";
  }
  return std::string("file=b.img,format=raw,if=floppy,index=1") +
         (boot.writeProtectedB ? ",readonly=on" : "");
}

BootResult DosMachine::run(const std::vector<std::string>& batch, const Boot& boot,
                           const std::function<void(Monitor&)>& interact) {
  makeDriveA(batch, boot);
  makeDriveB(boot);
  std::vector<std::string> args = {"-display", "none",
                                   "-boot",    "a",
                                   "-drive",   "file=a.img,format=raw,if=floppy,index=0",
                                   "-drive",   driveBOption(boot),
                                   "-device",  "isa-debug-exit,iobase=0xf4,iosize=0x04",
                                   "-monitor", "unix:monitor.sock,server=on,wait=off"};
  if (!boot.cpu.empty()) {
    args.push_back("-cpu");
    args.push_back(boot.cpu);
  }
  if (boot.countWrites) {
    for (const char* arg : {"-trace", "blk_co_pwritev", "-D", "writes.log"}) args.push_back(arg);
  }
  fs::remove(dir_ / "monitor.sock");
  // A log left by an earlier boot must not be counted for this one.
  fs::remove(dir_ / "writes.log");
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    // The log is opened before chdir, so a relative dir_ still resolves from the parent's working
    // directory.
    const int log = open((dir_ / "qemu.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    if (chdir(dir_.c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(QEMU_PATH)};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(QEMU_PATH, argv.data());
    // If QEMU can't be started, the child ends with 127, which the parent sees as a boot that did
    // not power off.
    _exit(127);
  }

  BootResult result;
  {
    Monitor monitor(dir_ / "monitor.sock");
    if (interact && monitor.connected()) interact(monitor);
    int status = 0;
    // The limit starts once `interact` has returned, so time spent there is not counted against
    // the boot.
    const double start = now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (now() - start > kBootSeconds) {
        // The screen has to be read before the kill, while the monitor can still answer. A boot
        // that ends by itself leaves lastScreen empty.
        result.lastScreen = monitor.screen();
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      sleepFor(0.05);
    }
    // OFF.COM writes 0 to the port: QEMU ends with status 0 * 2 + 1.
    result.poweredOff = WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

  // B: back into the test's directory, with the names DOS gave.
  fs::remove_all(driveB_);
  fs::create_directories(driveB_);
  mtools(MCOPY_PATH, {"-s", "-n", "-i", (dir_ / "b.img").string(), "::/*", driveB_.string()}, dir_,
         kMayFail);  // nothing to copy from an empty disk
  if (boot.countWrites) {
    std::istringstream log(readFile(dir_ / "writes.log"));
    for (std::string line; std::getline(log, line);) {
      const std::size_t bytes = line.find(" bytes ");
      if (line.find("blk_co_pwritev") == std::string::npos || bytes == std::string::npos) continue;
      // " bytes " has 7 characters, so the number starts right after it: "bytes 1024" adds 2
      // sectors. Lines are not told apart by drive, so writes to A: count too.
      result.sectorsWritten += std::stoi(line.substr(bytes + 7)) / 512;
    }
  }
  return result;
}

// A file that mtype can't read gives nullopt, while an empty one gives an empty string. The next
// run overwrites a.img, so read the results before it.
std::optional<std::string> DosMachine::readA(const std::string& name) const {
  const Outcome typed =
      mtools(MTYPE_PATH, {"-i", (dir_ / "a.img").string(), "::/" + name}, dir_, kMayFail);
  if (typed.status != 0) return std::nullopt;
  return typed.out;
}
