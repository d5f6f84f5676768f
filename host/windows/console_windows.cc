// The console on Windows: console attributes for colour, the console input API for the key wait.
#include <windows.h>

#include <cstdlib>

#include "host/console.h"
#include "host/output_buffer.h"
#include "host/windows/console_attribute.h"

namespace {

// Standard input, for the key wait's handler.
HANDLE gInput = nullptr;

// Ctrl-C, Ctrl-Break and the console's closing end the key wait as a key does, so that the run
// ends as every reported run ends: with its status, and the console as it found it. A closing
// console is held until the run has ended, which the system waits a few seconds for.
BOOL WINAPI endTheWait(DWORD event) {
  INPUT_RECORD key = {};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = TRUE;
  key.Event.KeyEvent.wRepeatCount = 1;
  DWORD written = 0;
  WriteConsoleInputA(gInput, &key, 1, &written);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  Sleep(INFINITE);
  return TRUE;
}

class WindowsConsole final : public Console, OutputSink {
 public:
  WindowsConsole() {
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    console_ = GetConsoleScreenBufferInfo(output_, &info) != 0;
    if (console_) attributes_ = info.wAttributes;
    const char* noColour = std::getenv("NO_COLOR");  // set to anything but "": no colour
    colour_ = console_ && (noColour == nullptr || noColour[0] == '\0');
  }

  void setColour(ColourIndex colour) override {
    if (!colour_) return;
    out_.flush();  // the colour applies from here on, not to text still buffered
    colourAttributes_ = withForeground(attributes_, colour);
    coloured_ = true;
  }

  void write(std::string_view text) override { out_.append(text.data(), text.size()); }

  void endLine() override {
    // The line's own cells are coloured before the line ends, in a write of their own.
    const bool coloured = coloured_;
    if (coloured) out_.flush();
    coloured_ = false;
    out_.append("\r\n", 2);
    out_.flush();
    coloured_ = coloured;
  }

  bool isInteractive() override {
    DWORD mode;
    return console_ && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  }

  void waitForKey(std::string_view prompt) override {
    out_.flush();
    gInput = GetStdHandle(STD_INPUT_HANDLE);
    DWORD inputMode;
    if (!GetConsoleMode(gInput, &inputMode)) {
      write(prompt);
      out_.flush();
      return;
    }
    SetConsoleCtrlHandler(endTheWait, TRUE);
    // Raw keys: no line editing, no echo, and Ctrl-C is a key like any other.
    SetConsoleMode(gInput, inputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                           ENABLE_PROCESSED_INPUT));
    // Only now the prompt: a key typed once it shows is never echoed.
    write(prompt);
    out_.flush();
    Sleep(kKeyWaitPauseMilliseconds);
    FlushConsoleInputBuffer(gInput);
    INPUT_RECORD record;
    DWORD count = 0;
    while (ReadConsoleInputA(gInput, &record, 1, &count) && count == 1) {
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    FlushConsoleInputBuffer(gInput);
    SetConsoleMode(gInput, inputMode);
    SetConsoleCtrlHandler(endTheWait, FALSE);
  }

  bool finish() override {
    out_.flush();
    return out_.error() == 0;
  }

  std::string_view outputFailure() override {
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(out_.error()), 0, reason_, sizeof reason_, nullptr);
    while (length > 0 && (reason_[length - 1] == '\r' || reason_[length - 1] == '\n')) --length;
    return {reason_, length};
  }

  void useStandardError() override {
    output_ = GetStdHandle(STD_ERROR_HANDLE);
    colour_ = coloured_ = false;
    out_.restart();
  }

 private:
  // Writes some of the bytes, then gives the cells they were written to the colour set, in
  // every write the buffer makes. The console's own attributes are never changed: a run ended
  // at any moment, TerminateProcess and Ctrl-C included, leaves them as it found them, and text
  // written after it takes them.
  std::size_t sendSome(const char* bytes, std::size_t count, int& error) override {
    DWORD written = 0;
    const BOOL ok = WriteFile(output_, bytes, static_cast<DWORD>(count), &written, nullptr);
    if (!ok || written == 0) {
      // A write that succeeds with nothing written leaves the last error as it was.
      const DWORD failure = ok ? ERROR_WRITE_FAULT : GetLastError();
      error = static_cast<int>(failure != 0 ? failure : ERROR_WRITE_FAULT);
      return 0;
    }
    if (coloured_) colourLast(written);
    return written;
  }

  // Gives the `count` cells just written the colour set.
  void colourLast(std::size_t count) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output_, &info)) return;
    // The text ends where the cursor now stands, wherever a scroll has moved it.
    const long width = info.dwSize.X;
    const long end = info.dwCursorPosition.Y * width + info.dwCursorPosition.X;
    const long start = end > static_cast<long>(count) ? end - static_cast<long>(count) : 0;
    const COORD at = {static_cast<SHORT>(start % width), static_cast<SHORT>(start / width)};
    DWORD coloured = 0;
    FillConsoleOutputAttribute(output_, colourAttributes_, static_cast<DWORD>(end - start), at,
                               &coloured);
  }

  HANDLE output_ = nullptr;  // standard output, or standard error for a report it could not take
  bool console_ = false;
  bool colour_ = false;  // the console's attributes may be changed
  bool coloured_ = false;
  WORD attributes_ = 0;        // as the run found them, which the console keeps
  WORD colourAttributes_ = 0;  // the same with the colour set
  char reason_[256];           // the system's words for a failed output
  OutputBuffer out_{*this};
};

}  // namespace

// Bytes 80h-9Fh are letters in every ANSI and OEM code page (Š and Ž in 1250 and 1252, é in 437);
// only output in UTF-8 (code page 65001) can carry C1 controls.
bool consoleTakesC1Controls() {
  const UINT page = GetConsoleOutputCP();  // 0 without a console
  return (page != 0 ? page : GetACP()) == CP_UTF8;
}

Console& systemConsole() {
  static WindowsConsole console;
  return console;
}
