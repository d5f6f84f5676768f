// The walk to the node file, against real directories and links that any user can lay out: a
// directory that others may write is one whose group may write it.
#include "host/linux/node_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/node_fixture.h"

namespace {

namespace fs = std::filesystem;

class NodePathTest : public NodeDirectoryTest {
 protected:
  // Opens "node.dat" from `nodeDir` and writes "X" through what was opened.
  FileFailure openAndMark(const fs::path& nodeDir) {
    const fs::path previous = fs::current_path();
    fs::current_path(nodeDir);
    int fd = -1;
    const FileFailure failure = openNodeForWriting("node.dat", fd);
    fs::current_path(previous);
    if (failure == kFileOk) {
      EXPECT_EQ(pwrite(fd, "X", 1, 0), 1);
      close(fd);
    }
    return failure;
  }

  // Every file below the test's directory that holds the mark, by its path from there.
  std::vector<std::string> marked() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_symlink() || !entry.is_regular_file()) continue;
      const Bytes bytes = readFileBytes(entry.path());
      if (!bytes.empty() && bytes[0] == 'X') found.push_back(fs::relative(entry.path(), dir_));
    }
    return found;
  }

  // A chain of `count` links from node/node.dat to real.dat, each in the node's directory.
  void chainOf(int count) const {
    for (int i = 1; i < count; ++i) fs::create_symlink("l" + std::to_string(i), node(i));
    fs::create_symlink("real.dat", node(count));
    writeFileBytes(dir_ / "node" / "real.dat", Bytes(1, 0));
  }
  fs::path node(int link) const {
    return dir_ / "node" / (link == 1 ? "node.dat" : "l" + std::to_string(link - 1));
  }
};

TEST_F(NodePathTest, FollowsOnlyTheWayThatTheKernelAndTheRulesAllow) {
  const auto link = [this](const std::string& at, const std::string& target) {
    fs::create_symlink(target, dir_ / at);
  };
  const auto file = [this](const std::string& at) { writeFileBytes(dir_ / at, Bytes(1, 0)); };
  const auto groupWrite = [this](const std::string& at) {
    fs::permissions(dir_ / at, fs::perms::group_write, fs::perm_options::add);
  };
  const std::string absolute = fs::canonical(dir_).string();
  const struct {
    std::string name;
    std::function<void()> layOut;  // in the test's directory, below node/ and other/
    FileFailure failure;
    std::vector<std::string> marked;  // the files opened, by their paths from the test's
  } cases[] = {
      {"no node file", [] {}, kFileOk, {"node/node.dat"}},
      {"NODE.DAT", [&] { file("node/NODE.DAT"); }, kFileOk, {"node/NODE.DAT"}},
      {"two names",
       [&] { file("node/NODE.DAT"), file("node/node.dat"); },
       kPathFileAccessError,
       {}},
      {"a link in the user's own directory",
       [&] { link("node/node.dat", "real.dat"); },
       kFileOk,
       {"node/real.dat"}},
      {"a link where the group may write",
       [&] { link("node/node.dat", "real.dat"), file("node/real.dat"), groupWrite("node"); },
       kPathFileAccessError,
       {}},
      {"a chain of links",
       [&] {
         link("node/node.dat", "a"), link("node/a", "../other/b"), link("other/b", "real.dat");
       },
       kFileOk,
       {"other/real.dat"}},
      {"a link up and over",
       [&] { link("node/node.dat", "../other/node.dat"); },
       kFileOk,
       {"other/node.dat"}},
      {"an absolute hop",
       [&] { link("node/node.dat", absolute + "/other/real.dat"); },
       kFileOk,
       {"other/real.dat"}},
      {"a link through a directory where the group may write",
       [&] {
         link("node/node.dat", "../other/a"), link("other/a", "real.dat"), groupWrite("other");
       },
       kPathFileAccessError,
       {}},
      {"a loop",
       [&] { link("node/node.dat", "a"), link("node/a", "node.dat"); },
       kPathFileAccessError,
       {}},
      {"40 links", [&] { chainOf(40); }, kFileOk, {"node/real.dat"}},
      {"41 links", [&] { chainOf(41); }, kPathFileAccessError, {}},
      {"a trailing slash",
       [&] { link("node/node.dat", "real.dat/"), file("node/real.dat"); },
       kPathNotFound,
       {}},
      {"a file on the way",
       [&] { link("node/node.dat", "real.dat/node.dat"), file("node/real.dat"); },
       kPathNotFound,
       {}},
      {"the name in another case where the way ends",
       [&] { link("node/node.dat", "../other/node.dat"), file("other/NODE.DAT"); },
       kFileOk,
       {"other/NODE.DAT"}},
      {"two names where the way ends",
       [&] {
         link("node/node.dat", "../other/node.dat"), file("other/NODE.DAT"), file("other/node.dat");
       },
       kPathFileAccessError,
       {}},
  };
  // qemu-user with a sysroot (-L), as the ARM presets run this test, opens its sysroot for "/",
  // as the walk opens it: an absolute hop cannot be walked there.
  struct stat root = {}, machineRoot = {};
  const int rootFd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const bool rootIsTheMachines =
      rootFd >= 0 && fstat(rootFd, &root) == 0 && stat("/proc/self/root/.", &machineRoot) == 0 &&
      root.st_ino == machineRoot.st_ino && root.st_dev == machineRoot.st_dev;
  if (rootFd >= 0) close(rootFd);
  for (const auto& c : cases) {
    if (c.name == "an absolute hop" && !rootIsTheMachines) continue;
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "node");
    fs::create_directories(dir_ / "other");
    fs::permissions(dir_ / "node", fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(dir_ / "other", fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    c.layOut();
    EXPECT_EQ(openAndMark(dir_ / "node"), c.failure) << c.name;
    EXPECT_EQ(marked(), c.marked) << c.name;
  }
}

}  // namespace
