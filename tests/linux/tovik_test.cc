// The built tool end to end: screens, bytes of node.dat, exit statuses and real faults.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/file.h"
#include "tests/linux/tool_run.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_mount.h"
#include "tests/support/node_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;

TEST_F(ToolTest, RedirectedOutputIsThePlainScreen) {
  std::vector<RunCase> cases = commonRunCases(kLinuxScreens);
  const Bytes old(200, 0x55);
  cases.push_back({{"/3 "}, old, kLinuxScreens.listOfSwitches(), old, kSwitchesListed});
  cases.push_back({{"X/HS"},
                   std::nullopt,
                   kLinuxScreens.confirmed("High Speed only"),
                   freshNodeFile(1, 1, 1),
                   kFloorSet});
  expectRuns(cases, [this](const std::vector<std::string>& args) {
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.err, "") << ::testing::PrintToString(args);
    return outcome;
  });
}

// A DOS program under DOSBox makes NODE.DAT: that file is the node file, whatever its case, and
// where two names in different cases stand side by side no word goes into either.
TEST_F(ToolTest, TheNodeFileIsTheOneNameOfItInAnyCase) {
  const Bytes old(130, 0x55);
  const std::string refused =
      kLinuxScreens.failedToOpen(report("Path/File access error", "0001:0000"));
  const struct {
    std::vector<std::string> before;  // each holding `old`
    std::string screen;
    std::vector<std::pair<std::string, Bytes>> after;  // every name in the directory
  } cases[] = {
      {{"NODE.DAT"},
       kLinuxScreens.confirmed("High Speed only"),
       {{"NODE.DAT", withWords(old, 1, 1, 1)}}},
      {{"Node.Dat"},
       kLinuxScreens.confirmed("High Speed only"),
       {{"Node.Dat", withWords(old, 1, 1, 1)}}},
      {{"NODE.DA", "NODE.DATA"},
       kLinuxScreens.confirmed("High Speed only"),
       {{"NODE.DA", old}, {"NODE.DATA", old}, {"node.dat", freshNodeFile(1, 1, 1)}}},
      {{"node.dat", "NODE.DAT"}, refused, {{"NODE.DAT", old}, {"node.dat", old}}},
      {{"NODE.DAT", "nODE.DAT"}, refused, {{"NODE.DAT", old}, {"nODE.DAT", old}}},
  };
  for (const auto& c : cases) {
    const std::string name = ::testing::PrintToString(c.before);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    for (const std::string& file : c.before) writeFileBytes(dir_ / file, old);
    const Outcome outcome = run({"/HS"});
    EXPECT_EQ(outcome.out, c.screen) << name;
    EXPECT_EQ(outcome.status, c.screen == refused ? 1 : 0) << name;
    std::vector<std::pair<std::string, Bytes>> after;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      after.emplace_back(entry.path().filename().string(), readFileBytes(entry.path()));
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, c.after) << name;
  }
}

// node.dat that is a link of the user's own leads to the node file in any case of its name, as
// in the node's own directory; a way that the kernel would refuse is refused as it refuses it.
TEST_F(ToolTest, ALinkLeadsToTheNodeFileInAnyCaseOrFailsAsTheKernelFails) {
  const Bytes old(130, 0x55);
  const std::string notFound = kLinuxScreens.failedToOpen(report("Path not found", "0001:0000"));
  const struct {
    std::string target;              // of the link node.dat
    std::vector<std::string> files;  // each holding `old`
    std::string screen;
    std::vector<std::string> written;  // the files that get the words; the others keep `old`
  } cases[] = {
      {"other/node.dat",
       {"other/NODE.DAT"},
       kLinuxScreens.confirmed("High Speed only"),
       {"other/NODE.DAT"}},
      {"other/node.dat",
       {"other/NODE.DAT", "other/node.dat"},
       kLinuxScreens.failedToOpen(report("Path/File access error", "0001:0000")),
       {}},
      {"real.dat/", {"real.dat"}, notFound, {}},
      {"file/node.dat", {"file"}, notFound, {}},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "other");
    for (const std::string& file : c.files) writeFileBytes(dir_ / file, old);
    fs::create_symlink(c.target, node());
    const Outcome outcome = run({"/HS"});
    EXPECT_EQ(outcome.out, c.screen) << c.target;
    for (const std::string& file : c.files) {
      const bool written = std::count(c.written.begin(), c.written.end(), file) > 0;
      EXPECT_EQ(readFileBytes(dir_ / file), written ? withWords(old, 1, 1, 1) : old)
          << c.target << ": " << file;
    }
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "other")) ++names;
    EXPECT_EQ(names, std::count_if(c.files.begin(), c.files.end(),
                                   [](const std::string& f) { return f.rfind("other/", 0) == 0; }))
        << c.target << ": a file made beside the node file";
  }
}

// The directory is read to its end: NODE.DAT listed after many other names is still the node
// file, and no node.dat is made beside it.
TEST_F(ToolTest, TheNodeFileIsFoundPastManyOtherNames) {
  writeFileBytes(node().parent_path() / "NODE.DAT", Bytes(130, 0x55));
  // The bytes of the names that the directory lists before NODE.DAT, as the kernel lays them.
  const auto listedBefore = [this] {
    std::size_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name == "NODE.DAT") return bytes;
      bytes += (19 + name.size() + 1 + 7) / 8 * 8;
    }
    return bytes;
  };
  for (int i = 0; listedBefore() < 8192; ++i) {
    ASSERT_LT(i, 20000) << "NODE.DAT stays among the first names";
    writeFileBytes(dir_ / (std::string(60, 'f') + std::to_string(i)), Bytes());
  }
  const Outcome outcome = run({"/HS"});
  EXPECT_EQ(outcome.out, kLinuxScreens.confirmed("High Speed only"));
  EXPECT_EQ(readFileBytes(dir_ / "NODE.DAT"), withWords(Bytes(130, 0x55), 1, 1, 1));
  EXPECT_FALSE(fs::exists(node())) << "a second node file";
}

// The banner as a terminal gets it, each line framed in its colour.
const std::string kBanner = coloured(97, kBannerLine) + "\r\n" + coloured(96, kNoticeLine) + "\r\n";

// Each line's colour goes out with it and is reset in the same write, so the terminal is never
// left coloured between writes, whatever ends the run.
TEST_F(ToolTest, ATerminalShowsTheColoursAndGetsItsColourBack) {
  const struct {
    std::vector<std::string> args;
    std::string screen;
    int status;
  } cases[] = {
      {{"/24"}, kBanner + "\r\n" + coloured(91, "2400 baud minimum") + "\r\n\r\n", kFloorSet},
      {{},
       kBanner + "\r\n" + coloured(91, "Valid switches are:") + "\r\n\r\n" +
           coloured(93, "     /3") + "\r\n" + coloured(93, "     /12") + "\r\n" +
           coloured(93, "     /24") + "\r\n" + coloured(93, "     /HS") + "\r\n\r\n",
       kSwitchesListed},
  };
  for (const auto& c : cases) {
    TerminalRun terminal(launch(c.args));
    ASSERT_TRUE(terminal.endsWithin(10));
    EXPECT_EQ(terminal.outcome().out, c.screen);
    EXPECT_EQ(terminal.outcome().status, c.status);
  }
}

// A terminal that a caller left non-blocking, with its output queue all but full, takes a part of
// a write and then answers that it has no room (EAGAIN): the run waits for room, and the whole
// screen goes out, each colour with its reset, as the terminal is read again.
TEST_F(ToolTest, AFullNonBlockingTerminalGetsTheWholeScreen) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK), 0);
  const std::string filler(64, 'x');
  while (write(slave, filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  BackgroundRun tool(toolLaunch({"/24"}, dir_.string(),
                                [] {
                                  setenv("TERM", "xterm", 1);
                                  unsetenv("NO_COLOR");
                                }),
                     slave);
  close(slave);
  // Until the run has met the full queue: it waits for room in poll(), or (wrongly) it has
  // ended. Behind an emulator the kernel shows the emulator's calls, so a while must do there.
  if (behindAnEmulator()) {
    usleep(300 * 1000);
  } else {
    const auto polls = [&] {
#ifdef SYS_poll
      if (entersCall(tool.pid(), SYS_poll, 0.01)) return true;
#endif
      return entersCall(tool.pid(), SYS_ppoll, 0.01);
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!polls() && !tool.endsWithin(0) && std::chrono::steady_clock::now() < end) {
    }
  }
  std::string shown;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const auto drain = [&] {
    char bytes[4096];
    for (ssize_t got; (got = read(master, bytes, sizeof bytes)) > 0;) shown.append(bytes, got);
  };
  while (!tool.endsWithin(0.01)) drain();
  drain();
  close(master);
  EXPECT_EQ(tool.outcome().status, kFloorSet);
  EXPECT_THAT(shown, EndsWith(kBanner + "\r\n" + coloured(91, "2400 baud minimum") + "\r\n\r\n"));
  EXPECT_EQ(readNode(), freshNodeFile(1, 1, 0));
}

TEST_F(ToolTest, NoColourOrADumbTerminalGetsNoEscapeSequence) {
  const struct {
    const char* name;
    const char* noColour;  // null: unset
    const char* term;
    bool coloured;
  } cases[] = {
      {"NO_COLOR=1", "1", "xterm", false},
      {"TERM=dumb", nullptr, "dumb", false},
      {"TERM unset", nullptr, nullptr, false},
      {"NO_COLOR empty", "", "xterm", true},
  };
  const std::string plain =
      "Tovik  - a TriBBS utility\r\n"
      "Sets the slowest caller speed this node accepts\r\n"
      "\r\n"
      "High Speed only\r\n"
      "\r\n";
  for (const auto& c : cases) {
    TerminalRun terminal(launch({"/HS"}, [&c] {
      if (c.noColour) setenv("NO_COLOR", c.noColour, 1);
      if (c.term) {
        setenv("TERM", c.term, 1);
      } else {
        unsetenv("TERM");
      }
    }));
    ASSERT_TRUE(terminal.endsWithin(10)) << c.name;
    if (c.coloured) {
      EXPECT_THAT(terminal.outcome().out, HasSubstr("\033[91mHigh Speed only")) << c.name;
    } else {
      EXPECT_EQ(terminal.outcome().out, plain) << c.name;
    }
    EXPECT_EQ(terminal.outcome().status, 0) << c.name;
  }
}

TEST_F(ToolTest, AFailureOnATerminalWithRedirectedInputDoesNotWait) {
  fs::create_directory(node());
  TerminalRun terminal(launch({"/HS"}, [] {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
  }));
  ASSERT_TRUE(terminal.endsWithin(10));
  EXPECT_EQ(
      terminal.outcome().out,
      kBanner + "\r\n" + coloured(96, report("Path/File access error", "0001:0000")) + "\r\n");
  EXPECT_EQ(terminal.outcome().status, 1);
}

class KeyWaitTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directory(node());  // the open fails, so the report waits for a key
  }
  static constexpr unsigned kCookedModes = ECHO | ICANON | ISIG;
};

TEST_F(KeyWaitTest, DiscardsKeysTypedAheadOrDuringThePauseAndShowsNone) {
  // The pause after the prompt held 1.5 s longer by strace, so that keys typed in it are in it
  // for certain, however busy the machine.
  TerminalRun terminal(
      tracedLaunch({"/24"}, dir_.string(), "clock_nanosleep,nanosleep:delay_exit=1500000"));
  terminal.type("a");  // typed before the prompt
  ASSERT_TRUE(terminal.waitFor(kKeyPrompt, 10)) << terminal.outcome().out;
  terminal.type("b");  // the moment the prompt shows
  // Keys typed during the pause go with it.
  double typedAt = 0;
  for (double at : {0.05, 0.15, 0.25}) {
    usleep(static_cast<useconds_t>((at - typedAt) * 1e6));
    terminal.type("x");
    typedAt = at;
  }
  EXPECT_FALSE(terminal.endsWithin(2.5)) << "a key typed ahead or during the pause ended the wait";
  terminal.type("c");
  ASSERT_TRUE(terminal.endsWithin(5));

  EXPECT_EQ(terminal.outcome().status, 1);
  const std::string& screen = terminal.outcome().out;
  // Nothing typed shows after the prompt. The terminal echoes the key typed ahead, wherever the
  // screen stood when it came: before the report, or on a busy machine after it. So that one
  // echo, before the prompt, is taken out before the screen is compared.
  const std::string prompt = coloured(96, kKeyPrompt) + "\r\n";
  const std::string expected = "\r\n\r\n" +
                               coloured(96, report("Path/File access error", "0001:0000")) +
                               "\r\n\r\n" + prompt;
  ASSERT_THAT(screen, EndsWith(prompt));
  const auto endsAsExpected = [&](const std::string& text) {
    return text.size() >= expected.size() &&
           text.compare(text.size() - expected.size(), expected.size(), expected) == 0;
  };
  bool shown = endsAsExpected(screen);
  for (std::size_t at = screen.find('a'); !shown && at < screen.size() - prompt.size();
       at = screen.find('a', at + 1)) {
    shown = endsAsExpected(std::string(screen).erase(at, 1));
  }
  EXPECT_TRUE(shown) << "a key shows after the prompt, or the screen is not the report's: "
                     << ::testing::PrintToString(screen);
  EXPECT_EQ(terminal.localModes() & kCookedModes, kCookedModes);
}

// A terminal that a caller left non-blocking answers at once that no key is there: the wait
// still waits for one.
TEST_F(KeyWaitTest, WaitsForAKeyOnANonBlockingTerminal) {
  TerminalRun terminal(launch({"/24"}, [] {
    if (fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK) != 0) _exit(126);
  }));
  ASSERT_TRUE(terminal.waitFor(kKeyPrompt, 10));
  EXPECT_FALSE(terminal.endsWithin(1.2)) << "the wait ended with no key";
  terminal.type("x");
  ASSERT_TRUE(terminal.endsWithin(5));
  EXPECT_EQ(terminal.outcome().status, 1);
  EXPECT_EQ(terminal.localModes() & kCookedModes, kCookedModes);
}

// A key ends the wait, Ctrl-C too, and leaves none of its bytes for the shell: an arrow's three,
// sent at once or a byte at a time, as a slow serial line brings them.
TEST_F(KeyWaitTest, ControlCIsAKeyAndArrowKeysLeaveNothingBehind) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;  // typed 30 ms apart
  } keys[] = {
      {"Ctrl-C", {"\003"}},
      {"an arrow", {"\033[A"}},
      {"an arrow a byte at a time", {"\033", "[", "A"}},
  };
  for (const auto& key : keys) {
    TerminalRun terminal(launch({"/24"}));
    ASSERT_TRUE(terminal.waitFor(kKeyPrompt, 10)) << key.name;
    usleep(1200 * 1000);  // past the pause
    for (const std::string& piece : key.pieces) {
      terminal.type(piece);
      usleep(30 * 1000);
    }
    ASSERT_TRUE(terminal.endsWithin(5)) << key.name;
    EXPECT_EQ(terminal.outcome().status, 1) << key.name;
    EXPECT_EQ(terminal.localModes() & kCookedModes, kCookedModes) << key.name;
    // The terminal is back in its line mode, which counts a line only once it is ended: the
    // shell's Enter ends it, and finds only itself there.
    terminal.type("\n");
    for (int tries = 0; tries < 200 && terminal.pendingInput() == 0; ++tries) usleep(10 * 1000);
    EXPECT_EQ(terminal.pendingInput(), 1) << key.name << ": bytes left for the shell";
  }
}

// A Ctrl-C typed in the pause after the prompt, whose keys are dropped, still ends the wait, as
// one typed after it does: it is never lost. The pause is held 1.5 s longer by strace, so that
// the Ctrl-C is in it for certain.
TEST_F(KeyWaitTest, ControlCInThePauseEndsTheWait) {
  TerminalRun terminal(
      tracedLaunch({"/24"}, dir_.string(), "clock_nanosleep,nanosleep:delay_exit=1500000"));
  ASSERT_TRUE(terminal.waitFor(kKeyPrompt, 10)) << terminal.outcome().out;
  terminal.type("x\003");
  ASSERT_TRUE(terminal.endsWithin(5)) << "the Ctrl-C was lost with the keys typed in the pause";
  EXPECT_EQ(terminal.outcome().status, 1);
  EXPECT_EQ(terminal.localModes() & kCookedModes, kCookedModes);
  EXPECT_EQ(terminal.pendingInput(), 0);
}

TEST_F(KeyWaitTest, RestoresTheTerminalWhenASignalEndsTheWait) {
  // The open fails, or the write-back does, after the lock held the signals back: they are let
  // go before the wait. Every signal that ends a process: those that name a fault, sent by
  // another, and the two that the C library keeps for itself and lets no handler take.
  fs::create_directory(node());
  const FailingMount mount(dir_ / "disk", dir_ / "failing", "EIO");
  const struct {
    const char* name;
    fs::path dir;
  } failures[] = {{"a failed open", dir_}, {"a failed write-back", dir_ / "failing"}};
  for (const auto& failure : failures) {
    if (failure.dir != dir_ && !mount.problem().empty()) GTEST_SKIP() << mount.problem();
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGPROF, SIGXCPU, SIGSYS,
                       SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, 32, 33, SIGRTMIN}) {
      const std::string name = std::string(failure.name) + ", " + strsignal(signal);
      TerminalRun terminal(toolLaunch({"/24"}, failure.dir.string(), noCoreDump));
      ASSERT_TRUE(terminal.waitFor(kKeyPrompt, 10)) << name;
      terminal.type("abc");  // in the pause: the wait's keys, none of them the shell's
      usleep(100 * 1000);
      terminal.send(signal);
      ASSERT_TRUE(terminal.endsWithin(5)) << name;
      EXPECT_EQ(terminal.outcome().signal, signal) << name;
      EXPECT_EQ(terminal.localModes() & kCookedModes, kCookedModes) << name;
      EXPECT_EQ(terminal.pendingInput(), 0) << name << ": keys left for the shell";
      EXPECT_FALSE(leavesAColour(terminal.outcome().out)) << name;
    }
  }
}

// What the machine lets a test do that needs privileges.
std::string mountNamespaceProblem() {
  if (!runsAsRoot()) return "needs root for a private mount namespace";
  const pid_t pid = fork();
  if (pid == 0) {
    char dir[] = "/tmp/tovik-probe-XXXXXX";
    const bool ok = mkdtemp(dir) && unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount("tovik", dir, "tmpfs", 0, "size=4k") == 0;
    umount(dir);
    rmdir(dir);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0
             ? ""
             : "this machine refuses a private mount namespace with a tmpfs";
}

// In the child: the working directory becomes a tiny tmpfs of its own, which `prepare` fills.
std::function<void()> onTinyFileSystem(std::string options, std::function<void()> prepare) {
  return [options, prepare] {
    const std::string here = fs::current_path();
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tovik", here.c_str(), "tmpfs", 0, options.c_str()) != 0 ||
        chdir(here.c_str()) != 0) {
      _exit(126);
    }
    prepare();
  };
}

void fillDisk() {
  const int fd = open("filler", O_WRONLY | O_CREAT, 0644);
  const std::string page(4096, 'x');
  while (write(fd, page.data(), page.size()) > 0) {
  }
  close(fd);
}

struct Fault {
  std::string name;    // the case's name, as gtest shows it
  bool ownFileSystem;  // made on a tmpfs in a mount namespace of its own, which needs root
  std::function<void(const fs::path& dir)> prepare;  // before the run, in the test
  std::function<void()> inChild;
  std::string screen;
};

// Why this machine cannot give a run a file system of its own, or "" when it can; asked once,
// by the first case that needs one.
const std::string& namespaceProblem() {
  static const std::string problem = mountNamespaceProblem();
  return problem;
}

std::vector<Fault> realFaults() {
  return {
      {"DirectoryNamedNodeDat", false,
       [](const fs::path& dir) { fs::create_directory(dir / "node.dat"); }, nullptr,
       kLinuxScreens.failedToOpen(report("Path/File access error", "0001:0000"))},
      {"RemovedWorkingDirectory", false, nullptr,
       [] {
         const fs::path here = fs::current_path();
         fs::create_directory(here / "gone");
         if (chdir("gone") != 0 || rmdir((here / "gone").c_str()) != 0) _exit(126);
       },
       kLinuxScreens.failedToOpen(report("Path not found", "0001:0000"))},
      {"FifoWithoutAReader", false,
       [](const fs::path& dir) { mkfifo((dir / "node.dat").c_str(), 0644); }, nullptr,
       kLinuxScreens.failedToOpen(report("Device unavailable", "0001:0000"))},
      {"ReadOnlyFileSystem", true, nullptr,
       onTinyFileSystem("size=64k",
                        [] {
                          close(open("node.dat", O_WRONLY | O_CREAT, 0644));
                          if (mount(nullptr, ".", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                            _exit(126);
                        }),
       kLinuxScreens.failedToOpen(report("Permission denied", "0001:0000"))},
      {"NoInodeLeft", true, nullptr, onTinyFileSystem("size=64k,nr_inodes=1", [] {}),
       kLinuxScreens.failedToOpen(report("Too many files", "0001:0000"))},
      {"FullFileSystem", true, nullptr,
       onTinyFileSystem("size=4k",
                        [] {
                          close(open("node.dat", O_WRONLY | O_CREAT, 0644));
                          fillDisk();
                        }),
       kLinuxScreens.failedAWord(report("Disk full", "0001:0065"))},
  };
}

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class RealFaultTest : public ToolTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(RealFaultTest, EndsWithTheReportAndStatusOne) {
  const Fault& fault = GetParam();
  if (fault.ownFileSystem && !namespaceProblem().empty()) GTEST_SKIP() << namespaceProblem();
  if (fault.prepare) fault.prepare(dir_);
  const Outcome outcome = run({"/HS"}, fault.inChild);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.out, fault.screen);
  EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, RealFaultTest, ::testing::ValuesIn(realFaults()),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return info.param.name;
                         });

TEST_F(ToolTest, AWriteBackThatFailsIsReportedInPlaceOfTheConfirmation) {
  // The disk takes the three words into the cache and refuses them when they are written back,
  // which the close never tells: only the sync before the confirmation meets the failure.
  const std::string problem = checkWriteBackRuns(
      dir_,
      {
          {"EIO", kLinuxScreens.failedAWord(report("Device I/O error", "0001:0079")), 1},
          {"ENOSPC", kLinuxScreens.failedAWord(report("Disk full", "0001:0079")), 1},
          // interrupted again and again: made again a bounded number of times, then reported
          {"EINTR", kLinuxScreens.failedAWord(report("Device I/O error", "0001:0079")), 1},
          {"none", kLinuxScreens.confirmed("High Speed only"), 0},
      },
      [](const std::string& nodeDir) { return runPiped(toolLaunch({"/HS"}, nodeDir)); });
  if (!problem.empty()) GTEST_SKIP() << problem;
}

// A lock call's answer is one of three: none here (as NFS without its lock daemon), and the run
// sets the floor without; held by another, waited for until the wait is over, then reported;
// any other, reported at once. Only the first lets a word be written.
TEST_F(ToolTest, OnlyAFileSystemWithoutLocksLetsARunGoOnWithoutThem) {
  const std::string refused = "Path/File access error";
  const struct {
    const char* mode;                   // failing_fs's
    std::vector<std::string> messages;  // the report's, any one of them; none: the floor is set
    double least;                       // the seconds it waits, at the least
  } cases[] = {
      {"ENOLCK", {}, 0},
      {"lock-EIO", {"Device I/O error"}, 0},
      // A FUSE daemon's EINTR reaches the caller as the kernel's own ERESTARTSYS (512), which no
      // table knows. (An EINTR that reaches it is asked again: AnInterruptedCallIsMadeAgain.)
      {"lock-EINTR", {refused}, 0},
      {"lock-EAGAIN", {"Permission denied"}, kLockWaitSeconds - 0.5},
      // "no locks" for the run's byte alone: the words' lock is still asked, and waited for
      {"byte-without-locks", {"Permission denied"}, kLockWaitSeconds - 0.5},
  };
  for (const auto& c : cases) {
    // qemu-user makes a call that the kernel answers with 512 again, without end: the tool
    // behind it never gets the answer that a real machine's kernel gives it.
    if (std::string(c.mode) == "lock-EINTR" && behindAnEmulator()) continue;
    const fs::path disk = dir_ / (std::string("disk-") + c.mode);
    const fs::path mounted = dir_ / (std::string("node-") + c.mode);
    const FailingMount mount(disk, mounted, c.mode);
    if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = runPiped(toolLaunch({"/HS"}, mounted.string()));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, c.least) << c.mode;
    if (c.messages.empty()) {
      EXPECT_EQ(outcome.out, kLinuxScreens.confirmed("High Speed only")) << c.mode;
      EXPECT_EQ(outcome.status, 0) << c.mode;
      EXPECT_EQ(readFileBytes(disk / "node.dat"), freshNodeFile(1, 1, 1)) << c.mode;
      continue;
    }
    std::vector<std::string> screens;
    for (const std::string& message : c.messages) {
      screens.push_back(kLinuxScreens.failedAWord(report(message, "0001:0065")));
    }
    EXPECT_THAT(screens, ::testing::Contains(outcome.out)) << c.mode;
    EXPECT_EQ(outcome.status, 1) << c.mode;
    EXPECT_EQ(readFileBytes(disk / "node.dat"), Bytes()) << c.mode << ": a word was written";
  }
}

// A write that stores part of a word is made again for the rest: a disk that takes one byte at a
// time gets the floor whole, and only one that takes part and then refuses the rest leaves the
// failing word partly new.
TEST_F(ToolTest, AWriteThatStoresPartIsFinishedOrRefusedAsAFullDisk) {
  Bytes halfOfTheFirstWord(102, 0);
  halfOfTheFirstWord[101] = 1;
  const struct {
    const char* mode;  // failing_fs's
    std::string screen;
    int status;
    Bytes stored;
  } cases[] = {
      {"half-write", kLinuxScreens.confirmed("High Speed only"), 0, freshNodeFile(1, 1, 1)},
      {"short-write", kLinuxScreens.failedAWord(report("Disk full", "0001:0065")), 1,
       halfOfTheFirstWord},
  };
  for (const auto& c : cases) {
    const fs::path disk = dir_ / (std::string("disk-") + c.mode);
    const fs::path mounted = dir_ / (std::string("node-") + c.mode);
    const FailingMount mount(disk, mounted, c.mode);
    if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
    const Outcome outcome = runPiped(toolLaunch({"/HS"}, mounted.string()));
    EXPECT_EQ(outcome.out, c.screen) << c.mode;
    EXPECT_EQ(outcome.status, c.status) << c.mode;
    EXPECT_EQ(readFileBytes(disk / "node.dat"), c.stored) << c.mode;
  }
}

// A share whose inode numbers lie above 2^32, as a CIFS share of a Windows server or an NFS
// export of XFS gives them: a 32-bit build must not fail to look at the file there.
TEST_F(ToolTest, AShareWithInodeNumbersAboveTwoToThe32GetsTheWords) {
  const FailingMount mount(dir_ / "disk", dir_ / "node", "high-inodes");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  struct stat status = {};
  ASSERT_EQ(stat((dir_ / "node").c_str(), &status), 0);
  ASSERT_GT(static_cast<unsigned long long>(status.st_ino), 0xFFFFFFFFull);
  writeFileBytes(dir_ / "disk" / "NODE.DAT", Bytes(130, 0x55));
  const Outcome outcome = runPiped(toolLaunch({"/HS"}, (dir_ / "node").string()));
  EXPECT_EQ(outcome.out, kLinuxScreens.confirmed("High Speed only"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(readFileBytes(dir_ / "disk" / "NODE.DAT"), withWords(Bytes(130, 0x55), 1, 1, 1));
}

// A file system that answers every write with EINTR: the write is made again a bounded number
// of times, then reported, and nothing is left held.
TEST_F(ToolTest, AWriteThatIsAlwaysInterruptedIsReportedSoon) {
  const FailingMount mount(dir_ / "disk", dir_ / "node", "interrupted-write");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  const Outcome outcome = runPiped(toolLaunch({"/HS"}, (dir_ / "node").string()));
  EXPECT_FALSE(outcome.timedOut) << "the run retried without end";
  EXPECT_EQ(outcome.out, kLinuxScreens.failedAWord(report("Device I/O error", "0001:0065")));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(readFileBytes(dir_ / "disk" / "node.dat"), Bytes());
}

TEST_F(ToolTest, ANewNodeFileGetsMode0666LessTheUmask) {
  for (const auto& [mask, mode] : {std::pair{000, 0666}, {022, 0644}, {077, 0600}}) {
    fs::remove(node());
    const mode_t umaskInChild = static_cast<mode_t>(mask);
    run({"/3"}, [umaskInChild] { umask(umaskInChild); });
    struct stat status = {};
    ASSERT_EQ(stat(node().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(mode)) << "umask " << std::oct << mask;
  }
}

TEST_F(ToolTest, AClosedStandardStreamNeverLendsNodeDatItsDescriptor) {
  // The shell closes the streams just before it becomes tovik; strace sees where the words go.
  for (const std::string closing : {"<&- >&- 2>&-", ">&-"}) {
    fs::remove(node());
    const std::string log = (dir_ / "strace.log").string();
    std::vector<std::string> args = {
        "-f", "-o", log, "-e", "trace=pwrite64", "/bin/sh", "-c", "exec \"$@\" /HS " + closing,
        "sh"};
    for (const std::string& word : toolCommand()) args.push_back(word);
    runPiped(Launch{STRACE_PATH, args, dir_.string(), nullptr});
    std::ifstream calls(log);
    const std::regex pwrite(R"(pwrite64\((\d+),)");
    std::vector<int> descriptors;
    for (std::string line; std::getline(calls, line);) {
      std::smatch match;
      if (std::regex_search(line, match, pwrite)) descriptors.push_back(std::stoi(match[1]));
    }
    EXPECT_EQ(descriptors.size(), 3u) << closing;
    for (int fd : descriptors) EXPECT_GE(fd, 3) << closing;
    EXPECT_EQ(readNode(), freshNodeFile(1, 1, 1)) << closing;
  }
}

TEST_F(ToolTest, AReadOnlyNodeFileIsRefusedAndKept) {
  const Bytes old(200, 0x55);
  writeNode(old);
  fs::permissions(node(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::function<void()> asUser;
  std::string program = toolPath();
  if (runsAsRoot()) {
    // Root may write any file: run as nobody, from a copy that nobody can reach.
    fs::permissions(dir_, fs::perms::all);
    program = toolCopyIn(dir_.string());
    asUser = [] { becomeUser(65534, 65534); };
  }
  const Outcome outcome = runPiped(toolLaunch({"/HS"}, dir_.string(), asUser, program));
  EXPECT_EQ(outcome.out, kLinuxScreens.failedToOpen(report("Path/File access error", "0001:0000")));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(readNode(), old);
}

TEST_F(ToolTest, ABrokenConsoleNeverCostsTheFlags) {
  const struct {
    std::string name;
    std::function<void()> inChild;
    std::string error;  // what standard error says, when it can
  } cases[] = {
      {"closed standard output", [] { close(1); }, "Bad file descriptor"},
      {"all three streams closed", [] { close(0), close(1), close(2); }, ""},
      {"standard output on a full device",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         dup2(full, 1);
         close(full);
       },
       "No space left on device"},
      {"standard output full and standard error closed",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         dup2(full, 1);
         close(full);
         close(2);
       },
       ""},
      {"a reader that has gone away",
       [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(126);
         close(ends[0]);
         dup2(ends[1], 1);
         close(ends[1]);
       },
       "Broken pipe"},
  };
  for (const auto& c : cases) {
    for (const auto& [flag, bytes] :
         {std::pair{"/HS", freshNodeFile(1, 1, 1)}, std::pair{"/3", freshNodeFile(0, 0, 0)}}) {
      fs::remove(node());
      const Outcome outcome = run({flag}, c.inChild);
      EXPECT_EQ(readNode(), bytes) << c.name << " " << flag;
      EXPECT_EQ(outcome.status, 1) << c.name << " " << flag;
      if (!c.error.empty()) {
        EXPECT_EQ(outcome.err, "tovik: cannot write to standard output: " + c.error + "\n")
            << c.name;
      }
    }
  }
}

// A failed run whose screen cannot be written still says why, on standard error: a failed floor
// is told from a full disk of logs.
TEST_F(ToolTest, AReportThatTheScreenCannotTakeGoesToStandardError) {
  fs::create_directory(node());
  const Outcome outcome = run({"/HS"}, [] {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, 1);
    close(full);
  });
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "tovik: cannot write to standard output: No space left on device\n"
            "tovik: Path/File access error in module TOVIK    at address 0001:0000\n");
}

}  // namespace
