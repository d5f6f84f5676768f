// The node file read on Linux: its locks are advisory and stop no read, so a read never waits.
#include <unistd.h>

#include "host/linux/interrupted_call.h"
#include "host/linux/linux_failure.h"
#include "host/linux/node_path.h"
#include "host/node_reader.h"

namespace {

class LinuxNodeReader final : public NodeReader {
 public:
  NodeOpened open(const char* directory, const char* name) override {
    const NodeOpen opened = openNodeForReading(directory, name);
    fd_ = opened.fd;
    return {opened.found, opened.failure};
  }

  BytesRead readAt(std::uint32_t offset, void* bytes, std::size_t count) override {
    auto* at = static_cast<unsigned char*>(bytes);
    std::size_t got = 0;
    while (got < count) {
      const ssize_t read = retried(::pread, fd_, at + got, count - got, offset + got);
      if (read < 0) return {failureOf(errno, FileStep::kWrite), got};
      if (read == 0) break;  // the file's end
      got += static_cast<std::size_t>(read);
    }
    return {kFileOk, got};
  }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

NodeReader& systemNodeReader() {
  static LinuxNodeReader reader;
  return reader;
}
