#include "host/linux/node_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/linux/linux_failure.h"
#include "host/linux/signal_mask.h"

static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8,
              "a 32-bit build needs _FILE_OFFSET_BITS=64, or a share's inodes fail every fstat");

bool othersMayWrite(const struct stat& directory, uid_t user) {
  return directory.st_uid != user || (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

namespace {

// True when `a` and `b` are the same name but for the case of ASCII letters.
bool sameIgnoringCase(const char* a, const char* b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (; *a != '\0' && lower(*a) == lower(*b); ++a, ++b) {
  }
  return *a == '\0' && *b == '\0';
}

// The names like the node file's in one directory: how many, or why they could not be read.
struct NamesLike {
  int count;
  int error;  // 0, or the errno of the failed read
};

// The names in the directory `dir` that are `name` in some case: DOS programs under DOSBox make
// NODE.DAT, where a Linux program would look for node.dat. The first goes into `first`. Read
// with the kernel's own call into a buffer on the stack, as the C library's directory stream
// would take one from the heap.
NamesLike countNamesLike(int dir, const char* name, char (&first)[256]) {
  alignas(dirent64) char entries[2048];
  int count = 0;
  ssize_t length;
  while ((length = ::getdents64(dir, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (!sameIgnoringCase(entry->d_name, name)) continue;
      if (count++ == 0) std::strcpy(first, entry->d_name);
    }
  }
  return {count, length < 0 ? errno : 0};
}

// Gives root's new file `fd`, made for its owner alone, to the owner and group of the directory
// `here` that others write, then gives it its mode: 0666 less the umask `mask`, but always its
// owner's reading and writing, group write where the directory grants it, never everyone's
// write. So nobody but root may open it before it is the board's, and the board may write it
// after. False, with errno, where it is not the board's: its status unknown, or the change of its
// owner refused. A file system without owners (a FAT stick mounted for the board) shows the new
// file as the board's already, so it is asked for no change.
bool giveToDirectoryOwner(int fd, const struct stat& here, mode_t mask) {
  struct stat file;
  if (::fstat(fd, &file) != 0) return false;
  if ((here.st_uid != file.st_uid || here.st_gid != file.st_gid) &&
      ::fchown(fd, here.st_uid, here.st_gid) != 0) {
    return false;
  }
  mode_t mode = (0666 & ~mask) | S_IRUSR | S_IWUSR;
  if (here.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  mode &= ~static_cast<mode_t>(S_IWOTH);
  if (mode != (file.st_mode & 0777)) {
    [[maybe_unused]] const int ignored = ::fchmod(fd, mode);  // no modes: it stays its owner's
  }
  return true;
}

// The name by which the kernel opens or links the file that a descriptor holds.
struct ProcPath {
  char text[32];
};

// "/proc/self/fd/" and `fd` in decimal.
ProcPath procPathOf(int fd) {
  static constexpr char kPrefix[] = "/proc/self/fd/";
  char digits[12];
  char* start = digits + sizeof digits;
  *--start = '\0';
  unsigned rest = static_cast<unsigned>(fd);
  do {
    *--start = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  ProcPath path;
  std::memcpy(path.text, kPrefix, sizeof kPrefix - 1);
  std::memcpy(path.text + sizeof kPrefix - 1, start,
              static_cast<std::size_t>(digits + sizeof digits - start));
  return path;
}

// Gives the unnamed file `fd` the name `name` in `dir`: 0, or -1 with errno (EEXIST where
// another took the name first). Through /proc, as any user may link so; where /proc is missing,
// by the descriptor itself, which the kernel allows root.
int linkUnnamed(int fd, int dir, const char* name) {
  if (::linkat(AT_FDCWD, procPathOf(fd).text, dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", dir, name, AT_EMPTY_PATH);
}

// Root's new `name` in `dir`, made unnamed, given to the board (see giveToDirectoryOwner), and
// only then named: no moment of the run, SIGKILL's included, leaves a node.dat that is root's.
// -1 with errno EOPNOTSUPP where the file system makes no unnamed files (EISDIR on a kernel
// that knows none), EEXIST where another took the name, else the failure.
int createUnnamed(int dir, const char* name, int flags, const struct stat& here, mode_t mask) {
  const int created = ::openat(dir, ".", (flags & ~O_NOFOLLOW) | O_TMPFILE, 0600);
  if (created < 0) {
    if (errno == EISDIR) errno = EOPNOTSUPP;
    return -1;
  }
  if (!giveToDirectoryOwner(created, here, mask)) {
    const int refused = errno == EOPNOTSUPP ? EPERM : errno;  // not "no unnamed files"
    ::close(created);  // unnamed, it is gone with its descriptor
    errno = refused;
    return -1;
  }
  if (linkUnnamed(created, dir, name) == 0) return created;
  const int error = errno;
  ::close(created);
  // A link refused where the file system makes unnamed files but cannot name them (ENOENT with
  // no /proc and no right to link by descriptor): made by name instead.
  errno = error == ENOENT ? EOPNOTSUPP : error;
  return -1;
}

// Takes back the file `created` that was made as `name` in `dir` and could not be given away:
// its name goes, unless another file stands there by now. -1, with the errno that refused it.
int removeCreated(int created, int dir, const char* name) {
  const int refused = errno;
  struct stat made, named;
  const bool known = ::fstat(created, &made) == 0;
  const bool same = known && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    made.st_dev == named.st_dev && made.st_ino == named.st_ino;
  ::close(created);  // first: some file systems only hide a name whose file is still open
  if (!known || same) ::unlinkat(dir, name, 0);
  errno = refused;
  return -1;
}

// Creates `name` in `dir`, whose status is `here` and which others may write, never anywhere
// else. Root's new file is the board's before it has a name where the file system allows it;
// where it does not, it is given away before any signal may end the run and before it is judged,
// so that only SIGKILL in that moment may leave one that only root may write. One that cannot be
// given away is not left: -1, with the errno that refused it.
int createWhereOthersWrite(int dir, const char* name, int flags, const struct stat& here,
                           uid_t user) {
  if (user != 0) return ::openat(dir, name, flags | O_CREAT | O_EXCL, 0666);
  const KernelSignals saved = blockSignals(kAllSignals);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int created = createUnnamed(dir, name, flags, here, mask);
  if (created < 0 && errno == EOPNOTSUPP) {
    created = ::openat(dir, name, flags | O_CREAT | O_EXCL, 0600);
    if (created >= 0 && !giveToDirectoryOwner(created, here, mask)) {
      created = removeCreated(created, dir, name);
    }
  }
  const int error = errno;
  setSignalMask(saved);
  errno = error;
  return created;
}

// Opens `name` in `dir`, whose status is `here`, with `flags`, creating it when absent; where
// others may write `dir` (`shared`), only as createWhereOthersWrite creates. -1 with errno.
int openOrCreate(int dir, const char* name, int flags, const struct stat& here, bool shared,
                 uid_t user) {
  if (!shared) return ::openat(dir, name, flags | O_CREAT, 0666);
  int opened = ::openat(dir, name, flags);
  if (opened < 0 && errno == ENOENT) {
    opened = createWhereOthersWrite(dir, name, flags, here, user);
    if (opened < 0 && errno == EEXIST) opened = ::openat(dir, name, flags);  // made meanwhile
  }
  return opened;
}

// True when `a` and `b` are the status of one file.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Keeps `opened` as the node file on `in.fd` when it is one: a regular file, of one name where
// others may write its directory (`shared`), on a descriptor above the standard streams, and,
// where `seen` is given, the file that it says. Else closes it.
void keepNodeFile(int opened, bool shared, InDirectory& in, const struct stat* seen = nullptr) {
  struct stat file;
  const bool known = ::fstat(opened, &file) == 0;
  if (!known || !S_ISREG(file.st_mode) || (shared && file.st_nlink > 1) ||
      (seen != nullptr && !sameFile(*seen, file))) {
    if (known && S_ISDIR(file.st_mode)) in.found = NodeFound::kDirectory;
    ::close(opened);
    in.failure = kPathFileAccessError;  // a device, a FIFO, a socket, or a name for another file
    return;
  }
  if (opened <= STDERR_FILENO) {
    // A standard stream was closed: keep screen text from ever landing in the node file.
    const int high = ::fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(opened);
    if (high < 0) {
      in.failure = failureOf(error, FileStep::kOpen);
      return;
    }
    opened = high;
  }
  in.fd = opened;
}

// Records in `in` the failure `error` of the open of `in.name` in a directory that others may
// write when `shared`: a link there is followed only by the walk, and only where they may not.
void openFailed(int error, bool shared, InDirectory& in) {
  in.link = error == ELOOP && !shared;
  if (error == ENOENT) in.found = NodeFound::kNone;
  in.failure = failureOf(error, FileStep::kOpen);
}

// Opens `in.name` in `dir` for reading, into `in` as openWithoutFollowing, once it is known to be
// a regular file: no FIFO's waiting writer is let through by the open, no device is opened. The
// name is opened for its path alone and looked at, then that file itself is opened through
// /proc; where /proc is missing, the name again, kept only when it is still that file.
void openForReading(int dir, bool shared, InDirectory& in) {
  const int path = ::openat(dir, in.name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (path < 0) return openFailed(errno, shared, in);
  struct stat seen;
  if (::fstat(path, &seen) != 0) {
    const int error = errno;
    ::close(path);
    return openFailed(error, shared, in);
  }
  if (!S_ISREG(seen.st_mode)) {
    ::close(path);
    if (S_ISLNK(seen.st_mode)) return openFailed(ELOOP, shared, in);
    if (S_ISDIR(seen.st_mode)) in.found = NodeFound::kDirectory;
    in.failure = kPathFileAccessError;  // a device, a FIFO or a socket
    return;
  }
  int opened = ::open(procPathOf(path).text, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (opened < 0 && errno == ENOENT) {
    opened = ::openat(dir, in.name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  }
  const int error = errno;
  ::close(path);
  if (opened < 0) return openFailed(error, shared, in);
  keepNodeFile(opened, shared, in, &seen);
}

// Opens the file `in.name` in `dir` as `walk` says, into `in`, never through a link: `in.link`
// says that the name is one, which only the walk may follow, and only where only the walk's
// user may write `dir`.
void openWithoutFollowing(int dir, const Walk& walk, InDirectory& in) {
  struct stat here;
  if (::fstat(dir, &here) != 0) {
    in.failure = failureOf(errno, FileStep::kOpen);
    return;
  }
  const bool shared = othersMayWrite(here, walk.user);
  if (!walk.write) return openForReading(dir, shared, in);
  // Non-blocking, so that a FIFO or a device of that name fails instead of hanging.
  const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
  const int opened = openOrCreate(dir, in.name, flags, here, shared, walk.user);
  if (opened < 0) return openFailed(errno, shared, in);
  keepNodeFile(opened, shared, in);
}

// In a directory that cannot be listed, where only names asked for by themselves are found:
// `in.name` as it is and in upper case, as DOS programs make it. The one that is there becomes
// `in.name`; false, with the failure in `in`, where both are, as two files.
bool chooseUnlistedName(int dir, InDirectory& in) {
  char upper[sizeof in.name];
  std::size_t i = 0;
  for (; in.name[i] != '\0'; ++i) {
    const char c = in.name[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  upper[i] = '\0';
  if (std::strcmp(upper, in.name) == 0) return true;
  struct stat asNamed, inUpperCase;
  const bool named = ::fstatat(dir, in.name, &asNamed, AT_SYMLINK_NOFOLLOW) == 0;
  if (::fstatat(dir, upper, &inUpperCase, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (!named) {
    std::strcpy(in.name, upper);
    return true;
  }
  if (sameFile(asNamed, inUpperCase)) return true;  // a file system that ignores case
  in.failure = kPathFileAccessError;
  in.found = NodeFound::kTwoNames;
  return false;
}

}  // namespace

void openInDirectory(int dir, int names, const char* name, const Walk& walk, InDirectory& in) {
  if (std::strlen(name) >= sizeof in.name) {
    in.failure = failureOf(ENAMETOOLONG, FileStep::kOpen);
    return;
  }
  std::strcpy(in.name, name);
  if (names >= 0) {
    const NamesLike like = countNamesLike(names, name, in.name);
    if (like.error != 0) {
      in.failure = failureOf(like.error, FileStep::kOpen);
      return;
    }
    // Two names in different cases: the board may read either, so no word could be trusted.
    if (like.count > 1) {
      in.failure = kPathFileAccessError;
      in.found = NodeFound::kTwoNames;
      return;
    }
  } else if (!chooseUnlistedName(dir, in)) {
    return;
  }
  openWithoutFollowing(dir, walk, in);
}
