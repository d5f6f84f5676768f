// Another program's lock on bytes of node.dat, as a board or another run holds it.
#pragma once

#include <sys/types.h>

#include <filesystem>

// Where dosemu2 lays the lock of TOVIK.COM on its run's byte, 40000000h: it folds an offset with
// either of its top two bits set.
constexpr off_t kDosemuRunByte = 0x10000000;

// Holds a lock on `count` bytes of node.dat from `offset` in a process of its own, as another
// program would, for `seconds`; the lock is taken before the constructor returns.
class Holder {
 public:
  /// Takes a process's lock of `type` (F_RDLCK or F_WRLCK, as fcntl's F_SETLK takes it).
  Holder(const std::filesystem::path& node, off_t offset, off_t count, short type, double seconds);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  /// True once the lock was had.
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};
