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
    const std::size_t sent = sendSome_(bytes, count, error_);
    bytes += sent;
    count -= sent;
  }
}
