#include "host/linux/node_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/linux/linux_failure.h"

namespace {

constexpr int kMostLinks = 40;  // links followed on one way, as the kernel's own walk allows

// The directory that the walk stands in: closed when the walk moves on or ends, but for the one
// it started from, which its caller holds.
class Position {
 public:
  explicit Position(int start) : start_(start), fd_(start) {}
  ~Position() { moveTo(start_); }
  Position(const Position&) = delete;
  Position& operator=(const Position&) = delete;

  int fd() const { return fd_; }
  void moveTo(int next) {
    if (fd_ != start_) ::close(fd_);
    fd_ = next;
  }

 private:
  const int start_;
  int fd_;
};

// Makes `way` the link's `target` followed by `rest` (the way after the link, or null): false
// when that is longer than a path may be.
bool followLink(char (&way)[PATH_MAX], const char* target, std::size_t length, const char* rest) {
  char joined[PATH_MAX];
  const std::size_t restLength = rest == nullptr ? 0 : std::strlen(rest);
  if (length + 1 + restLength >= sizeof joined) return false;
  std::memcpy(joined, target, length);
  joined[length] = '\0';
  if (rest != nullptr) {
    joined[length] = '/';
    std::memcpy(joined + length + 1, rest, restLength + 1);
  }
  std::memcpy(way, joined, sizeof joined);
  return true;
}

// Ends the first part of `way` at its first slash: the way after that slash and any that follow
// it, or null where the part is the last. A part that a slash follows, even a last one, must be
// a directory.
char* cutFirstPart(char* way) {
  char* rest = std::strchr(way, '/');
  if (rest == nullptr) return nullptr;
  *rest++ = '\0';
  while (*rest == '/') ++rest;
  return rest;
}

// kFileOk when `part`, which failed with `error` to open as a directory in `at`, is a link in a
// directory of `user`'s alone; else the failure, as the kernel's own walk would answer it.
FileFailure linkToFollow(int at, const char* part, int error, uid_t user) {
  struct stat here, what;
  if (error == ENOTDIR && ::fstatat(at, part, &what, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(what.st_mode)) {
    error = ELOOP;
  }
  // By the empty name, so that the directory may be the current one, which has no descriptor.
  if (error != ELOOP || ::fstatat(at, "", &here, AT_EMPTY_PATH) != 0) {
    return failureOf(error, FileStep::kOpen);
  }
  return othersMayWrite(here, user) ? kPathFileAccessError : kFileOk;
}

// Opens the last part of a way, `part` in the directory `at`, in any case of its name, as in the
// first directory: into `in`, as openInDirectory.
void openLastPart(int at, const char* part, const Walk& walk, InDirectory& in) {
  const int names = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (names < 0 && errno != EACCES) {
    in.failure = failureOf(errno, FileStep::kOpen);
    return;
  }
  openInDirectory(at, names, part, walk, in);
  if (names >= 0) ::close(names);
}

}  // namespace

// Out of line, as only a node file reached through a way needs its buffers. Every answer is
// `last`, so that it is made where the caller keeps it.
[[gnu::noinline]] InDirectory walkTo(int start, char (&path)[PATH_MAX], int links,
                                     const Walk& walk) {
  InDirectory last;
  char* way = path;  // the way still to go
  Position at(start);
  for (;;) {
    char* part = way;
    if (*part == '/') {
      const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (root < 0) {
        last.failure = failureOf(errno, FileStep::kOpen);
        return last;
      }
      at.moveTo(root);
      while (*part == '/') ++part;
    }
    char* rest = cutFirstPart(part);
    if (rest == nullptr) {
      if (*part == '\0') part = const_cast<char*>(".");  // a directory: refused at the open
      last = InDirectory();
      openLastPart(at.fd(), part, walk, last);
      if (!last.link) return last;
      part = last.name;
    } else {
      const int next = ::openat(at.fd(), part, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next >= 0) {
        at.moveTo(next);
        way = rest;
        continue;
      }
      const FileFailure failure = linkToFollow(at.fd(), part, errno, walk.user);
      if (failure != kFileOk) {
        last.failure = failure;
        return last;
      }
    }
    // `part` is a link in a directory of this user's alone: its target, then the rest.
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(at.fd(), part, target, sizeof target);
    if (length < 0) {
      last.failure = failureOf(errno, FileStep::kOpen);
      return last;
    }
    if (++links > kMostLinks || !followLink(path, target, static_cast<std::size_t>(length), rest)) {
      last.failure = kPathFileAccessError;
      return last;
    }
    way = path;
  }
}

InDirectory openThroughLink(int dir, const char* name, const Walk& walk) {
  char path[PATH_MAX];
  const ssize_t length = ::readlinkat(dir, name, path, sizeof path - 1);
  if (length < 0) {
    InDirectory failed;
    failed.failure = failureOf(errno, FileStep::kOpen);
    return failed;
  }
  path[length] = '\0';
  return walkTo(dir, path, 1, walk);
}
