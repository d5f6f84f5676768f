// Text on its way to the console's output, held until a line ends (or until more would not fit)
// and then sent in as few writes as it takes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Where held text goes: the console's output.
class OutputSink {
 public:
  /// Writes some of `count` bytes and answers how many; 0 with `error` set when it cannot.
  virtual std::size_t sendSome(const char* bytes, std::size_t count, int& error) = 0;

 protected:
  ~OutputSink() = default;  // owned by the console, which lives as long as the process
};

class OutputBuffer {
 public:
  static constexpr std::size_t kSize = 256;

  constexpr explicit OutputBuffer(OutputSink& sink) : sink_(sink) {}

  /// Adds `count` bytes, sending what was held first when they would not fit.
  void append(const char* bytes, std::size_t count) {
    if (used_ + count > sizeof bytes_) return appendPastTheEnd(bytes, count);
    std::memcpy(bytes_ + used_, bytes, count);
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

  OutputSink& sink_;
  int error_ = 0;
  std::size_t used_ = 0;
  char bytes_[kSize];  // only ever read after they are written
};

// An output buffer whose text may be framed, as a terminal's colour is by its escape and the
// reset: every write that carries framed text starts with the frame's open and ends with its
// close, wherever the buffer must send, so that no write leaves its frame open.
class FramedOutput {
 public:
  // The longest frame's open or close, in bytes.
  static constexpr std::size_t kMostFrame = 8;

  constexpr explicit FramedOutput(OutputSink& sink) : buffer_(sink) {}

  /// Frames the text appended from now on in `open` and `close` (kMostFrame bytes at most each,
  /// else no frame); an empty `open` frames nothing. Text held so far keeps its own frame.
  void frame(std::string_view open, std::string_view close);

  /// Adds `count` bytes in the frame set; text that one write could carry whole, with its
  /// frame, goes out in one.
  void append(const char* bytes, std::size_t count);

  /// Adds `count` bytes outside any frame, after the close of the framed text held so far.
  void appendUnframed(const char* bytes, std::size_t count) {
    closeFrame();
    buffer_.append(bytes, count);
  }

  /// Sends everything held, its frame closed.
  void flush() {
    closeFrame();
    buffer_.flush();
  }

  /// The first failure's error code, or 0.
  int error() const { return buffer_.error(); }

  /// Drops what is held, the frame and any failure, for a new output.
  void restart() {
    buffer_.restart();
    inFrame_ = false;
    openLength_ = closeLength_ = 0;
  }

 private:
  void closeFrame() {
    if (inFrame_) buffer_.append(close_, closeLength_);  // its room was kept
    inFrame_ = false;
  }

  OutputBuffer buffer_;
  bool inFrame_ = false;  // the open is held, and room for the close kept
  std::size_t openLength_ = 0;
  std::size_t closeLength_ = 0;
  char open_[kMostFrame];  // only ever read after they are written
  char close_[kMostFrame];
};
