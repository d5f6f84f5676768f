// The read-back end to end: the floors that tovik wrote, read by tovikls, and every reason that a
// directory has none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "host/file.h"
#include "tests/linux/lock_holder.h"
#include "tests/linux/tool_run.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_mount.h"
#include "tests/support/node_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs of tovik and tovikls in a directory of the test's own, which holds the node directories.
class ReadBackTest : public NodeDirectoryTest {
 protected:
  // A run of tovikls with `args` in the test's directory.
  Outcome readBack(std::vector<std::string> args, std::function<void()> inChild = nullptr,
                   const std::string& program = TOVIKLS_PATH) const {
    return runPiped(toolLaunch(std::move(args), dir_.string(), std::move(inChild), program));
  }
  // A run of tovik with `floorSwitch` in the node directory `node`, which it makes.
  void setFloor(const std::string& node, const std::string& floorSwitch) const {
    fs::create_directories(dir_ / node);
    const Outcome set = runPiped(toolLaunch({floorSwitch}, (dir_ / node).string()));
    ASSERT_EQ(set.status, 0) << set.out << set.err;
  }
};

TEST_F(ReadBackTest, ReadsBackTheFloorThatEachSwitchWrote) {
  for (const std::string floorSwitch : {"/3", "/12", "/24", "/HS", "/hs"}) {
    for (const bool longFile : {false, true}) {
      fs::remove_all(dir_ / "node1");
      fs::create_directories(dir_ / "node1");
      if (longFile) writeFileBytes(dir_ / "node1" / "node.dat", Bytes(300, 0x55));
      ASSERT_NO_FATAL_FAILURE(setFloor("node1", floorSwitch));
      std::string upper = floorSwitch;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const Outcome outcome = readBack({"node1"});
      EXPECT_EQ(outcome.out, "node1: " + upper + "\n") << floorSwitch << longFile;
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
    }
  }
}

// Each row is a directory "n" that the row's setup fills.
TEST_F(ReadBackTest, SaysWhyADirectoryHoldsNoFloor) {
  const fs::path n = dir_ / "n";
  const auto words = [](unsigned char w101, unsigned char w103, unsigned char w121) {
    return freshNodeFile(w101, w103, w121);
  };
  const struct {
    std::string name;
    std::function<void()> setup;
    std::string line;  // after "n: "
    int status;
  } cases[] = {
      {"no node file", [] {}, "no node.dat", 1},
      {"upper case", [&] { writeFileBytes(n / "NODE.DAT", words(1, 0, 0)); }, "/12", 0},
      {"mixed case", [&] { writeFileBytes(n / "Node.Dat", words(1, 1, 1)); }, "/HS", 0},
      {"two names",
       [&] {
         writeFileBytes(n / "node.dat", words(1, 1, 0));
         writeFileBytes(n / "NODE.DAT", words(1, 1, 0));
       },
       "two node.dat names that differ in case", 1},
      {"122 bytes", [&] { writeFileBytes(n / "node.dat", Bytes(122, 0)); },
       "node.dat shorter than 123 bytes", 1},
      {"empty", [&] { writeFileBytes(n / "node.dat", {}); }, "node.dat shorter than 123 bytes", 1},
      {"a directory", [&] { fs::create_directory(n / "node.dat"); }, "node.dat is a directory", 1},
      {"words no switch writes", [&] { writeFileBytes(n / "node.dat", words(0, 1, 0)); },
       "words 0 1 0, which no switch writes", 1},
      {"words out of range",
       [&] {
         Bytes bytes = words(0xFF, 2, 0);
         bytes[102] = 0xFF;
         writeFileBytes(n / "node.dat", bytes);
       },
       "words -1 2 0, which no switch writes", 1},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo((n / "node.dat").c_str(), 0600), 0); },
       "Path/File access error", 1},
      {"a link in a directory of the user's alone",
       [&] {
         fs::create_directory(dir_ / "real");
         writeFileBytes(dir_ / "real" / "NODE.DAT", words(1, 1, 0));
         fs::create_symlink("../real/node.dat", n / "node.dat");
       },
       "/24", 0},
      {"a link where others write",
       [&] {
         fs::create_directory(dir_ / "real");
         writeFileBytes(dir_ / "real" / "node.dat", words(1, 1, 0));
         fs::create_symlink("../real/node.dat", n / "node.dat");
         fs::permissions(n, fs::perms::all | fs::perms::sticky_bit);
       },
       "Path/File access error", 1},
      {"a dangling link", [&] { fs::create_symlink("../gone/node.dat", n / "node.dat"); },
       "Path not found", 1},
      {"not a directory",
       [&] {
         fs::remove(n);
         writeFileBytes(n, words(1, 1, 1));
       },
       "Path not found", 1},
      {"no such directory", [&] { fs::remove(n); }, "Path not found", 1},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(n);
    ASSERT_NO_FATAL_FAILURE(c.setup()) << c.name;
    const Outcome outcome = readBack({"n"});
    EXPECT_EQ(outcome.out, "n: " + c.line + "\n") << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
  }
}

TEST_F(ReadBackTest, AFileThatTheUserMayNotReadIsItsFailure) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to read as another user";
  ASSERT_NO_FATAL_FAILURE(setFloor("n", "/24"));
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "n", fs::perms::all);
  fs::permissions(dir_ / "n" / "node.dat", fs::perms::owner_read | fs::perms::owner_write);
  fs::copy_file(TOVIKLS_PATH, dir_ / "tovikls");
  const Outcome outcome = readBack(
      {"n"}, [] { becomeUser(65534, 65534); }, (dir_ / "tovikls").string());
  EXPECT_EQ(outcome.out, "n: Path/File access error\n");
  EXPECT_EQ(outcome.status, 1);
}

// Root reads through a link only where tovik would follow one, at every part of the directory
// named: never through the board's link to a directory of root's alone, and through its own.
TEST_F(ReadBackTest, RootReadsThroughNoLinkThatAnotherUserControls) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs root, to read against the board";
  const fs::path secret = dir_ / "secret";
  fs::create_directory(secret);
  chmod(secret.c_str(), 0700);
  writeFileBytes(secret / "node.dat", freshNodeFile(1, 1, 0));
  chmod((secret / "node.dat").c_str(), 0600);
  const fs::path board = dir_ / "board";
  fs::create_directories(board / "sub");
  for (const fs::path& path : {board, board / "sub"}) ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
  fs::create_directory_symlink(secret, board / "node1");
  fs::create_directory_symlink(secret, board / "sub" / "hop");
  fs::create_directory(dir_ / "own");
  fs::create_directory_symlink(secret, dir_ / "own" / "node1");
  const struct {
    std::string directory;  // named from the test's directory, or `at` when given
    std::string line;
    std::string at = "";
  } cases[] = {
      {"board/node1", "Path/File access error"},
      {"board/node1/", "Path/File access error"},
      {"board/sub/hop", "Path/File access error"},
      {"board/sub/hop/../hop", "Path/File access error"},
      {"node1", "Path/File access error", "board"},
      {(board / "node1").string(), "Path/File access error"},
      {"own/node1", "/24"},
      {"./own/../own/node1", "/24"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runPiped(toolLaunch(
        {c.directory}, (c.at.empty() ? dir_ : dir_ / c.at).string(), nullptr, TOVIKLS_PATH));
    EXPECT_EQ(outcome.out, c.directory + ": " + c.line + "\n") << c.directory;
    EXPECT_EQ(outcome.status, c.line == "/24" ? 0 : 1) << c.directory;
  }
}

// A FIFO named node.dat is looked at and never opened, so that a writer that waits in its open
// for a reader is never let through.
TEST_F(ReadBackTest, AFifoIsNeverOpenedSoNoWaitingWriterIsLetThrough) {
  if (behindAnEmulator()) GTEST_SKIP() << "qemu-user's calls are not the writer's";
  fs::create_directory(dir_ / "n");
  const fs::path fifo = dir_ / "n" / "node.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) _exit(open(fifo.c_str(), O_WRONLY) >= 0 ? 0 : 1);
  ASSERT_TRUE(entersCall(writer, SYS_openat, 10)) << "the writer never waited in its open";
  const Outcome outcome = readBack({"n"});
  EXPECT_EQ(outcome.out, "n: Path/File access error\n");
  EXPECT_EQ(outcome.status, 1);
  // A reader's open would have woken the writer: it would end within moments.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 100 && ended == 0; ++i) {
    usleep(10000);
    ended = waitpid(writer, &status, WNOHANG);
  }
  EXPECT_EQ(ended, 0) << "the writer's open returned";
  kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
}

TEST_F(ReadBackTest, SeveralNodesInTheOrderNamedAndTheCurrentOneWhenNoneIs) {
  ASSERT_NO_FATAL_FAILURE(setFloor("node1", "/24"));
  ASSERT_NO_FATAL_FAILURE(setFloor("node3", "/HS"));
  fs::create_directory(dir_ / "node2");
  Outcome outcome = readBack({"node3", "node2", "node1", "/does/not/exist"});
  EXPECT_EQ(outcome.out,
            "node3: /HS\nnode2: no node.dat\nnode1: /24\n/does/not/exist: Path not found\n");
  EXPECT_EQ(outcome.status, 1);
  outcome = readBack({"node1", dir_ / "node3"});
  EXPECT_EQ(outcome.out, "node1: /24\n" + (dir_ / "node3").string() + ": /HS\n");
  EXPECT_EQ(outcome.status, 0);
  outcome = runPiped(toolLaunch({}, (dir_ / "node1").string(), nullptr, TOVIKLS_PATH));
  EXPECT_EQ(outcome.out, ".: /24\n");
  EXPECT_EQ(outcome.status, 0);
}

// A board's user who names a directory with a cursor's moves, a line end, a title and a raw CSI
// forges no line on root's screen, on a pipe or at a terminal: each control byte shows as \ooo,
// and a slash that a name may hold (U+2215, whose later bytes lie in 80h-9Fh) and a backslash
// stand as they are.
TEST_F(ReadBackTest, ADirectorysControlCharactersShowEscapedOnAPipeAndAtATerminal) {
  const std::string name = "\033[2A\r\033[Knode1: \xE2\x88\x95HS\n\033]0;title\a\x9B\\N";
  const std::string shown =
      "\\033[2A\\015\\033[Knode1: \xE2\x88\x95HS\\012\\033]0;title\\007\\233\\N";
  ASSERT_NO_FATAL_FAILURE(setFloor(name, "/24"));
  const Outcome piped = readBack({name});
  EXPECT_EQ(piped.out, shown + ": /24\n");
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.status, 0);
  TerminalRun terminal(toolLaunch({name}, dir_.string(), nullptr, TOVIKLS_PATH));
  ASSERT_TRUE(terminal.endsWithin(10));
  EXPECT_EQ(terminal.outcome().out, shown + ": /24\r\n");
  EXPECT_EQ(terminal.outcome().status, 0);
}

// A run's lock on the words (a process's write lock, as tovik takes it) or on its byte (which
// TOVIK.COM holds alone while it writes, under DOSBox at 40000000h, under dosemu2 at 10000000h)
// is waited for: let go within the wait, the floor is read after it; held past it, the
// directory's line is "Permission denied", after the 3 s and not long after. A lock on one byte
// of the words stops the read too; a reader's lock does not.
TEST_F(ReadBackTest, AWritersLockOnTheWordsIsWaitedForUntilTheWaitIsOver) {
  ASSERT_NO_FATAL_FAILURE(setFloor("n", "/HS"));
  const double wait = kLockWaitSeconds;
  const struct {
    const char* name;
    off_t offset;
    off_t count;
    short type;
    double seconds;  // held for
    std::string line;
    double least;  // seconds that the read takes, at the least and at the most
    double most;
  } cases[] = {
      {"the words' write lock for a second", 101, 22, F_WRLCK, 1, "/HS", 0.9, wait},
      {"the words' write lock for good", 101, 22, F_WRLCK, 30, "Permission denied", wait - 0.5,
       wait + 3},
      {"byte 110's write lock for good", 110, 1, F_WRLCK, 30, "Permission denied", wait - 0.5,
       wait + 3},
      {"a reader's lock on the words for good", 101, 22, F_RDLCK, 30, "/HS", 0, wait},
      {"another run's byte for a second", kRunLockOffset, 1, F_WRLCK, 1, "/HS", 0.9, wait},
      {"another run's byte for good", kRunLockOffset, 1, F_WRLCK, 30, "Permission denied",
       wait - 0.5, wait + 3},
      {"TOVIK.COM's byte under dosemu2 for good", kDosemuRunByte, 1, F_WRLCK, 30,
       "Permission denied", wait - 0.5, wait + 3},
  };
  for (const auto& c : cases) {
    const Holder holder(dir_ / "n" / "node.dat", c.offset, c.count, c.type, c.seconds);
    ASSERT_TRUE(holder.held()) << c.name;
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = readBack({"n"});
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(outcome.out, "n: " + c.line + "\n") << c.name;
    EXPECT_EQ(outcome.status, c.line == "/HS" ? 0 : 1) << c.name;
    EXPECT_GE(took, c.least) << c.name << ": it did not wait";
    EXPECT_LE(took, c.most) << c.name << ": it waited too long";
  }
}

// Runs that set /3 and /HS by turns, each word's write slowed so that the floor stands half
// written for most of each run, and tovikls reading beside them all the while: every line is a
// floor that a run wrote whole, never the /12, /24 or words between them that a half-written
// floor holds.
TEST_F(ReadBackTest, AReadBesideRunsThatChangeTheFloorSeesOnlyWholeFloors) {
  ASSERT_NO_FATAL_FAILURE(setFloor("n", "/3"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::vector<std::string> failedRuns;
  std::thread writer([&] {
    for (int run = 0; std::chrono::steady_clock::now() < end; ++run) {
      const Outcome set = runPiped(tracedLaunch(
          {run % 2 == 0 ? "/HS" : "/3"}, (dir_ / "n").string(), "pwrite64:delay_exit=20000"));
      if (set.status != 0) failedRuns.push_back(set.out);
    }
  });
  std::vector<std::string> halfFloors;
  while (std::chrono::steady_clock::now() < end) {
    const Outcome read = readBack({"n"});
    if ((read.out != "n: /3\n" && read.out != "n: /HS\n") || read.status != 0) {
      halfFloors.push_back(read.out);
    }
  }
  writer.join();
  EXPECT_EQ(halfFloors, std::vector<std::string>());
  EXPECT_EQ(failedRuns, std::vector<std::string>());
}

// Only a file system that keeps no locks (NFS without its lock daemon) is read without one; any
// other answer of the lock call is the directory's failure, and one that says another holds the
// words is waited for until the wait is over.
TEST_F(ReadBackTest, OnlyAFileSystemWithoutLocksIsReadWithoutALock) {
  const struct {
    const char* mode;  // failing_fs's
    std::string line;
    double least;  // the seconds it waits, at the least
  } cases[] = {
      {"ENOLCK", "/HS", 0},
      {"lock-EIO", "Device I/O error", 0},
      {"lock-EAGAIN", "Permission denied", kLockWaitSeconds - 0.5},
  };
  for (const auto& c : cases) {
    const std::string node = std::string("node-") + c.mode;
    const fs::path disk = dir_ / (std::string("disk-") + c.mode);
    const FailingMount mount(disk, dir_ / node, c.mode);
    if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();
    writeFileBytes(disk / "node.dat", freshNodeFile(1, 1, 1));
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = readBack({node});
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(outcome.out, node + ": " + c.line + "\n") << c.mode;
    EXPECT_EQ(outcome.status, c.line == "/HS" ? 0 : 1) << c.mode;
    EXPECT_GE(took, c.least) << c.mode;
  }
}

// A kernel without the open file's own locks (before 3.15) answers their call EINVAL: then the
// process's read lock is taken, which waits for a writer as the other does; an EINVAL for that
// one too is a file system that keeps no locks, read without one. The answers are strace's.
TEST_F(ReadBackTest, AKernelWithoutOpenFileLocksGetsALockOfTheProcesss) {
  if (behindAnEmulator()) GTEST_SKIP() << "strace would fail the emulator's own calls";
  ASSERT_NO_FATAL_FAILURE(setFloor("n", "/12"));
  const struct {
    const char* inject;
    bool held;  // a writer's lock on the words, for good
    std::string line;
    bool processLock;  // asked for
  } cases[] = {
      {"fcntl:error=EINVAL:when=1", false, "/12", true},
      {"fcntl:error=EINVAL:when=1", true, "Permission denied", true},
      {"fcntl:error=EINVAL", true, "/12", true},
      {"fcntl:error=ENOLCK", true, "/12", false},
  };
  for (const auto& c : cases) {
    std::optional<Holder> holder;
    if (c.held) holder.emplace(dir_ / "n" / "node.dat", 101, 22, F_WRLCK, 30);
    const fs::path trace = dir_ / "trace";
    std::vector<std::string> words = {
        "-f", "-o", trace.string(), "-e", "trace=fcntl", "-e", std::string("inject=") + c.inject};
    for (const std::string& word : toolCommand(TOVIKLS_PATH)) words.push_back(word);
    words.push_back("n");
    const Outcome outcome = runPiped(Launch{STRACE_PATH, words, dir_.string(), nullptr});
    const std::string name = std::string(c.inject) + (c.held ? ", held" : "");
    EXPECT_EQ(outcome.out, "n: " + c.line + "\n") << name;
    EXPECT_EQ(outcome.status, c.line == "/12" ? 0 : 1) << name;
    std::ifstream in(trace);
    const std::string calls((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(calls.find("F_OFD_SETLK, {l_type=F_RDLCK"), std::string::npos) << name;
    EXPECT_EQ(calls.find("F_SETLK, {l_type=F_RDLCK") != std::string::npos, c.processLock) << name;
  }
}

// The read walks to the file, looks at it before it opens it for reading, locks the words for
// reading, reads the six bytes and writes nothing.
TEST_F(ReadBackTest, ReadsTheSixBytesAndNothingElse) {
  if (behindAnEmulator()) GTEST_SKIP() << "strace would see the emulator's own calls";
  ASSERT_NO_FATAL_FAILURE(setFloor("n", "/12"));
  const fs::path trace = dir_ / "trace";
  std::vector<std::string> words = {"-f", "-o", trace.string(), "-e",
                                    "trace=openat,open,read,pread64,write,pwrite64,fcntl,flock"};
  for (const std::string& word : toolCommand(TOVIKLS_PATH)) words.push_back(word);
  words.push_back("n");
  const Outcome outcome = runPiped(Launch{STRACE_PATH, words, dir_.string(), nullptr});
  EXPECT_EQ(outcome.out, "n: /12\n");
  // Every call traced, without its process and with one blank before its result.
  std::vector<std::string> calls;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    line = std::regex_replace(line, std::regex(R"(^\d+ +)"), "");
    line = std::regex_replace(line, std::regex(R"( +=)"), " =");
    // Descriptors as "fd": which numbers are free depends on what the test's runner left open.
    line = std::regex_replace(line, std::regex(R"(^(openat|fcntl|pread64)\(\d+)"), "$1(fd");
    line = std::regex_replace(line, std::regex(R"(^(openat\(.*) = \d+$)"), "$1 = fd");
    line = std::regex_replace(line, std::regex(R"(/proc/self/fd/\d+)"), "/proc/self/fd/fd");
    if (line.rfind("+++", 0) != 0) calls.push_back(line);
  }
  const std::vector<std::string> expected = {
      R"(openat(AT_FDCWD, "n", O_RDONLY|O_NOFOLLOW|O_CLOEXEC|O_PATH|O_DIRECTORY) = fd)",
      R"(openat(fd, ".", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = fd)",
      R"(openat(fd, "node.dat", O_RDONLY|O_NOFOLLOW|O_CLOEXEC|O_PATH) = fd)",
      R"(openat(AT_FDCWD, "/proc/self/fd/fd", O_RDONLY|O_NOCTTY|O_CLOEXEC) = fd)",
      // The run's bytes, 10000000h to 40000000h, then the words.
      R"(fcntl(fd, F_OFD_SETLK, {l_type=F_RDLCK, l_whence=SEEK_SET, l_start=268435456, l_len=805306369}) = 0)",
      R"(fcntl(fd, F_OFD_SETLK, {l_type=F_RDLCK, l_whence=SEEK_SET, l_start=101, l_len=22}) = 0)",
      R"(pread64(fd, "\1\0\0\0", 4, 101) = 4)",
      R"(pread64(fd, "\0\0", 2, 121) = 2)",
      R"(write(1, "n: /12\n", 7) = 7)",
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(ReadBackTest, AReadThatFailsIsItsFailure) {
  if (behindAnEmulator()) GTEST_SKIP() << "strace would fail the emulator's own calls";
  ASSERT_NO_FATAL_FAILURE(setFloor("n", "/12"));
  std::vector<std::string> words = {
      "-f", "-o", "/dev/null", "-e", "trace=pread64", "-e", "inject=pread64:error=EIO"};
  for (const std::string& word : toolCommand(TOVIKLS_PATH)) words.push_back(word);
  words.push_back("n");
  const Outcome outcome = runPiped(Launch{STRACE_PATH, words, dir_.string(), nullptr});
  EXPECT_EQ(outcome.out, "n: Device I/O error\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(ReadBackTest, ALostScreenIsAFailureToldOnStandardError) {
  ASSERT_NO_FATAL_FAILURE(setFloor("n", "/12"));
  const Outcome outcome = readBack({"n"}, [] {
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, 1);
  });
  EXPECT_EQ(outcome.err, "tovikls: cannot write to standard output: No space left on device\n");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
