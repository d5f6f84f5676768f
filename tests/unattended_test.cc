// The built tool as a scheduled job meets it: run by root in a directory that the board's user
// writes, beside other runs and other programs' locks, with signals arriving between the words.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "host/file.h"
#include "tests/failing_mount.h"
#include "tests/tool_run.h"

namespace {

namespace fs = std::filesystem;

const Screens kScreens("\n");
const std::string kRefused =
    kScreens.reported("Path/File access error in module TOVIK    at address 0001:0000");
const std::string kLocked =
    kScreens.reportedAfterOpen("Permission denied in module TOVIK    at address 0001:0065");
constexpr uid_t kBoard = 4242;  // the board's user and group; no account is needed
constexpr gid_t kBoardGroup = 4343;

bool runsAsRoot() { return geteuid() == 0; }

// In the child: become the board's user before the tool starts.
void becomeBoard() {
  if (setgroups(0, nullptr) != 0 || setresgid(kBoardGroup, kBoardGroup, kBoardGroup) != 0 ||
      setresuid(kBoard, kBoard, kBoard) != 0) {
    _exit(126);
  }
}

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
    std::vector<std::string> args = {
        "-f",
        "-o",
        "/dev/null",
        "-e",
        "trace=pwrite64",
        "-e",
        "inject=pwrite64:delay_exit=" + std::to_string(static_cast<int>(delay * 1e6))};
    for (const std::string& word : toolCommand()) args.push_back(word);
    args.push_back(floorSwitch);
    return Launch{STRACE_PATH, args, nodeDir.string(), nullptr};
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
  EXPECT_EQ(outcome.out, kScreens.confirmed("2400 baud minimum"));
  EXPECT_EQ(outcome.status, 0);
  chmod(board.c_str(), 0755);
  EXPECT_EQ(wordsOf(readFileBytes(board / "node.dat")), "1 1 0");
}

TEST_F(UnattendedTest, OnlyARegularFileIsWritten) {
  expectOnlyARegularFileWritten(
      node(),
      [this] {
        const Outcome outcome = run({"/HS"});
        return std::pair(outcome.out, outcome.status);
      },
      kRefused);
}

TEST_F(UnattendedTest, RootsNewNodeFileInTheBoardsDirectoryIsTheBoards) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  const fs::path board = makeDirectory("board", kBoard, kBoardGroup, 0755);
  const Outcome outcome = runIn(board, "/24", [] { umask(022); });
  EXPECT_EQ(outcome.status, 0);
  struct stat made = {};
  ASSERT_EQ(stat((board / "node.dat").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, kBoard);
  EXPECT_EQ(made.st_gid, kBoardGroup);
  EXPECT_EQ(made.st_mode & 07777, 0644u);
  EXPECT_EQ(readFileBytes(board / "node.dat"), freshNodeFile(1, 1, 0));
}

TEST_F(UnattendedTest, AFileSystemWithoutOwnersStillGetsTheWords) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to create a file in another user's directory";
  // Like a FAT stick mounted for one user: every file is that user's, and chown is refused.
  FailingMount mount(dir_ / "backing", dir_ / "mount", "none");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
  fs::create_directory(dir_ / "backing" / "node1");
  ASSERT_EQ(chown((dir_ / "backing" / "node1").c_str(), kBoard, kBoardGroup), 0);
  const fs::path node = dir_ / "mount" / "node1";
  const Outcome outcome = runIn(node, "/HS");
  EXPECT_EQ(outcome.out, kScreens.confirmed("High Speed only"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(readFileBytes(dir_ / "backing" / "node1" / "node.dat"), freshNodeFile(1, 1, 1));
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

// Holds a lock on `count` bytes of node.dat from `offset` in a process of its own, as another
// program would, for `seconds`; the lock is taken before the constructor returns.
class Holder {
 public:
  Holder(const fs::path& node, off_t offset, off_t count, short type, double seconds) {
    int ready[2];
    if (pipe(ready) != 0) abort();
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(node.c_str(), type == F_WRLCK ? O_WRONLY : O_RDONLY);
      struct flock range = {};
      range.l_type = type;
      range.l_whence = SEEK_SET;
      range.l_start = offset;
      range.l_len = count;
      if (fd < 0 || fcntl(fd, F_SETLK, &range) != 0) _exit(1);
      if (write(ready[1], "!", 1) != 1) _exit(1);
      usleep(static_cast<useconds_t>(seconds * 1e6));
      _exit(0);
    }
    close(ready[1]);
    char byte;
    held_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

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
      EXPECT_EQ(outcome.out, kScreens.confirmed("High Speed only")) << c.name;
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

// The process that `parent` started, once it has started it.
pid_t childOf(pid_t parent) {
  const std::string children =
      "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  for (int tries = 0; tries < 500; ++tries) {
    pid_t child = 0;
    if (std::ifstream(children) >> child) return child;
    usleep(2000);
  }
  return -1;
}

TEST_F(UnattendedTest, ASignalBetweenTheWordsTakesEffectOnlyAfterThem) {
  const std::string children = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  if (access(children.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << children << " to find the run";
  std::mt19937 random(24122026);
  std::uniform_real_distribution<double> after(0.0, 0.5);
  const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  for (int round = 0; round < 12; ++round) {
    fs::remove(node());
    writeNode(Bytes(400, 0xEE));
    const Launch launch = slowed(dir_, "/HS", 0.1);
    const pid_t tracer = fork();
    if (tracer == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      if (chdir(launch.dir.c_str()) != 0) _exit(127);
      std::vector<char*> argv = {const_cast<char*>(launch.program.c_str())};
      for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const pid_t tool = childOf(tracer);
    ASSERT_GT(tool, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(after(random)));
    const int signal = signals[round % 4];
    kill(tool, signal);
    waitpid(tracer, nullptr, 0);
    const std::string words = wordsOf(readNode());  // all old (0xEEEE) or all new
    EXPECT_TRUE(words == "61166 61166 61166" || words == "1 1 1")
        << words << " after " << strsignal(signal) << ", round " << round;
  }
}

TEST_F(UnattendedTest, ASignalIgnoredAtTheStartStaysIgnoredInTheKeyWait) {
  fs::create_directory(node());  // the open fails, so the report waits for a key
  TerminalRun terminal(launch({"/24"}, [] { signal(SIGHUP, SIG_IGN); }));  // as nohup starts it
  ASSERT_TRUE(terminal.waitFor("Hit any key to return to system", 10));
  terminal.send(SIGHUP);
  EXPECT_FALSE(terminal.endsWithin(1)) << "a hang-up that nohup ignores ended the wait";
  terminal.type("x");
  ASSERT_TRUE(terminal.endsWithin(5));
  EXPECT_EQ(terminal.outcome().status, 1);
}

}  // namespace
