// A file system for the tests that fails where a dying disk does: every call passes through to
// a backing directory, but the write-back of a file's data (fsync, fdatasync) fails with the
// error named on the command line, as a disk that takes a write into the cache and then
// refuses it. "ENOLCK" makes one that refuses every lock, as NFS without its lock daemon does;
// "lock-EIO" one whose every lock call fails with EIO, "lock-EINTR" one that answers it with
// EINTR, "lock-EAGAIN" one that says another holds every lock; "byte-without-locks" one that
// answers "no locks" (EINVAL) for the run's byte far past the end and that another holds the
// words; "slow-lock" one whose every lock call takes 2 s to say that another holds it;
// "interrupted-write" one that answers EINTR to every write; "half-write" one whose writes store
// one byte at most; "short-write" one whose writes store one byte less than asked and refuse a
// write of one byte as a full disk; "high-inodes" one whose inode numbers lie above 2^32, as on a
// CIFS share of a Windows server; "slow-open" one that takes 5 s to open a file that exists;
// "slow-close" one that takes 4 s to close one; "slow-write" one whose every write stores its
// bytes, then takes a second to return, and whose sync takes a second too; "slow-failing-write"
// one whose writes take a second as well, and which refuses any at offset 103 with EIO; "slow-sync"
// one that takes 4 s to put a file's data on its disk unless the caller is interrupted, and makes
// the file "syncing" as each sync begins; "slow-unlock" one that grants every lock and takes 4 s to
// let go of some of a file's bytes (not of the whole file, as every close does), unless the caller
// is interrupted meanwhile, as a share that honours interrupts answers at once: it makes the file
// "unlocking" in the backing directory as each such unlock begins; "two-links" one that says every
// file has a second name, and lets owners be changed; "one-owner" a working one whose every file
// shows the owner and group of BACKING itself, as a FAT stick mounted for one user shows them;
// "none" a working one. Elsewhere no file's owner can be changed.
//
// Usage: failing_fs BACKING MOUNTPOINT EIO|ENOSPC|EINTR|ENOLCK|lock-EIO|lock-EINTR|lock-EAGAIN|
//        byte-without-locks|slow-lock|interrupted-write|half-write|short-write|high-inodes|
//        slow-open|slow-close|slow-write|slow-failing-write|slow-sync|slow-unlock|two-links|
//        one-owner|none
// It stays in the foreground until the mount point is unmounted.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string gBacking;
int gSyncError = 0;
int gLockError = 0;
std::string gMode;
constexpr ino_t kHighInodes = ino_t{1} << 33;

std::string backing(const char* path) { return gBacking + path; }

int result(int value) { return value < 0 ? -errno : value; }

int getAttributes(const char* path, struct stat* status, fuse_file_info* info) {
  const int answer = info ? result(::fstat(static_cast<int>(info->fh), status))
                          : result(::lstat(backing(path).c_str(), status));
  if (gMode == "high-inodes") status->st_ino += kHighInodes;
  if (gMode == "two-links" && S_ISREG(status->st_mode)) status->st_nlink = 2;
  struct stat owner;
  if (gMode == "one-owner" && ::stat(gBacking.c_str(), &owner) == 0) {
    status->st_uid = owner.st_uid;
    status->st_gid = owner.st_gid;
  }
  return answer;
}

int readDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
  DIR* dir = ::opendir(backing(path).c_str());
  if (!dir) return -errno;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat status = {};
    status.st_ino = entry->d_ino + (gMode == "high-inodes" ? kHighInodes : 0);
    fill(buffer, entry->d_name, &status, 0, {});
  }
  ::closedir(dir);
  return 0;
}

int openFile(const char* path, fuse_file_info* info) {
  if (gMode == "slow-open") ::sleep(5);
  const int fd = ::open(backing(path).c_str(), info->flags);
  if (fd < 0) return -errno;
  info->fh = static_cast<uint64_t>(fd);
  return 0;
}

int createFile(const char* path, mode_t mode, fuse_file_info* info) {
  const int fd = ::open(backing(path).c_str(), info->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  info->fh = static_cast<uint64_t>(fd);
  return 0;
}

int readFile(const char*, char* bytes, size_t count, off_t offset, fuse_file_info* info) {
  return result(static_cast<int>(::pread(static_cast<int>(info->fh), bytes, count, offset)));
}

int writeFile(const char*, const char* bytes, size_t count, off_t offset, fuse_file_info* info) {
  if (gMode == "interrupted-write") return -EINTR;
  if (gMode == "half-write" && count > 1) count = 1;
  if (gMode == "short-write" && count == 1) return -ENOSPC;
  if (gMode == "short-write" && count > 1) --count;
  if (gMode == "slow-failing-write") {
    ::sleep(1);
    if (offset == 103) return -EIO;
  }
  const int written =
      result(static_cast<int>(::pwrite(static_cast<int>(info->fh), bytes, count, offset)));
  if (gMode == "slow-write") ::sleep(1);
  return written;
}

int releaseFile(const char*, fuse_file_info* info) {
  ::close(static_cast<int>(info->fh));
  return 0;
}

// The close of a descriptor: it succeeds, as close() does on a disk whose write-back fails.
int flushFile(const char*, fuse_file_info*) {
  if (gMode == "slow-close") ::sleep(4);
  return 0;
}

// Waits up to `seconds`, cut short when the kernel says that the caller was interrupted (which
// another thread of the loop reads): -EINTR then, else 0.
int waitUnlessInterrupted(int seconds) {
  for (int step = 0; step < seconds * 100 && !fuse_interrupted(); ++step) ::usleep(10 * 1000);
  return fuse_interrupted() ? -EINTR : 0;
}

int syncFile(const char*, int, fuse_file_info* info) {
  if (gSyncError) return -gSyncError;
  if (gMode == "slow-write") ::sleep(1);
  if (gMode == "slow-sync") {
    ::close(::open(backing("/syncing").c_str(), O_WRONLY | O_CREAT, 0644));
    if (const int interrupted = waitUnlessInterrupted(4)) return interrupted;
  }
  return result(::fsync(static_cast<int>(info->fh)));
}

int truncateFile(const char* path, off_t size, fuse_file_info* info) {
  if (info) return result(::ftruncate(static_cast<int>(info->fh), size));
  return result(::truncate(backing(path).c_str(), size));
}

int unlinkFile(const char* path) { return result(::unlink(backing(path).c_str())); }
int makeDirectory(const char* path, mode_t mode) {
  return result(::mkdir(backing(path).c_str(), mode));
}
int removeDirectory(const char* path) { return result(::rmdir(backing(path).c_str())); }
int changeMode(const char* path, mode_t mode, fuse_file_info*) {
  return result(::chmod(backing(path).c_str(), mode));
}
int refuseLock(const char*, fuse_file_info*, int, struct flock* range) {
  if (gMode == "slow-lock") ::sleep(2);
  if (gMode == "byte-without-locks" && range->l_start >= (off_t{1} << 30)) return -EINVAL;
  return -gLockError;
}

// "slow-unlock": every lock granted; the unlock of some bytes taken slowly, cut short only when
// the kernel says that the caller was interrupted, which another thread of the loop reads.
int slowUnlock(const char*, fuse_file_info*, int command, struct flock* range) {
  if (command == F_GETLK) {
    range->l_type = F_UNLCK;
    return 0;
  }
  if (range->l_type != F_UNLCK || range->l_len == 0) return 0;
  ::close(::open(backing("/unlocking").c_str(), O_WRONLY | O_CREAT, 0644));
  return waitUnlessInterrupted(4);
}

// Files keep the owner they were made with, as on a FAT file system mounted for one user; but
// for "two-links", which passes the change through.
int changeOwner(const char* path, uid_t owner, gid_t group, fuse_file_info* info) {
  if (gMode != "two-links") return -EPERM;
  if (info) return result(::fchown(static_cast<int>(info->fh), owner, group));
  return result(::lchown(backing(path).c_str(), owner, group));
}
int changeTimes(const char* path, const timespec times[2], fuse_file_info*) {
  return result(::utimensat(AT_FDCWD, backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// The inode numbers that getattr and readdir give are the ones the kernel shows.
void* start(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  config->readdir_ino = 1;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: failing_fs BACKING MOUNTPOINT MODE\n");
    return 2;
  }
  gBacking = argv[1];
  const std::string error = argv[3];
  gMode = error;
  gSyncError = error == "EIO" ? EIO : error == "ENOSPC" ? ENOSPC : error == "EINTR" ? EINTR : 0;
  gLockError = error == "ENOLCK"       ? ENOLCK
               : error == "lock-EIO"   ? EIO
               : error == "lock-EINTR" ? EINTR
               : error == "lock-EAGAIN" || error == "byte-without-locks" || error == "slow-lock"
                   ? EAGAIN
                   : 0;

  fuse_operations operations = {};
  operations.getattr = getAttributes;
  operations.readdir = readDirectory;
  operations.open = openFile;
  operations.create = createFile;
  operations.read = readFile;
  operations.write = writeFile;
  operations.release = releaseFile;
  operations.flush = flushFile;
  operations.fsync = syncFile;
  operations.truncate = truncateFile;
  operations.unlink = unlinkFile;
  operations.mkdir = makeDirectory;
  operations.rmdir = removeDirectory;
  operations.chmod = changeMode;
  operations.chown = changeOwner;
  operations.utimens = changeTimes;
  if (gLockError != 0) operations.lock = refuseLock;  // else the kernel keeps the locks
  if (gMode == "slow-unlock") operations.lock = slowUnlock;
  operations.init = start;

  // In the foreground, one thread; the kernel asks no permission questions of its own. A slow
  // unlock or sync needs a second thread, which reads the kernel's word that its caller was
  // interrupted.
  char name[] = "failing_fs", foreground[] = "-f", single[] = "-s";
  char* fuseArgs[] = {name, foreground, argv[2], single, nullptr};
  const bool oneThread = gMode != "slow-unlock" && gMode != "slow-sync";
  return fuse_main(oneThread ? 4 : 3, fuseArgs, &operations, nullptr);
}
