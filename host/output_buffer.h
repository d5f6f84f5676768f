// Text on its way to the console's output, held until a line ends (or until more would not fit)
// and then sent in as few writes as it takes.
#pragma once

#include <cstddef>
#include <cstring>

class OutputBuffer {
 public:
  // Writes some of `count` bytes and answers how many; 0 with `error` set when it cannot.
  using SendSome = std::size_t (*)(const char* bytes, std::size_t count, int& error);

  constexpr explicit OutputBuffer(SendSome sendSome) : sendSome_(sendSome) {}

  /// Adds `count` bytes, sending what was held first when they would not fit.
  void append(const char* bytes, std::size_t count) {
    if (used_ + count > sizeof bytes_) return appendPastTheEnd(bytes, count);
    std::memcpy(bytes_ + used_, bytes, count);
    used_ += count;
  }

  /// Puts `count` bytes before the held bytes from position `at` on, when they fit; else does
  /// nothing.
  void insert(std::size_t at, const char* bytes, std::size_t count) {
    if (used_ + count > sizeof bytes_) return;
    std::memmove(bytes_ + at + count, bytes_ + at, used_ - at);
    std::memcpy(bytes_ + at, bytes, count);
    used_ += count;
  }

  /// How many bytes are held.
  std::size_t size() const { return used_; }

  /// Sends everything held; after the first failure, everything is dropped.
  void flush();

  /// The first failure's error code, or 0.
  int error() const { return error_; }

  /// Drops what is held and forgets any failure, for a new output.
  void restart() {
    error_ = 0;
    used_ = 0;
  }

 private:
  void appendPastTheEnd(const char* bytes, std::size_t count);
  void send(const char* bytes, std::size_t count);

  SendSome sendSome_;
  int error_ = 0;
  std::size_t used_ = 0;
  char bytes_[256];  // only ever read after they are written
};
