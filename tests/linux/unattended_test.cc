// The built tool as a scheduled job meets it: run by root in a directory that the board's user
// writes, beside other runs and other programs' locks, with signals arriving between the words.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "host/file.h"
#include "tests/linux/lock_holder.h"
#include "tests/linux/tool_run.h"
#include "tests/support/failing_mount.h"

namespace {

namespace fs = std::filesystem;

const std::string kRefused =
    kLinuxScreens.failedToOpen(report("Path/File access error", "0001:0000"));
const std::string kLocked = kLinuxScreens.failedAWord(report("Permission denied", "0001:0065"));
constexpr uid_t kBoard = 4242;  // the board's user and group; no account is needed
constexpr gid_t kBoardGroup = 4343;

// In the child: become the board's user before the tool starts.
void becomeBoard() { becomeUser(kBoard, kBoardGroup); }

// The three words of a node file, as "a b c", or "short" when it has none.
std::string wordsOf(const Bytes& bytes) {
  if (bytes.size() < 123) return "short";
  return std::to_string(bytes[101] | bytes[102] << 8) + " " +
         std::to_string(bytes[103] | bytes[104] << 8) + " " +
         std::to_string(bytes[121] | bytes[122] << 8);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class UnattendedTest : public ToolTest {
 protected:
  // A directory in the test's own, with its owner, group and mode.
  fs::path makeDirectory(const std::string& name, uid_t owner, gid_t group, mode_t mode) const {
    const fs::path path = dir_ / name;
    fs::create_directory(path);
    EXPECT_EQ(chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  Outcome runIn(const fs::path& nodeDir, const std::string& floorSwitch,
                std::function<void()> inChild = nullptr) const {
    return runPiped(toolLaunch({floorSwitch}, nodeDir.string(), std::move(inChild)));
  }

  // The tool with `floorSwitch` in `nodeDir`, each word's write slowed by `delay` seconds.
  Launch slowed(const fs::path& nodeDir, const std::string& floorSwitch, double delay) const {
    return tracedLaunch({floorSwitch}, nodeDir.string(),
                        "pwrite64:delay_exit=" + std::to_string(static_cast<int>(delay * 1e6)),
                        noCoreDump);
  }
};

TEST_F(UnattendedTest, RootNeverFollowsALinkOrWritesAFileOfTwoNamesWhereOthersMayWrite) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to be root in the board's directory";
  const fs::path secret = makeDirectory("secret", 0, 0, 0700);
  const Bytes secretBytes(10, 'S');
  writeFileBytes(secret / "file", secretBytes);
  chmod((secret / "file").c_str(), 0600);
  const fs::path board = makeDirectory("board", kBoard, kBoardGroup, 0755);
  const fs::path shared = makeDirectory("shared", 0, kBoardGroup, 0775);  // root's, group-writable

  const struct {
    const char* name;
    fs::path nodeDir;
    std::function<void(const fs::path& node)> make;
  } cases[] = {
      {"a link to a root-only file", board,
       [&](const fs::path& node) { fs::create_symlink(secret / "file", node); }},
      {"a dangling link into a root-only directory", board,
       [&](const fs::path& node) { fs::create_symlink(secret / "new.dat", node); }},
      {"a chain of links, through a link to a directory", board,
       [&](const fs::path& node) {
         fs::create_directory_symlink(secret, board / "hop");
         fs::create_symlink(board / "hop" / "file", board / "via");
         fs::create_symlink(board / "via", node);
       }},
      {"a link to a device", board,
       [](const fs::path& node) { fs::create_symlink("/dev/null", node); }},
      {"a hard link that root made to its own file", board,
       [&](const fs::path& node) { fs::create_hard_link(secret / "file", node); }},
      {"a group member's link in a group-writable root directory", shared,
       [&](const fs::path& node) {
         fs::create_symlink(secret / "file", node);
         lchown(node.c_str(), kBoard, kBoardGroup);
       }},
  };
  // The name a DOS program gives the node file is held to the same rules.
  for (const char* nodeName : {"node.dat", "NODE.DAT"}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + " named " + nodeName;
      for (const char* extra : {"node.dat", "NODE.DAT", "hop", "via"})
        fs::remove(c.nodeDir / extra);
      c.make(c.nodeDir / nodeName);
      const Outcome outcome = runIn(c.nodeDir, "/HS");
      EXPECT_EQ(outcome.out, kRefused) << name;
      EXPECT_EQ(outcome.status, 1) << name;
      EXPECT_EQ(readFileBytes(secret / "file"), secretBytes) << name;
      EXPECT_FALSE(fs::exists(secret / "new.dat")) << name << ": created through the link";
      EXPECT_FALSE(fs::exists(c.nodeDir / "node.dat") && fs::exists(c.nodeDir / "NODE.DAT"))
          << name << ": a second node file made";
    }
  }
}

// A link is judged where it stands, at every hop: root follows its own link out of its own
// directory, but not the board's link, nor the board's directory link, at the other end.
TEST_F(UnattendedTest, RootFollowsItsOwnLinkButNoLinkThatTheBoardPutOnTheWay) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to be root against the board";
  const fs::path secret = makeDirectory("secret", 0, 0, 0700);
  const Bytes secretBytes(10, 'S');
  writeFileBytes(secret / "file", secretBytes);
  const fs::path own = makeDirectory("own", 0, 0, 0755);
  const fs::path board = makeDirectory("board", kBoard, kBoardGroup, 0755);
  const auto boardLink = [](const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    lchown(link.c_str(), kBoard, kBoardGroup);
  };
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"the board's link to a root-only file",
       [&] { boardLink(secret / "file", board / "node.dat"); }},
      {"the board's dangling link into a root-only directory",
       [&] { boardLink(secret / "new.dat", board / "node.dat"); }},
      {"the board's link to a root-only directory on the way",
       [&] {
         fs::create_directory(board / "sub");
         chown((board / "sub").c_str(), kBoard, kBoardGroup);
         boardLink(secret, board / "sub" / "hop");
       }},
  };
  for (const auto& c : cases) {
    for (const char* extra : {"node.dat", "sub"}) fs::remove_all(board / extra);
    fs::remove(own / "node.dat");
    c.make();
    fs::create_symlink(
        fs::exists(board / "sub") ? board / "sub" / "hop" / "file" : board / "node.dat",
        own / "node.dat");
    const Outcome outcome = runIn(own, "/HS");
    EXPECT_EQ(outcome.out, kRefused) << c.name;
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_EQ(readFileBytes(secret / "file"), secretBytes) << c.name;
    EXPECT_FALSE(fs::exists(secret / "new.dat")) << c.name << ": created through the link";
  }

  // Root's links, in its own directories, to the board's own file: followed, hop by hop.
  fs::remove(own / "node.dat");
  const fs::path more = makeDirectory("more", 0, 0, 0755);
  writeFileBytes(board / "node.dat", Bytes(10, 'B'));
  fs::create_symlink(board / "node.dat", more / "next");
  fs::create_symlink("../more/next", own / "node.dat");
  const Outcome outcome = runIn(own, "/24");
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_EQ(wordsOf(readFileBytes(board / "node.dat")), "1 1 0");
}

TEST_F(UnattendedTest, LinksAreFollowedWhereOnlyTheRunningUserMayWrite) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to run as root and as the board's user";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // Root's link in root's own directory.
  const fs::path own = makeDirectory("own", 0, 0, 0755);
  writeFileBytes(dir_ / "target", Bytes(10, 'T'));
  fs::create_symlink(dir_ / "target", own / "node.dat");
  Outcome outcome = runIn(own, "/24");
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_EQ(wordsOf(readFileBytes(dir_ / "target")), "1 1 0");

  // The board's link in the board's own directory, run by the board.
  const fs::path board = makeDirectory("board", kBoard, kBoardGroup, 0755);
  writeFileBytes(board / "target", Bytes(10, 'B'));
  chown((board / "target").c_str(), kBoard, kBoardGroup);
  fs::create_symlink(board / "target", board / "node.dat");
  outcome = runPiped(toolLaunch({"/HS"}, board.string(), becomeBoard, toolCopyIn(dir_.string())));
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_EQ(wordsOf(readFileBytes(board / "target")), "1 1 1");
}

TEST_F(UnattendedTest, ADirectoryThatCannotBeListedIsSearchedForTheExactName) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to run as the board's user";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string program = toolCopyIn(dir_.string());
  const fs::path board = makeDirectory("board", kBoard, kBoardGroup, 0755);
  writeFileBytes(board / "node.dat", Bytes(10, 'B'));
  chown((board / "node.dat").c_str(), kBoard, kBoardGroup);
  chmod(board.c_str(), 0300);  // written and entered, never read
  const Outcome outcome = runPiped(toolLaunch({"/24"}, board.string(), becomeBoard, program));
  EXPECT_EQ(outcome.out, kLinuxScreens.confirmed("2400 baud minimum"));
  EXPECT_EQ(outcome.status, 0);
  chmod(board.c_str(), 0755);
  EXPECT_EQ(wordsOf(readFileBytes(board / "node.dat")), "1 1 0");
}

TEST_F(UnattendedTest, OnlyARegularFileIsWritten) {
  expectOnlyARegularFileWritten(
      node(), [this] { return run({"/HS"}); }, kRefused);
}

// Root's new node.dat can be written by whoever could write the directory, through its owner
// or its group, and by nobody else.
TEST_F(UnattendedTest, RootsNewNodeFileIsWritableByThoseWhoWriteTheDirectory) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const struct {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t made;  // the new file's mode; its owner and group are the directory's
    mode_t umask = 022;
  } cases[] = {
      {"the board's 0755 directory", kBoard, kBoardGroup, 0755, 0644},
      {"root's 2775 directory of the board's group", 0, kBoardGroup, 02775, 0664},
      {"root's 0775 directory", 0, 0, 0775, 0664},
      {"root's 0777 directory", 0, 0, 0777, 0664},
      {"root's 0777 directory, under umask 0", 0, 0, 0777, 0664, 0},
      {"root's 1777 directory", 0, 0, 01777, 0664},
      // The board writes its file whatever root's umask takes away.
      {"the board's 0755 directory, under umask 0277", kBoard, kBoardGroup, 0755, 0600, 0277},
      {"root's 2775 directory of the board's group, under umask 0277", 0, kBoardGroup, 02775, 0660,
       0277},
  };
  const std::string program = toolCopyIn(dir_.string());
  for (const auto& c : cases) {
    const fs::path node = makeDirectory(
        std::to_string(c.mode) + "-" + std::to_string(c.owner) + "-" + std::to_string(c.umask),
        c.owner, c.group, c.mode);
    const mode_t mask = c.umask;
    const Outcome outcome = runIn(node, "/24", [mask] { umask(mask); });
    EXPECT_EQ(outcome.status, 0) << c.name;
    struct stat made = {};
    ASSERT_EQ(stat((node / "node.dat").c_str(), &made), 0) << c.name;
    EXPECT_EQ(made.st_uid, c.owner) << c.name;
    EXPECT_EQ(made.st_gid, c.group) << c.name;
    EXPECT_EQ(made.st_mode & 07777, c.made) << c.name;
    EXPECT_EQ(readFileBytes(node / "node.dat"), freshNodeFile(1, 1, 0)) << c.name;
    // Another member of the directory's group: it writes the file where it writes the directory.
    const gid_t group = c.group;
    const Outcome member = runPiped(toolLaunch(
        {"/HS"}, node.string(), [group] { becomeUser(4444, group); }, program));
    EXPECT_EQ(member.status, (c.mode & S_IWGRP) ? 0 : 1) << c.name << ": " << member.out;
  }
}

// Root's new file is its owner's alone until it is the board's and has its mode, whatever the
// umask: with umask 0 in a 1777 directory, another user who keeps trying to open it for writing
// never gets it, even while the mode's change is slowed to a second.
TEST_F(UnattendedTest, RootsNewFileIsNeverWritableByOthersBeforeItIsTheBoards) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  if (behindAnEmulator()) GTEST_SKIP() << "qemu-user makes calls of its own";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path shared = makeDirectory("tmp", 0, 0, 01777);
  const fs::path node = shared / "node.dat";
  const pid_t other = fork();
  if (other == 0) {
    becomeUser(4444, 4444);
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < 5) {
      if (open(node.c_str(), O_WRONLY) >= 0) _exit(1);
    }
    _exit(0);
  }
  const Outcome outcome = runPiped(
      tracedLaunch({"/HS"}, shared.string(), "fchmod:delay_enter=1000000", [] { umask(0); }));
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_EQ(status, 0) << "another user opened root's new node.dat for writing";
  EXPECT_EQ(outcome.status, 0);
  struct stat made = {};
  ASSERT_EQ(stat(node.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0664);
}

// A file system without owners, like a FAT stick mounted for the board, shows every file as the
// board's, root's new one too: it gets the words. One that refuses the change of owner and shows
// the new file as root's is refused, and leaves no file that the board could not write.
TEST_F(UnattendedTest, RootsNewFileOnAFileSystemWithoutOwnersIsTheBoardsOrNone) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  const struct {
    const char* mode;
    const char* shown;
    int status;
  } cases[] = {
      {"one-owner", nullptr, 0},
      {"none", "Path/File access error", 1},
  };
  for (const auto& c : cases) {
    const fs::path backing = dir_ / (std::string("backing-") + c.mode);
    fs::create_directories(backing / "node1");
    ASSERT_EQ(chown(backing.c_str(), kBoard, kBoardGroup), 0);
    ASSERT_EQ(chown((backing / "node1").c_str(), kBoard, kBoardGroup), 0);
    FailingMount mount(backing, dir_ / (std::string("mount-") + c.mode), c.mode);
    if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
    const Outcome outcome = runIn(dir_ / (std::string("mount-") + c.mode) / "node1", "/HS");
    EXPECT_EQ(outcome.status, c.status) << c.mode << ": " << outcome.out;
    if (c.shown == nullptr) {
      EXPECT_EQ(outcome.out, kLinuxScreens.confirmed("High Speed only")) << c.mode;
      EXPECT_EQ(readFileBytes(backing / "node1" / "node.dat"), freshNodeFile(1, 1, 1)) << c.mode;
    } else {
      EXPECT_NE(outcome.out.find(report(c.shown, "0001:0000")), std::string::npos)
          << c.mode << ": " << outcome.out;
      EXPECT_FALSE(fs::exists(backing / "node1" / "node.dat")) << c.mode;
    }
  }
}

// Root's new file whose change of owner the kernel refuses, whatever the reason (a user
// namespace without the board's user, a quota, a failing disk), is never named: the run fails,
// and the directory holds no node.dat.
TEST_F(UnattendedTest, RootsNewFileThatCannotBeTheBoardsIsNeverNamed) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  if (behindAnEmulator()) GTEST_SKIP() << "qemu-user's calls are not the tool's";
  const struct {
    const char* inject;
    const char* shown;
  } cases[] = {
      {"fchown:error=EINVAL", "Path/File access error"},
      {"fchown:error=EPERM", "Path/File access error"},
      {"fchown:error=EDQUOT", "Too many files"},
      {"fchown:error=EIO", "Device I/O error"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_ / "node");
    const fs::path node = makeDirectory("node", kBoard, kBoardGroup, 0755);
    const Outcome outcome = runPiped(tracedLaunch({"/HS"}, node.string(), c.inject));
    EXPECT_EQ(outcome.status, 1) << c.inject << ": " << outcome.out;
    EXPECT_NE(outcome.out.find(report(c.shown, "0001:0000")), std::string::npos)
        << c.inject << ": " << outcome.out;
    EXPECT_FALSE(fs::exists(node / "node.dat")) << c.inject;
  }
}

TEST_F(UnattendedTest, RunsThatOverlapNeverMixFloors) {
  std::mt19937 random(20261224);
  std::uniform_real_distribution<double> startAfter(0.0, 0.4);
  for (int round = 0; round < 8; ++round) {
    fs::remove(node());
    writeNode(Bytes(400, 0xEE));
    const bool slowHighSpeed = round % 2 == 0;
    Outcome slowOutcome;
    std::thread slow(
        [&] { slowOutcome = runPiped(slowed(dir_, slowHighSpeed ? "/HS" : "/3", 0.1)); });
    std::this_thread::sleep_for(std::chrono::duration<double>(startAfter(random)));
    const Outcome fast = run({slowHighSpeed ? "/3" : "/HS"});
    slow.join();
    EXPECT_EQ(fast.status, 0) << "round " << round << ": " << fast.out;
    EXPECT_EQ(slowOutcome.status, 0) << "round " << round << ": " << slowOutcome.out;
    const std::string words = wordsOf(readNode());
    EXPECT_TRUE(words == "0 0 0" || words == "1 1 1") << words << ", round " << round;
  }
}

TEST_F(UnattendedTest, ALockHeldBrieflyIsWaitedForAndOneHeldLongIsReported) {
  const Bytes old(400, 0xEE);
  const struct {
    const char* name;
    off_t offset;
    off_t count;
    short type;
    double seconds;
    bool waitsItOut;
  } cases[] = {
      {"another run's lock, briefly", kRunLockOffset, 1, F_WRLCK, 0.5, true},
      {"a reader's lock on the words, briefly", 101, 22, F_RDLCK, 0.5, true},
      {"another run's lock, long", kRunLockOffset, 1, F_WRLCK, 10, false},
      {"TOVIK.COM's lock under dosemu2, briefly", kDosemuRunByte, 1, F_WRLCK, 0.5, true},
      {"TOVIK.COM's lock under dosemu2, long", kDosemuRunByte, 1, F_WRLCK, 10, false},
      {"a writer's lock on the words, long", 101, 22, F_WRLCK, 10, false},
  };
  for (const auto& c : cases) {
    writeNode(old);
    const Holder holder(node(), c.offset, c.count, c.type, c.seconds);
    ASSERT_TRUE(holder.held()) << c.name;
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = run({"/HS"});
    const double took = secondsSince(start);
    if (c.waitsItOut) {
      EXPECT_EQ(outcome.out, kLinuxScreens.confirmed("High Speed only")) << c.name;
      EXPECT_EQ(outcome.status, 0) << c.name;
      EXPECT_EQ(wordsOf(readNode()), "1 1 1") << c.name;
      EXPECT_GE(took, 0.4) << c.name << ": it did not wait";
    } else {
      EXPECT_EQ(outcome.out, kLocked) << c.name;
      EXPECT_EQ(outcome.status, 1) << c.name;
      EXPECT_EQ(readNode(), old) << c.name;
      EXPECT_GE(took, kLockWaitSeconds - 0.5) << c.name << ": it gave up too soon";
    }
  }
}

TEST_F(UnattendedTest, ASignalBetweenTheWordsTakesEffectOnlyAfterThem) {
  const std::string children = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  if (access(children.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << children << " to find the run";
  // Every signal that ends a process and that another process may send: an alarm() that a
  // wrapper set survives its exec, and a CPU limit can run out. Those that name a fault too,
  // when another process sends them, and the two that the C library keeps for itself.
  const int signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                         SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGXCPU, SIGSYS,  SIGSEGV,
                         SIGBUS,    SIGFPE,  SIGILL,  SIGTRAP, 32,      33,      SIGRTMIN};
  for (int round = 0; round < 2 * static_cast<int>(std::size(signals)); ++round) {
    const int signal = signals[round % std::size(signals)];
    // qemu-user takes a fault's signal as the guest's own fault, which no mask holds back; the
    // kernel of a real machine holds back the one that another process sends.
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                       signal == SIGILL || signal == SIGTRAP;
    if (fault && behindAnEmulator()) continue;
    fs::remove(node());
    writeNode(Bytes(400, 0xEE));
    BackgroundRun tracer(slowed(dir_, "/HS", 0.1));
    const pid_t tool = tracedTool(tracer.pid());
    ASSERT_GT(tool, 0);
    // Sent once the first word is in the file, in the first round of each signal, or the second
    // in the other, and before the last: each write takes 0.1 s to return.
    const std::size_t written = round < static_cast<int>(std::size(signals)) ? 101 : 103;
    Bytes seen;
    const auto start = std::chrono::steady_clock::now();
    do {
      seen = readNode();
    } while (seen.size() > 122 && seen[written] != 1 && secondsSince(start) < 20);
    ASSERT_EQ(seen[written], 1) << "the word at " << written << " was never written";
    ASSERT_NE(seen[121], 1) << "the last word was in before " << strsignal(signal);
    kill(tool, signal);
    ASSERT_TRUE(tracer.endsWithin(30));
    const std::string words = wordsOf(readNode());
    EXPECT_EQ(words, "1 1 1") << "after " << strsignal(signal) << " past the word at " << written;
  }
}

// A word that the disk refuses after a signal came inside the words: the half-written floor is
// reported before the signal ends the run, which it then does, never with status 0.
TEST_F(UnattendedTest, ASignalInTheWordsWaitsForTheReportOfAWordThatFailed) {
  writeNode(freshNodeFile(0, 0, 0));
  const fs::path screen = dir_ / "screen.txt";
  const int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out, 0);
  // The second word's write is held a second, then refused as a failing disk refuses it.
  BackgroundRun tracer(
      tracedLaunch({"/HS"}, dir_.string(), "pwrite64:error=EIO:delay_enter=1000000:when=2"), out);
  close(out);
  const pid_t tool = tracedTool(tracer.pid());
  ASSERT_GT(tool, 0);
  const auto start = std::chrono::steady_clock::now();
  while (readNode()[101] != 1 && secondsSince(start) < 10) usleep(1000);
  ASSERT_EQ(readNode()[101], 1) << "the first word was never written";
  // Sent within moments of the first word, so inside the second write's held second.
  kill(tool, SIGTERM);
  ASSERT_TRUE(tracer.endsWithin(10));
  const Bytes shown = readFileBytes(screen);
  EXPECT_NE(std::string(shown.begin(), shown.end()).find(report("Device I/O error", "0001:0067")),
            std::string::npos)
      << "the signal ended the run before its report";
  EXPECT_NE(tracer.outcome().status, 0);
  EXPECT_EQ(wordsOf(readNode()), "1 0 0");
}

// The signals are held only while the words are written: the unlock of the words' lock and the
// sync after the last word are steps outside them like any other. SIGTERM sent while a slow share
// takes its time over either (4 s, unless the caller is interrupted) ends the run then, with every
// word written; held through it, the signal waited the 4 s.
TEST_F(UnattendedTest, ASignalDuringASlowUnlockOrSyncEndsTheRunThen) {
  const struct {
    const char* mode;
    const char* began;  // the file that the share makes as the slow step begins
  } steps[] = {{"slow-unlock", "unlocking"}, {"slow-sync", "syncing"}};
  for (const auto& step : steps) {
    fs::remove_all(dir_ / "disk");
    const FailingMount mount(dir_ / "disk", dir_ / "node", step.mode);
    if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
    BackgroundRun tool(toolLaunch({"/HS"}, (dir_ / "node").string()));
    const fs::path began = dir_ / "disk" / step.began;
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(began) && secondsSince(start) < 10) usleep(1000);
    ASSERT_TRUE(fs::exists(began)) << step.mode << ": the step never began";
    kill(tool.pid(), SIGTERM);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(tool.endsWithin(10)) << step.mode;
    EXPECT_LT(secondsSince(sent), 2) << step.mode << ": the signal waited for the step";
    EXPECT_EQ(tool.outcome().signal, SIGTERM) << step.mode;
    EXPECT_EQ(readFileBytes(dir_ / "disk" / "node.dat"), freshNodeFile(1, 1, 1)) << step.mode;
  }
}

// The words are locked only while they are written: a reader that asks for locks before it reads
// (as an emulator that keeps DOS's mandatory locks does) finds none while the run syncs, slowed
// to 2 s, and the run's own byte still keeps other runs out then.
TEST_F(UnattendedTest, TheWordsAreLockedOnlyWhileTheyAreWritten) {
  if (behindAnEmulator()) GTEST_SKIP() << "qemu-user's own calls come first";
  writeNode(Bytes(400, 0xEE));
  BackgroundRun tracer(tracedLaunch({"/HS"}, dir_.string(), "fdatasync:delay_enter=2000000"));
  const auto start = std::chrono::steady_clock::now();
  while (readNode()[121] != 1 && secondsSince(start) < 10) usleep(1000);
  ASSERT_EQ(readNode()[121], 1) << "the last word was never written";
  const int fd = open(node().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const auto ask = [fd](off_t offset, off_t count, short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = offset;
    range.l_len = count;
    return fcntl(fd, F_OFD_GETLK, &range) == 0 ? range.l_type : -1;
  };
  // The last word's write returns just before the words are let go: give that a moment, well
  // within the 2 s of the sync.
  const auto written = std::chrono::steady_clock::now();
  while (ask(0, 123, F_RDLCK) != F_UNLCK && secondsSince(written) < 1) usleep(1000);
  EXPECT_EQ(ask(0, 123, F_RDLCK), F_UNLCK) << "the words are locked through the sync";
  EXPECT_EQ(ask(kRunLockOffset, 1, F_WRLCK), F_WRLCK)
      << "the run's byte was let go before the sync";
  EXPECT_EQ(ask(kDosemuRunByte, 1, F_WRLCK), F_WRLCK)
      << "the byte where dosemu2 lays TOVIK.COM's lock was let go before the sync";
  EXPECT_FALSE(tracer.endsWithin(0)) << "the run ended before its sync";
  close(fd);
  ASSERT_TRUE(tracer.endsWithin(10));
  EXPECT_EQ(tracer.outcome().status, 0);
  EXPECT_EQ(wordsOf(readNode()), "1 1 1");
}

// A limit on the size of files (prlimit --fsize, ulimit -f) below the end of the words refuses
// them before the first, whatever node.dat's length, as a full disk; the signal that the kernel
// sends with a refused write never ends a run, nor costs the floor when the screen goes to a
// file past the limit.
TEST_F(UnattendedTest, AFileSizeLimitIsReportedAsAFullDiskBeforeAnyWord) {
  const std::string full = kLinuxScreens.failedAWord(report("Disk full", "0001:0065"));
  const struct {
    rlim_t limit;
    std::optional<Bytes> before;  // node.dat, or none
    bool screenInAFile;           // already past the limit: every screen write fails
    std::string screen;
    int status;
    Bytes after;
  } cases[] = {
      {0, std::nullopt, false, full, 1, Bytes()},
      {110, Bytes(105, 0xEE), false, full, 1, Bytes(105, 0xEE)},
      {122, Bytes(400, 0xEE), false, full, 1, Bytes(400, 0xEE)},
      {123, Bytes(400, 0xEE), false, kLinuxScreens.confirmed("2400 baud minimum"), 0,
       withWords(Bytes(400, 0xEE), 1, 1, 0)},
      {1024, Bytes(123, 0xEE), true, "", 1, withWords(Bytes(123, 0xEE), 1, 1, 0)},
  };
  for (const auto& c : cases) {
    const std::string name =
        std::to_string(c.limit) + (c.screenInAFile ? ", screen in a file" : "");
    fs::remove(node());
    if (c.before) writeNode(*c.before);
    const fs::path screen = dir_ / "screen.txt";
    writeFileBytes(screen, Bytes(c.screenInAFile ? 2048 : 0, 'x'));
    const rlim_t limit = c.limit;
    const bool toFile = c.screenInAFile;
    const Outcome outcome = run({"/24"}, [limit, toFile, screen] {
      if (toFile) {
        const int fd = open(screen.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
      }
      const rlimit size = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
    });
    EXPECT_EQ(outcome.signal, 0) << name << ": " << strsignal(outcome.signal);
    EXPECT_EQ(outcome.status, c.status) << name;
    EXPECT_EQ(outcome.out, c.screen) << name;
    EXPECT_EQ(readNode(), c.after) << name;
    if (c.screenInAFile) {
      EXPECT_EQ(fs::file_size(screen), 2048u) << name;
      EXPECT_EQ(outcome.err, "tovik: cannot write to standard output: File too large\n") << name;
    }
  }
}

// A write that a signal interrupts (a stop signal on a file system that honours interrupts) is
// made again: the words are all new.
// A call that a signal interrupts is made again: each word's write, the run's lock and the
// words' lock a few times over, and a line of the screen, which then shows whole.
TEST_F(UnattendedTest, AnInterruptedCallIsMadeAgain) {
  const char* injects[] = {"pwrite64:error=EINTR:when=1", "pwrite64:error=EINTR:when=2",
                           "pwrite64:error=EINTR:when=3", "fcntl:error=EINTR:when=1..3",
                           "fcntl:error=EINTR:when=2..4", "write:error=EINTR:when=2"};
  for (const std::string inject : injects) {
    // qemu-user makes calls of its own, which the counts would name instead.
    if (inject.rfind("pwrite64", 0) != 0 && behindAnEmulator()) continue;
    fs::remove(node());
    const Outcome outcome = runPiped(tracedLaunch({"/HS"}, dir_.string(), inject));
    EXPECT_EQ(outcome.out, kLinuxScreens.confirmed("High Speed only")) << inject;
    EXPECT_EQ(outcome.status, 0) << inject;
    EXPECT_EQ(readNode(), freshNodeFile(1, 1, 1)) << inject;
  }
}

// A failed run whose report meets an output that takes nothing (a full pipe whose reader never
// reads) has already let go of its lock and of the signals it held: another run may go on, and
// SIGTERM ends it.
TEST_F(UnattendedTest, AFailedRunLetsGoBeforeItsReport) {
  // The disk refuses the words when they are written back, after the lock held everything.
  const FailingMount mount(dir_ / "disk", dir_ / "node", "EIO");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  if (fcntl(out[1], F_SETPIPE_SZ, 4096) != 4096) GTEST_SKIP() << "no pipe of one page here";
  // Room for the lines before the report, and not a byte more.
  const std::string before = std::string(kBannerLine) + "\n" + kNoticeLine + "\n\n";
  const std::string fill(4096 - before.size(), 'x');
  ASSERT_EQ(write(out[1], fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
  BackgroundRun tool(toolLaunch({"/HS"}, (dir_ / "node").string()), out[1]);
  close(out[1]);
  const auto within = [](double seconds, const std::function<bool()>& holds) {
    const auto start = std::chrono::steady_clock::now();
    while (!holds()) {
      if (secondsSince(start) > seconds) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };
  // The words show in node.dat; then the run's byte comes free.
  const fs::path stored = dir_ / "disk" / "node.dat";
  ASSERT_TRUE(within(10, [&] { return fs::exists(stored) && fs::file_size(stored) == 123; }));
  const int probe = open((dir_ / "node" / "node.dat").c_str(), O_RDWR);
  ASSERT_GE(probe, 0);
  EXPECT_TRUE(within(5, [&] {
    struct flock held = {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    held.l_start = kRunLockOffset;
    held.l_len = 1;
    return fcntl(probe, F_GETLK, &held) == 0 && held.l_type == F_UNLCK;
  })) << "the run holds its lock while its report waits";
  close(probe);
  kill(tool.pid(), SIGTERM);
  ASSERT_TRUE(tool.endsWithin(5)) << "SIGTERM did not end a run whose report waits";
  EXPECT_EQ(tool.outcome().signal, SIGTERM);
  close(out[0]);
}

// Every retry ends by the clock, not by a count of tries: a word that the file system keeps
// interrupting, slowly, is reported about 3 s after the first interruption, not after a hundred;
// a screen that never takes a line ends the run too, with the floor set; and a lock call slower
// than the whole wait counts against it.
TEST_F(UnattendedTest, EveryRetryEndsByTheClock) {
  const Bytes old(400, 0xEE);
  const struct {
    const char* name;
    std::string inject;  // for tracedLaunch
    bool runsByteHeld;   // by another run, for the whole test
    std::string screen;
    int status;
    std::string words;
  } cases[] = {
      {"every word interrupted, 0.3 s each", "pwrite64:error=EINTR:delay_exit=300000", false,
       kLinuxScreens.failedAWord(report("Device I/O error", "0001:0065")), 1, "61166 61166 61166"},
      {"every screen write interrupted, 0.3 s each", "write:error=EINTR:delay_exit=300000", false,
       "", 1, "1 1 1"},
      // Only the tool's first lock call is slowed: not behind an emulator, whose calls come first.
      {"the first lock call taking 4 s", "fcntl:delay_exit=4000000:when=1", true, kLocked, 1,
       "61166 61166 61166"},
      // Every lock call interrupted: asked again until the wait is over, never a new wait.
      {"every lock call interrupted, 0.3 s each", "fcntl:error=EINTR:delay_exit=300000", false,
       kLinuxScreens.failedAWord(report("Device I/O error", "0001:0065")), 1, "61166 61166 61166"},
      // The run's byte had only once the wait is over: the words' lock is never asked then.
      {"the first lock call taking 4 s to grant", "fcntl:delay_exit=4000000:when=1", false, kLocked,
       1, "61166 61166 61166"},
  };
  for (const auto& c : cases) {
    if (c.inject.rfind("fcntl", 0) == 0 && behindAnEmulator()) continue;  // qemu's own come first
    writeNode(old);
    std::optional<Holder> holder;
    if (c.runsByteHeld) holder.emplace(node(), kRunLockOffset, 1, F_WRLCK, 30);
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = runPiped(tracedLaunch({"/HS"}, dir_.string(), c.inject));
    const double took = secondsSince(start);
    EXPECT_FALSE(outcome.timedOut) << c.name;
    EXPECT_LT(took, 7) << c.name << ": the retries went on past their clock";
    EXPECT_EQ(outcome.out, c.screen) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(wordsOf(readNode()), c.words) << c.name;
  }
}

// A run told to end before its first word ends then, the floor as it was, and at any moment the
// terminal has its colour as it was: each line's colour is reset in the write that carries it.
// Each signal is sent while the run is stuck where it is named: the open or the close slowed by
// the file system, the words' lock held by another program for the whole wait.
TEST_F(UnattendedTest, ARunToldToEndBeforeItsWordsEndsThenWithTheColourAsFound) {
  const Bytes old(400, 0xEE);
  const struct {
    const char* name;
    const char* mode;  // failing_fs's, or none: the test's own directory
    const char* shownBefore;
    const char* key;  // typed at the terminal, or none: `signal` sent
    int signal;
    double within;  // seconds from the signal to the run's end
    std::string words;
  } cases[] = {
      {"Ctrl-C in the words' lock wait", nullptr, kNoticeLine, "\003", SIGINT, 1,
       "61166 61166 61166"},
      {"SIGTERM in the words' lock wait", nullptr, kNoticeLine, nullptr, SIGTERM, 1,
       "61166 61166 61166"},
      {"SIGKILL in the words' lock wait", nullptr, kNoticeLine, nullptr, SIGKILL, 1,
       "61166 61166 61166"},
      // A share's lock call already with its server ends when it answers, 2 s after it began;
      // the unlock as the process ends takes the server 2 s more. Held, it took 7 s and more.
      {"SIGTERM in a slow share's lock call", "slow-lock", kNoticeLine, nullptr, SIGTERM, 5,
       "61166 61166 61166"},
      {"SIGINT at a slow open", "slow-open", kNoticeLine, nullptr, SIGINT, 10, "61166 61166 61166"},
      {"SIGTERM at a slow close", "slow-close", "High Speed only", nullptr, SIGTERM, 10, "1 1 1"},
  };
  for (const auto& c : cases) {
    fs::path nodeDir = dir_, disk = dir_;
    std::optional<FailingMount> mount;
    if (c.mode != nullptr) {
      disk = dir_ / (std::string("disk-") + c.mode);
      nodeDir = dir_ / (std::string("node-") + c.mode);
      mount.emplace(disk, nodeDir, c.mode);
      if (!mount->problem().empty()) GTEST_SKIP() << mount->problem();
    }
    writeFileBytes(disk / "node.dat", old);
    std::optional<Holder> holder;
    if (c.mode == nullptr) holder.emplace(disk / "node.dat", 101, 22, F_WRLCK, 30);
    TerminalRun terminal(toolLaunch({"/HS"}, nodeDir.string()));
    ASSERT_TRUE(terminal.waitFor(c.shownBefore, 10)) << c.name;
    usleep(500 * 1000);  // well inside the wait, the open or the close, which last 2 s and more
    if (c.key != nullptr) {
      terminal.type(c.key);
    } else {
      terminal.send(c.signal);
    }
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(terminal.endsWithin(10)) << c.name;
    EXPECT_LT(secondsSince(sent), c.within) << c.name << ": the signal was held";
    EXPECT_EQ(terminal.outcome().signal, c.signal) << c.name;
    EXPECT_FALSE(leavesAColour(terminal.outcome().out)) << c.name << ": " << terminal.outcome().out;
    EXPECT_EQ(wordsOf(readFileBytes(disk / "node.dat")), c.words) << c.name;
  }
}

// Root's new node.dat in the board's directory is the board's before anything may end the run
// or refuse the file: SIGTERM the moment the file is made waits until it is given away.
TEST_F(UnattendedTest, RootsNewFileIsTheBoardsBeforeASignalMayEndTheRun) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  if (behindAnEmulator()) GTEST_SKIP() << "qemu-user opens files of its own";
  const fs::path board = makeDirectory("board", kBoard, kBoardGroup, 0755);
  // The third open is the creation: after the directory and the look for an existing file.
  BackgroundRun tracer(tracedLaunch({"/HS"}, board.string(), "openat:delay_exit=1000000:when=3"));
  const pid_t tool = tracedTool(tracer.pid());
  ASSERT_GT(tool, 0);
  const auto start = std::chrono::steady_clock::now();
  while (!fs::exists(board / "node.dat") && secondsSince(start) < 10) usleep(1000);
  ASSERT_TRUE(fs::exists(board / "node.dat"));
  kill(tool, SIGTERM);
  ASSERT_TRUE(tracer.endsWithin(10));
  struct stat made = {};
  ASSERT_EQ(stat((board / "node.dat").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, kBoard);
  EXPECT_EQ(made.st_gid, kBoardGroup);
}

// SIGKILL, which nothing holds back, at each step of root's creation of node.dat in the board's
// directory, each step slowed until the kill lands in it: the directory then holds no node.dat,
// or the board's, which the board may write.
TEST_F(UnattendedTest, RootsNewFileIsTheBoardsOrAbsentWhereverSigkillEndsTheRun) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  if (behindAnEmulator()) GTEST_SKIP() << "qemu-user's calls are not the tool's";
  const struct {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t made;
  } directories[] = {
      {"the board's 0755 directory", kBoard, kBoardGroup, 0755, 0644},
      {"root's 2775 directory of the board's group", 0, kBoardGroup, 02775, 0664},
  };
  const struct {
    const char* inject;
    long call;  // the kill lands once the run is in it; -1: once the file has its name
  } steps[] = {
      {"fchown:delay_enter=1000000", SYS_fchown},
      {"fchmod:delay_enter=1000000", SYS_fchmod},
      {"linkat:delay_enter=1000000", SYS_linkat},
      {"linkat:delay_exit=1000000", -1},
  };
  for (const auto& d : directories) {
    for (const auto& step : steps) {
      // Root's file in root's setgid directory has their owner and group from the start.
      if (step.call == SYS_fchown && d.owner == 0) continue;
      const std::string name = std::string(d.name) + ", killed at " + step.inject;
      fs::remove_all(dir_ / "node");
      const fs::path node = makeDirectory("node", d.owner, d.group, d.mode);
      BackgroundRun tracer(tracedLaunch({"/HS"}, node.string(), step.inject, [] { umask(022); }));
      const pid_t tool = tracedTool(tracer.pid());
      ASSERT_GT(tool, 0) << name;
      if (step.call >= 0) {
        ASSERT_TRUE(entersCall(tool, step.call, 10)) << name;
      } else {
        const auto start = std::chrono::steady_clock::now();
        while (!fs::exists(node / "node.dat") && secondsSince(start) < 10) usleep(1000);
        ASSERT_TRUE(fs::exists(node / "node.dat")) << name;
      }
      kill(tool, SIGKILL);
      ASSERT_TRUE(tracer.endsWithin(10)) << name;
      struct stat made = {};
      if (stat((node / "node.dat").c_str(), &made) != 0) continue;  // none: as good as never run
      EXPECT_EQ(made.st_uid, d.owner) << name;
      EXPECT_EQ(made.st_gid, d.group) << name;
      EXPECT_EQ(made.st_mode & 07777, d.made) << name;
    }
  }
}

// In a directory that may be written and entered but not listed, the node file is looked for by
// its two usual names: the board's NODE.DAT is found, and no second file made beside it; where
// both are, they are two files, and neither is written.
TEST_F(UnattendedTest, ADirectoryThatCannotBeListedFindsEitherUsualName) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to run as the board's user";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string tovik = toolCopyIn(dir_.string());
  const std::string tovikls = (dir_ / "tovikls").string();
  fs::copy_file(TOVIKLS_PATH, tovikls);
  const struct {
    const char* name;
    std::vector<std::string> files;  // in the board's directory, each holding /12's words
    std::string line;                // tovikls's, after "board: "
    bool set;                        // /24 set in each file
  } cases[] = {
      {"NODE.DAT alone", {"NODE.DAT"}, "/12", true},
      {"node.dat alone", {"node.dat"}, "/12", true},
      {"both", {"node.dat", "NODE.DAT"}, "two node.dat names that differ in case", false},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_ / "board");
    const fs::path board = makeDirectory("board", kBoard, kBoardGroup, 0755);
    for (const std::string& file : c.files) {
      writeFileBytes(board / file, freshNodeFile(1, 0, 0));
      chown((board / file).c_str(), kBoard, kBoardGroup);
    }
    chmod(board.c_str(), 0333);  // written and entered, never listed
    const Outcome read = runPiped(toolLaunch({"board"}, dir_.string(), becomeBoard, tovikls));
    EXPECT_EQ(read.out, "board: " + c.line + "\n") << c.name;
    const Outcome outcome = runPiped(toolLaunch({"/24"}, board.string(), becomeBoard, tovik));
    EXPECT_EQ(outcome.out, c.set ? kLinuxScreens.confirmed("2400 baud minimum") : kRefused)
        << c.name;
    EXPECT_EQ(outcome.status, c.set ? 0 : 1) << c.name;
    chmod(board.c_str(), 0755);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(board)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << c.name;
    for (const std::string& file : c.files) {
      EXPECT_EQ(wordsOf(readFileBytes(board / file)), c.set ? "1 1 0" : "1 0 0") << c.name;
    }
  }
}

// A new file that the file system then says has a second name is refused, as every such file
// is where others write; it is refused as the board's, for the board to remove or use.
TEST_F(UnattendedTest, RootsNewFileRefusedAfterItsCreationIsTheBoards) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  const FailingMount mount(dir_ / "backing", dir_ / "mount", "two-links");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  fs::create_directory(dir_ / "backing" / "node1");
  ASSERT_EQ(chown((dir_ / "backing" / "node1").c_str(), kBoard, kBoardGroup), 0);
  const Outcome outcome = runIn(dir_ / "mount" / "node1", "/HS");
  EXPECT_EQ(outcome.out, kRefused);
  EXPECT_EQ(outcome.status, 1);
  struct stat made = {};
  ASSERT_EQ(stat((dir_ / "backing" / "node1" / "node.dat").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, kBoard);
  EXPECT_EQ(made.st_gid, kBoardGroup);
  EXPECT_EQ(made.st_size, 0);
}

TEST_F(UnattendedTest, ASignalIgnoredAtTheStartStaysIgnoredInTheKeyWait) {
  fs::create_directory(node());  // the open fails, so the report waits for a key
  TerminalRun terminal(launch({"/24"}, [] { signal(SIGHUP, SIG_IGN); }));  // as nohup starts it
  ASSERT_TRUE(terminal.waitFor(kKeyPrompt, 10));
  terminal.send(SIGHUP);
  EXPECT_FALSE(terminal.endsWithin(1)) << "a hang-up that nohup ignores ended the wait";
  terminal.type("x");
  ASSERT_TRUE(terminal.endsWithin(5));
  EXPECT_EQ(terminal.outcome().status, 1);
}

}  // namespace
