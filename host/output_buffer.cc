#include "host/output_buffer.h"

#include <cstring>

// Kept out of line: every line the tool writes fits the buffer, so a run never comes here.
void OutputBuffer::appendPastTheEnd(const char* bytes, std::size_t count) {
  flush();
  if (count > sizeof bytes_) {
    send(bytes, count);
    return;
  }
  std::memcpy(bytes_, bytes, count);
  used_ = count;
}

void OutputBuffer::flush() {
  send(bytes_, used_);
  used_ = 0;
}

void OutputBuffer::send(const char* bytes, std::size_t count) {
  while (count > 0 && error_ == 0) {
    const std::size_t sent = sink_.sendSome(bytes, count, error_);
    bytes += sent;
    count -= sent;
  }
}

void FramedOutput::frame(std::string_view open, std::string_view close) {
  closeFrame();
  if (open.size() > kMostFrame || close.size() > kMostFrame) open = {};
  std::memcpy(open_, open.data(), open.size());
  std::memcpy(close_, close.data(), close.size());
  openLength_ = open.size();
  closeLength_ = open.empty() ? 0 : close.size();
}

void FramedOutput::append(const char* bytes, std::size_t count) {
  if (openLength_ == 0) return buffer_.append(bytes, count);
  if (count == 0) return;  // no text, so no frame
  // Text that one write could carry whole, with its frame, waits for a write of its own.
  const std::size_t frame = openLength_ + closeLength_;
  const std::size_t held = buffer_.size() + (inFrame_ ? closeLength_ : frame);
  if (held + count > OutputBuffer::kSize && frame + count <= OutputBuffer::kSize) flush();
  for (;;) {
    if (!inFrame_) {
      if (buffer_.size() + frame >= OutputBuffer::kSize) flush();  // room for a byte framed
      buffer_.append(open_, openLength_);
      inFrame_ = true;
    }
    std::size_t part = OutputBuffer::kSize - buffer_.size() - closeLength_;
    if (part > count) part = count;
    buffer_.append(bytes, part);
    bytes += part;
    count -= part;
    if (count == 0) return;
    flush();
  }
}
