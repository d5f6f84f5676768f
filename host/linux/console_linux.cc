// The console on Linux: standard output, ANSI colours on a terminal, termios key wait.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/console.h"
#include "host/linux/interrupted_call.h"
#include "host/linux/sgr.h"
#include "host/linux/signal_mask.h"
#include "host/output_buffer.h"

namespace {

constexpr char kResetForeground[] = "\033[39m";

// What a signal that ends the key wait must put back first: the terminal's modes.
termios gSavedModes;

void restoreAndDie(int signal) {
  ::tcflush(STDIN_FILENO, TCIFLUSH);  // the keys typed in the wait were the run's, not the shell's
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  ::raise(signal);  // the handler was reset to the default on entry, so this ends the process
}

// While it lives, every signal that would end the key wait puts the terminal back first, but
// one ignored from the start (nohup); those the C library keeps for itself are held back instead.
class EndingSignals {
 public:
  EndingSignals() {
    struct sigaction ending = {};
    ending.sa_handler = restoreAndDie;
    ending.sa_flags = SA_RESETHAND;
    sigemptyset(&ending.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (!endsTheProcess(signal)) continue;
      if (::sigaction(signal, nullptr, &previous_[signal]) != 0) {
        held_ |= signalBit(signal);
        continue;
      }
      taken_[signal] =
          previous_[signal].sa_handler == SIG_DFL && ::sigaction(signal, &ending, nullptr) == 0;
    }
    savedMask_ = blockSignals(held_);
  }
  ~EndingSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
      if (taken_[signal]) ::sigaction(signal, &previous_[signal], nullptr);
    }
    setSignalMask(savedMask_);
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  /// The signals held back instead of handled.
  KernelSignals held() const { return held_; }

 private:
  struct sigaction previous_[NSIG];
  bool taken_[NSIG] = {};
  KernelSignals held_ = 0;
  KernelSignals savedMask_ = 0;
};

// Drops every key typed so far: true when a Ctrl-C, the terminal's `interrupt` key, was among
// them, as one typed after the pause would end the wait, so that a Ctrl-C is never lost.
bool dropTypedKeys(cc_t interrupt) {
  bool interrupted = false;
  // Only the keys waiting now: a line that never stops bringing bytes cannot hold the run here.
  int waiting = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) waiting = 0;
  char keys[64];
  while (waiting > 0) {
    const std::size_t wanted = waiting < 64 ? static_cast<std::size_t>(waiting) : sizeof keys;
    const ssize_t got = ::read(STDIN_FILENO, keys, wanted);
    if (got <= 0) break;
    if (interrupt != _POSIX_VDISABLE &&
        std::memchr(keys, interrupt, static_cast<std::size_t>(got)) != nullptr) {
      interrupted = true;
    }
    waiting -= static_cast<int>(got);
  }
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  return interrupted;
}

// Takes the rest of a key that sends several bytes (an arrow: ESC [ A), which a slow line brings
// a byte at a time: each byte that follows within a tenth of a second, for a second at the most.
void takeRestOfKey() {
  const double end = secondsNow() + 1;
  pollfd wait = {STDIN_FILENO, POLLIN, 0};
  char byte;
  while (secondsNow() < end && ::poll(&wait, 1, 100) > 0 && ::read(STDIN_FILENO, &byte, 1) > 0) {
  }
}

// Waits for a key on standard input, or until one of the signals held back is sent.
void waitForKeyOrSignal(KernelSignals held) {
  // A terminal opened non-blocking may answer that no key is there after all: then wait again.
  const int heldSent = held == 0 ? -1 : signalDescriptor(held);
  pollfd waits[] = {{STDIN_FILENO, POLLIN, 0}, {heldSent, POLLIN, 0}};
  while (::poll(waits, 2, -1) >= 0 || errno == EINTR) {
    if (waits[1].revents != 0) break;
    if (waits[0].revents == 0) continue;
    char key;
    const ssize_t got = ::read(STDIN_FILENO, &key, 1);
    if (got > 0 && key == '\033') takeRestOfKey();
    if (got >= 0 || (errno != EINTR && errno != EAGAIN)) break;
  }
  if (heldSent >= 0) ::close(heldSent);
}

// Writes to `fd` once it takes bytes again, where a caller left it non-blocking and it has no
// room now (EAGAIN): waits for room a tenth of a second at a time, for kMostInterruptedSeconds
// at the most, so that a line and its colour's reset still go out whole.
[[gnu::noinline, gnu::cold]] ssize_t writeWhenThereIsRoom(int fd, const char* bytes,
                                                          std::size_t count) {
  const double deadline = secondsNow() + kMostInterruptedSeconds;
  ssize_t written;
  do {
    pollfd room = {fd, POLLOUT, 0};
    ::poll(&room, 1, 100);
    written = retried(::write, fd, bytes, count);
  } while (written < 0 && errno == EAGAIN && secondsNow() < deadline);
  return written;
}

class LinuxConsole final : public Console, OutputSink {
 public:
  LinuxConsole() {
    // A reader that has gone away, or a file of the screen past the limit of a file's size
    // (ulimit -f), must fail a write, not kill the run before the flags are in.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    terminal_ = ::isatty(STDOUT_FILENO) == 1;
    colour_ = terminal_ && terminalTakesColour(std::getenv("NO_COLOR"), std::getenv("TERM"));
  }

  // Every write that carries text of a colour starts with the colour's escape and ends with the
  // reset: the terminal is never left coloured between writes, and no ending of the run, SIGKILL
  // included, leaves it so. Text held so far keeps the colour it was written in.
  void setColour(ColourIndex colour) override {
    if (!colour_) return;
    const int sgr = sgrForeground(colour);
    const char escape[] = {'\033', '[', static_cast<char>('0' + sgr / 10),
                           static_cast<char>('0' + sgr % 10), 'm'};
    out_.frame({escape, sizeof escape}, {kResetForeground, sizeof kResetForeground - 1});
  }

  void write(std::string_view text) override { out_.append(text.data(), text.size()); }

  void endLine() override {
    out_.appendUnframed("\n", 1);
    out_.flush();
  }

  bool isInteractive() override { return terminal_ && ::isatty(STDIN_FILENO) == 1; }

  void waitForKey(std::string_view prompt) override {
    out_.flush();
    if (::tcgetattr(STDIN_FILENO, &gSavedModes) != 0) {
      write(prompt);
      out_.flush();
      return;
    }
    const EndingSignals signals;  // given back last: one held back then ends the run

    termios raw = gSavedModes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);  // Ctrl-C is a key too
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // Only now the prompt: a key typed once it shows is never echoed.
    write(prompt);
    out_.flush();

    const timespec pause = {kKeyWaitPauseMilliseconds / 1000,
                            kKeyWaitPauseMilliseconds % 1000 * 1000L * 1000};
    ::nanosleep(&pause, nullptr);
    // A key, or one of the signals held back, which ends the run once the terminal is back.
    if (!dropTypedKeys(gSavedModes.c_cc[VINTR])) waitForKeyOrSignal(signals.held());

    // Flushing drops the rest of a key that sends several bytes, such as an arrow.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSavedModes);
  }

  bool finish() override {
    out_.flush();
    return out_.error() == 0;
  }

  std::string_view outputFailure() override { return std::strerror(out_.error()); }

  void useStandardError() override {
    output_ = STDERR_FILENO;
    colour_ = false;
    out_.restart();
  }

 private:
  std::size_t sendSome(const char* bytes, std::size_t count, int& error) override {
    ssize_t written = retried(::write, output_, bytes, count);
    if (written < 0 && errno == EAGAIN) written = writeWhenThereIsRoom(output_, bytes, count);
    if (written <= 0) {
      error = written < 0 ? errno : EIO;
      return 0;
    }
    return static_cast<std::size_t>(written);
  }

  int output_ = STDOUT_FILENO;  // until a failed run's report needs standard error
  bool terminal_ = false;
  bool colour_ = false;  // the terminal takes escape sequences
  FramedOutput out_{*this};
};

// Made before main, not on first use: a local static would bring the C++ runtime's guard and
// exception machinery into the start of every run.
LinuxConsole gConsole;

}  // namespace

Console& systemConsole() { return gConsole; }
