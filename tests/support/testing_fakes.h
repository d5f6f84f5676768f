// A console and a file that record what the code under test does with them, in one log.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/console.h"
#include "host/file.h"
#include "tool/fatal_error.h"

// One entry a call: "colour 12", "line 2400 baud minimum", "open node.dat", "guard 101 22",
// "write 101 01 00".
using Log = std::vector<std::string>;

class RecordingConsole final : public Console {
 public:
  explicit RecordingConsole(Log& log, bool interactive = false)
      : log_(log), interactive_(interactive) {}

  void setColour(ColourIndex colour) override {
    log_.push_back("colour " + std::to_string(colour));
  }
  void write(std::string_view text) override { pending_ += text; }
  void endLine() override {
    log_.push_back("line " + pending_);
    pending_.clear();
  }
  bool isInteractive() override { return interactive_; }
  void waitForKey(std::string_view prompt) override {
    log_.push_back("text " + pending_ + std::string(prompt));
    pending_.clear();
    log_.push_back("wait for key");
  }
  bool finish() override {
    log_.push_back("finish");
    return true;
  }
  std::string_view outputFailure() override { return failure_; }
  void useStandardError() override { log_.push_back("standard error"); }

  /// Makes outputFailure() answer `failure`.
  void failOutput(std::string failure) { failure_ = std::move(failure); }

 private:
  Log& log_;
  bool interactive_;
  std::string pending_;
  std::string failure_;
};

class RecordingFile final : public File {
 public:
  // `failingCall` counts from 0 the calls that can fail (all but wordsWritten and releaseWords);
  // that call answers
  // `failure`.
  explicit RecordingFile(Log& log, int failingCall = -1, FileFailure failure = kFileOk)
      : log_(log), failingCall_(failingCall), failure_(failure) {}

  FileFailure openForWriting(const char* name) override {
    return record(std::string("open ") + name);
  }
  FileFailure writeAt(std::uint32_t offset, const void* bytes, std::size_t count) override {
    std::string entry = "write " + std::to_string(offset);
    for (std::size_t i = 0; i < count; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", static_cast<const unsigned char*>(bytes)[i]);
      entry += hex;
    }
    return record(entry);
  }
  FileFailure guardWords(std::uint32_t offset, std::uint32_t length) override {
    return record("guard " + std::to_string(offset) + " " + std::to_string(length));
  }
  void wordsWritten() override { log_.push_back("words written"); }
  void releaseWords() override { log_.push_back("release"); }
  FileFailure commit() override { return record("commit"); }
  FileFailure close() override { return record("close"); }

 private:
  FileFailure record(std::string entry) {
    const bool fails = calls_++ == failingCall_;
    log_.push_back(fails ? entry + " FAILS" : entry);
    return fails ? failure_ : kFileOk;
  }

  Log& log_;
  int failingCall_;
  FileFailure failure_;
  int calls_ = 0;
};

// How a run of the code under test ended: the log as it stood, and the fatal error that ended
// it, if one did.
struct Ending {
  Log log;
  std::optional<FatalError> error;
};

/// Runs `code`, which logs into the log it is given, in a child process where raiseFatal ends
/// the process at once, as the program's does: nothing is unwound and no destructor runs.
Ending runInAChild(const std::function<void(Log&)>& code);
