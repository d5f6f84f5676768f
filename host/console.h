// The console as the tool sees it: coloured lines out, one key in.
#pragma once

#include <string_view>

// A foreground colour of the 16-colour text palette, in its DOS order (0 black .. 15 white).
using ColourIndex = int;

// How long the key wait pauses after its prompt before it drops the keys typed until then.
constexpr int kKeyWaitPauseMilliseconds = 500;

class Console {
 public:
  /// Sets the foreground colour of the text written afterwards; the background stays.
  virtual void setColour(ColourIndex colour) = 0;

  /// Writes `text` as it stands, with no line end.
  virtual void write(std::string_view text) = 0;

  /// Ends the current line.
  virtual void endLine() = 0;

  /// Writes `text`, then a line end.
  void writeLine(std::string_view text) {
    write(text);
    endLine();
  }

  /// True when both standard input and standard output are the console.
  virtual bool isInteractive() = 0;

  /// Shows `prompt`, pauses kKeyWaitPauseMilliseconds, discards the keys typed until then, and
  /// waits for one key, which is not shown. No key typed after the prompt appears is shown.
  virtual void waitForKey(std::string_view prompt) = 0;

  /// Resets the colour when one was set; false when any text failed to reach its output.
  virtual bool finish() = 0;

  /// Why the output failed, in the system's words; empty where the system gives none.
  virtual std::string_view outputFailure() = 0;

  /// Sends the text written from now on to standard error instead, with no colour.
  virtual void useStandardError() = 0;

 protected:
  // Never deleted through this interface: the host's console lives as long as the process, and
  // needs nothing done at exit.
  ~Console() = default;
};

/// The console of this process: its standard input and output.
Console& systemConsole();

// How the console takes the bytes 80h-FFh of a name: as UTF-8, or each as a character of a code
// page, where some may be controls.
struct HighBytes {
  bool utf8;                   // UTF-8, whose U+0080-U+009F, raw or encoded, are C1 controls
  unsigned char controls[16];  // else a bit for each byte 80h-FFh that is a control, or no letter
};

/// How the console of this process takes the bytes 80h-FFh.
const HighBytes& consoleHighBytes();
