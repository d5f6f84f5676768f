// The console on a POSIX host: standard output, ANSI colours on a terminal, termios key wait.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/console.h"
#include "host/posix/sgr.h"

namespace {

constexpr char kResetForeground[] = "\033[39m";

// What a signal during the key wait must put back before the process ends.
termios gSavedModes;
volatile sig_atomic_t gResetColourOnSignal = 0;

void restoreAndDie(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  if (gResetColourOnSignal) {
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, kResetForeground, 5);
  }
  ::raise(signal);  // the handler was reset to the default on entry, so this ends the process
}

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

class PosixConsole final : public Console {
 public:
  PosixConsole() {
    // A reader that has gone away must fail a write, not kill the run before the flags are in.
    ::signal(SIGPIPE, SIG_IGN);
    terminal_ = ::isatty(STDOUT_FILENO) == 1;
  }

  void setColour(ColourIndex colour) override {
    if (!terminal_) return;
    const int sgr = sgrForeground(colour);
    const char escape[] = {'\033', '[', static_cast<char>('0' + sgr / 10),
                           static_cast<char>('0' + sgr % 10), 'm'};
    append(escape, sizeof escape);
    coloured_ = true;
  }

  void write(std::string_view text) override { append(text.data(), text.size()); }

  void endLine() override {
    append("\n", 1);
    flush();
  }

  bool isInteractive() override { return terminal_ && ::isatty(STDIN_FILENO) == 1; }

  void waitForKey() override {
    flush();
    if (::tcgetattr(STDIN_FILENO, &gSavedModes) != 0) return;
    gResetColourOnSignal = coloured_;
    struct sigaction ending = {};
    ending.sa_handler = restoreAndDie;
    ending.sa_flags = SA_RESETHAND;
    sigemptyset(&ending.sa_mask);
    struct sigaction previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
      ::sigaction(kEndingSignals[i], &ending, &previous[i]);
    }

    termios raw = gSavedModes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);  // Ctrl-C is a key too
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    const timespec pause = {0, 500L * 1000 * 1000};  // half a second
    ::nanosleep(&pause, nullptr);
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    char key;
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }

    // Flushing drops the rest of a key that sends several bytes, such as an arrow.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedModes);
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
      ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
  }

  bool finish() override {
    if (coloured_) append(kResetForeground, sizeof kResetForeground - 1);
    flush();
    if (error_ != 0) {
      std::fprintf(stderr, "tovik: cannot write to standard output: %s\n", std::strerror(error_));
    }
    return error_ == 0;
  }

 private:
  void append(const char* bytes, std::size_t count) {
    if (used_ + count > sizeof buffer_) flush();
    if (count > sizeof buffer_) {
      send(bytes, count);
      return;
    }
    std::memcpy(buffer_ + used_, bytes, count);
    used_ += count;
  }

  void flush() {
    send(buffer_, used_);
    used_ = 0;
  }

  // Writes everything, or remembers the first failure and drops all output after it.
  void send(const char* bytes, std::size_t count) {
    while (count > 0 && error_ == 0) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
      if (written < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      bytes += written;
      count -= static_cast<std::size_t>(written);
    }
  }

  bool terminal_ = false;
  bool coloured_ = false;
  int error_ = 0;
  std::size_t used_ = 0;
  char buffer_[256] = {};
};

}  // namespace

Console& systemConsole() {
  static PosixConsole console;
  return console;
}
