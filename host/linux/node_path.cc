#include "host/linux/node_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/linux/linux_failure.h"
#include "host/linux/node_dir.h"
#include "host/linux/node_walk.h"

namespace {

// Opens the node file `name` in the current directory as `walk` says: see openNodeForWriting.
// The directory is held open, so that the names read in it and the file opened are in the same
// directory. One that may be entered but not read is searched as chooseUnlistedName says.
InDirectory openHere(const char* name, const Walk& walk) {
  InDirectory in;
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool readable = dir >= 0;
  if (!readable && errno == EACCES) dir = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    in.failure = failureOf(errno, FileStep::kOpen);
    return in;
  }
  openInDirectory(dir, readable ? dir : -1, name, walk, in);
  if (in.link) in = openThroughLink(dir, in.name, walk);
  ::close(dir);
  return in;
}

}  // namespace

FileFailure openNodeForWriting(const char* name, int& fd) {
  const InDirectory in = openHere(name, {::geteuid(), true});
  fd = in.fd;
  return in.failure;
}

NodeOpened openNodeForReading(const char* directory, const char* name, int& fd) {
  // The directory named is walked as a link's way is, from the current one, name and all.
  fd = -1;
  char path[PATH_MAX];
  const std::size_t length = std::strlen(directory), nameLength = std::strlen(name);
  if (length == 0 || length + 1 + nameLength >= sizeof path) {
    return {NodeFound::kFailed, failureOf(length == 0 ? ENOENT : ENAMETOOLONG, FileStep::kOpen)};
  }
  std::memcpy(path, directory, length);
  path[length] = '/';
  std::memcpy(path + length + 1, name, nameLength + 1);
  const InDirectory in = walkTo(AT_FDCWD, path, 0, {::geteuid(), false});
  if (in.failure != kFileOk) {
    return {in.found, in.found == NodeFound::kFailed ? in.failure : kFileOk};
  }
  fd = in.fd;
  return {NodeFound::kOpened, kFileOk};
}
