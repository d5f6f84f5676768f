// The tests' failing file system (failing_fs), mounted for the length of one test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

class FailingMount {
 public:
  /// Mounts a file system on `mountPoint` that keeps its files in `backing` and fails every
  /// write-back with `syncError` ("EIO", "ENOSPC", or "none" for a working one). Both
  /// directories are made here.
  FailingMount(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
               const std::string& syncError);
  /// Unmounts it and waits for its process.
  ~FailingMount();

  FailingMount(const FailingMount&) = delete;
  FailingMount& operator=(const FailingMount&) = delete;

  /// Why it could not be mounted here; empty once it is mounted.
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path mountPoint_;
  pid_t pid_ = -1;
  bool mounted_ = false;
  std::string problem_;
};
