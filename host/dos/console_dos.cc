// The console on DOS: the BIOS with the palette's attributes on the screen, DOS handle 1
// when standard output goes elsewhere, the BIOS keyboard for the key wait.
#include <new>

#include "host/console.h"
#include "host/dos/break_key.h"
#include "host/dos/dos_calls.h"
#include "host/dos/dos_errors.h"
#include "host/output_buffer.h"

namespace {

constexpr unsigned kConsoleInput = 0x01;
constexpr unsigned kConsoleOutput = 0x02;
constexpr unsigned kPauseTicks = ticksIn(kKeyWaitPauseMilliseconds);

bool isConsole(unsigned handle, unsigned bit) {
  const unsigned info = dosDeviceInfo(handle);
  return (info & (kIsDevice | bit)) == (kIsDevice | bit);
}

class DosConsole final : public Console, OutputSink {
 public:
  // From the run's first line, Ctrl-Break never reaches the kernel, so that none is left for the
  // shell after the run; it is a key in the key wait. endProcess gives INT 1Bh back.
  DosConsole() { holdBreak(); }

  void setColour(ColourIndex colour) override {
    if (!onScreen()) return;
    // The background and blink bits stay as they were at the cursor when the run began.
    attribute_ = (attribute_ & 0xF0) | (colour & 0x0F);
  }

  void write(std::string_view text) override {
    if (!onScreen()) {
      out_.append(text.data(), text.size());
      return;
    }
    for (char c : text) {
      biosWriteCell(c, attribute_);
      biosTeletype(c);
    }
  }

  void endLine() override {
    if (!onScreen()) {
      out_.append("\r\n", 2);
      out_.flush();
      return;
    }
    biosTeletype('\r');
    biosTeletype('\n');
  }

  bool isInteractive() override { return onScreen() && isConsole(0, kConsoleInput); }

  void waitForKey(std::string_view prompt) override {
    // The BIOS reads keys without echo, so none typed from now on shows. Ctrl-C and Ctrl-Break
    // are keys here too, and DOS sees neither.
    write(prompt);
    TicksWaited pause;
    pause.start();
    while (pause.now() < kPauseTicks) releaseTimeSlice();
    while (biosKeyWaiting()) biosReadKey();
    // The time slice goes to the other programs of a multitasker for the whole wait.
    while (!biosKeyWaiting()) releaseTimeSlice();
    biosReadKey();
  }

  bool finish() override {
    out_.flush();
    return out_.error() == 0;
  }

  std::string_view outputFailure() override { return {}; }  // DOS has no texts for its codes

  void useStandardError() override {
    outputHandle_ = 2;
    screen_ = kNo;
    out_.restart();
  }

 private:
  // True when standard output is the console; the first call also reads the attribute there.
  bool onScreen() {
    if (screen_ == kUnknown) {
      screen_ = isConsole(1, kConsoleOutput) ? kYes : kNo;
      if (screen_ == kYes) attribute_ = biosAttributeAtCursor();
    }
    return screen_ == kYes;
  }

  std::size_t sendSome(const char* bytes, std::size_t count, int& error) override {
    const DosAnswer answer = dosWrite(outputHandle_, bytes, count);
    if (answer.failed || answer.value == 0) {
      error = static_cast<int>(answer.failed ? answer.value : kDosDiskFull);  // nothing written
      return 0;
    }
    return answer.value;
  }

  unsigned outputHandle_ = 1;  // standard output, until a failed run's report needs standard error
  enum { kUnknown, kYes, kNo } screen_ = kUnknown;
  unsigned attribute_ = 0x07;
  OutputBuffer out_{*this};
};

}  // namespace

// Code page 437 has letters at 80h-9Fh (Ç ü é ... ƒ) that names hold; no DOS console obeys them.
const HighBytes& consoleHighBytes() {
  static constexpr HighBytes kLetters = {false, {}};  // code page 437's, all of them
  return kLetters;
}

Console& systemConsole() {
  // Made on first use in zeroed memory, so that the program carries no image of its buffer.
  alignas(DosConsole) static unsigned char storage[sizeof(DosConsole)];
  static DosConsole* console = new (storage) DosConsole;
  return *console;
}
