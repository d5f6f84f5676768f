// The console on Windows: console attributes for colour, the console input API for the key wait.
#include <windows.h>

#include <cstdlib>

#include "host/console.h"
#include "host/output_buffer.h"
#include "host/windows/console_attribute.h"

namespace {

// Standard input, for the key wait's handler.
HANDLE gInput = nullptr;
volatile LONG gEnded = 0;  // a Ctrl-C, Ctrl-Break or closing came in the wait, the pause too

// Ctrl-C, Ctrl-Break and the console's closing end the key wait as a key does, so that the run
// ends as every reported run ends: with its status, and the console as it found it. A closing
// console is held until the run has ended, which the system waits a few seconds for.
BOOL WINAPI endTheWait(DWORD event) {
  InterlockedExchange(&gEnded, 1);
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

// Drops every input record waiting, however many: true when a Ctrl-C was among them, as a key,
// which it is only where the input mode leaves Ctrl-C to the program (`keys`); else the records
// are only flushed, as a Ctrl-C is an event then.
bool dropTypedKeys(bool keys) {
  bool ctrlC = false;
  // Only the records waiting now: input that never stops coming cannot hold the run here.
  DWORD waiting = 0;
  if (!keys || !GetNumberOfConsoleInputEvents(gInput, &waiting)) waiting = 0;
  while (waiting > 0) {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputA(gInput, records, waiting < 64 ? waiting : 64, &count) || count == 0) {
      break;
    }
    waiting -= count < waiting ? count : waiting;
    for (DWORD i = 0; i < count; ++i) {
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.AsciiChar == 3) {
        ctrlC = true;
      }
    }
  }
  FlushConsoleInputBuffer(gInput);
  return ctrlC;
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
    InterlockedExchange(&gEnded, 0);
    DWORD inputMode;
    const bool console = GetConsoleMode(gInput, &inputMode) != 0;
    if (console) SetConsoleCtrlHandler(endTheWait, TRUE);
    write(prompt);
    out_.flush();
    if (!console) return;
    // The input mode stays as found, so that no ending, TerminateProcess included, can leave it
    // changed: the console's input events are raw whatever the mode, and no key read as one is
    // echoed or edited; Ctrl-C, where the mode makes it an event rather than a key, ends the
    // wait through endTheWait.
    Sleep(kKeyWaitPauseMilliseconds);
    // The keys typed so far are dropped; but a Ctrl-C among them, as an event or as a key, ends
    // the wait as one typed after the pause does: a Ctrl-C is never lost. The event is looked
    // for after the drop, which may have taken the key that its handler wrote.
    const bool typed = dropTypedKeys((inputMode & ENABLE_PROCESSED_INPUT) == 0);
    const bool ended = typed || InterlockedCompareExchange(&gEnded, 0, 0) != 0;
    INPUT_RECORD record;
    DWORD count = 0;
    while (!ended && ReadConsoleInputA(gInput, &record, 1, &count) && count == 1) {
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    // The handler goes first, so that no key it writes is left for the next program.
    SetConsoleCtrlHandler(endTheWait, FALSE);
    FlushConsoleInputBuffer(gInput);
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
    // Where the text will start, and whether the console wraps it at a row's end.
    CONSOLE_SCREEN_BUFFER_INFO before;
    DWORD mode = 0;
    const bool placed =
        coloured_ && GetConsoleScreenBufferInfo(output_, &before) && GetConsoleMode(output_, &mode);
    DWORD written = 0;
    const BOOL ok = WriteFile(output_, bytes, static_cast<DWORD>(count), &written, nullptr);
    if (!ok || written == 0) {
      // A write that succeeds with nothing written leaves the last error as it was.
      const DWORD failure = ok ? ERROR_WRITE_FAULT : GetLastError();
      error = static_cast<int>(failure != 0 ? failure : ERROR_WRITE_FAULT);
      return 0;
    }
    if (placed) colourWritten(before, (mode & ENABLE_WRAP_AT_EOL_OUTPUT) != 0, written);
    return written;
  }

  // Gives the cells that `count` bytes just written took the colour set, counted from where the
  // cursor stood `before` the write: one cell a byte, as coloured text is the tool's own
  // printable ASCII. The cursor after the write is no measure of them alone: without the wrap it
  // stops in the row, and a console that holds a wrap back leaves it on a full row's last cell.
  // (A wrap still held back before the write looks like a cursor on that cell, and is taken so.)
  void colourWritten(const CONSOLE_SCREEN_BUFFER_INFO& before, bool wraps, std::size_t count) {
    const long width = before.dwSize.X;
    const long column = before.dwCursorPosition.X;
    long start = before.dwCursorPosition.Y * width + column;
    long cells = static_cast<long>(count);
    if (!wraps) {
      // The text keeps to its row: past its end Windows writes each byte over the row's last
      // cell, and wine goes round again from the write's first cell. Nothing scrolls.
      if (cells > width - column) cells = width - column;
    } else {
      // The text runs on across rows, and the buffer scrolls up a row each time the cursor
      // passes its last: the rows that the cursor's row falls short of the text's end by.
      CONSOLE_SCREEN_BUFFER_INFO after;
      if (!GetConsoleScreenBufferInfo(output_, &after)) return;
      long end = start + cells;
      if (end % width == 0 && after.dwCursorPosition.X == width - 1) --end;  // a wrap held back
      const long scrolled = end / width - after.dwCursorPosition.Y;
      if (scrolled > 0) start -= scrolled * width;
      if (start < 0) {  // its first rows scrolled out of the buffer
        cells += start;
        start = 0;
      }
    }
    if (cells <= 0) return;
    const COORD at = {static_cast<SHORT>(start % width), static_cast<SHORT>(start / width)};
    DWORD coloured = 0;
    FillConsoleOutputAttribute(output_, colourAttributes_, static_cast<DWORD>(cells), at,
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

// Bytes 80h-9Fh are mostly letters in the ANSI and OEM code pages (Š and Ž in 1250 and 1252, é
// in 437), but a code page may leave some undefined (81h, 8Dh, 8Fh, 90h and 9Dh in 1252), which
// the console turns into the C1 controls of the same numbers: those, and any byte that is a C1
// control there, are controls. Output in UTF-8 (code page 65001) carries C1 controls as such.
const HighBytes& consoleHighBytes() {
  static HighBytes high;
  const UINT shown = GetConsoleOutputCP();  // 0 without a console
  const UINT page = shown != 0 ? shown : GetACP();
  high = {page == CP_UTF8, {}};
  if (high.utf8) return high;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    if (IsDBCSLeadByteEx(page, static_cast<BYTE>(byte))) continue;  // a letter's first byte
    const char narrow = static_cast<char>(byte);
    wchar_t wide = 0;
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &narrow, 1, &wide, 1) != 1 ||
        (wide >= 0x80 && wide <= 0x9F)) {
      high.controls[(byte - 0x80) >> 3] |= static_cast<unsigned char>(1 << (byte & 7));
    }
  }
  return high;
}

Console& systemConsole() {
  static WindowsConsole console;
  return console;
}
