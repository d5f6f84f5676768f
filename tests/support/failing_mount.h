// The tests' failing file system (failing_fs), mounted for the length of one test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

class FailingMount {
 public:
  /// Mounts a file system on `mountPoint` that keeps its files in `backing` and fails every
  /// write-back with `syncError` ("EIO", "ENOSPC", "EINTR"), or every lock ("ENOLCK"), or
  /// fails as the other modes of failing_fs.cc say, or fails nothing ("none"). Both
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

// A run of the tool with /HS on the failing file system, and what it must show.
struct WriteBackCase {
  std::string syncError;  // as FailingMount takes it
  std::string screen;
  int status;
};

/// For each case, mounts a failing file system in `dir`, has `run` start the tool with /HS in
/// the node directory on it, and checks the screen, the status and that the words reached the
/// disk. Answers why no such file system can be mounted here, or "" once every case ran.
std::string checkWriteBackRuns(const std::filesystem::path& dir,
                               const std::vector<WriteBackCase>& cases,
                               const std::function<Outcome(const std::string& nodeDir)>& run);
