#include "tests/support/failing_mount.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/node_fixture.h"

namespace fs = std::filesystem;

namespace {

// True once another file system than its parent's shows at `dir`.
bool isMountPoint(const fs::path& dir) {
  struct stat here = {}, parent = {};
  return stat(dir.c_str(), &here) == 0 && stat(dir.parent_path().c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

}  // namespace

FailingMount::FailingMount(const fs::path& backing, const fs::path& mountPoint,
                           const std::string& syncError)
    : mountPoint_(mountPoint) {
  if (access(FAILING_FS_PATH, X_OK) != 0) {
    problem_ = "the FUSE helper is not built here (libfuse3-dev is missing)";
    return;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    problem_ = "no usable /dev/fuse on this machine";
    return;
  }
  fs::create_directories(backing);
  fs::create_directories(mountPoint);
  const fs::path log = mountPoint.parent_path() / "failing_fs.log";
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(FAILING_FS_PATH, FAILING_FS_PATH, backing.c_str(), mountPoint.c_str(), syncError.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int tries = 0; tries < 500; ++tries) {  // five seconds
    if (isMountPoint(mountPoint)) {
      mounted_ = true;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::ifstream said(log);
      problem_ =
          "FUSE cannot be mounted here: " + std::string(std::istreambuf_iterator<char>(said), {});
      return;
    }
    usleep(10 * 1000);
  }
  problem_ = "the FUSE file system did not appear within 5 s";
}

FailingMount::~FailingMount() {
  if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
  if (pid_ > 0) {
    // Unmounted, it ends by itself; one that never mounted is ended here.
    if (!mounted_) kill(pid_, SIGKILL);
    for (int tries = 0; tries < 500; ++tries) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(10 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string checkWriteBackRuns(const fs::path& dir, const std::vector<WriteBackCase>& cases,
                               const std::function<Outcome(const std::string& nodeDir)>& run) {
  for (const WriteBackCase& c : cases) {
    const fs::path disk = dir / ("disk-" + c.syncError), mounted = dir / ("node-" + c.syncError);
    const FailingMount mount(disk, mounted, c.syncError);
    if (!mount.problem().empty()) return mount.problem();
    const Outcome outcome = run(mounted.string());
    EXPECT_FALSE(outcome.timedOut) << c.syncError;
    EXPECT_EQ(outcome.out, c.screen) << c.syncError;
    EXPECT_EQ(outcome.status, c.status) << c.syncError;
    EXPECT_EQ(readFileBytes(disk / "node.dat"), freshNodeFile(1, 1, 1))
        << c.syncError << ": the words written stay written";
  }
  return "";
}
