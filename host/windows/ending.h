// How a run on Windows ends when it is told to: Ctrl-C and Ctrl-Break end it at once with status
// 1, but never between its words, where they are held until the last; a closing console, a
// log-off or a shutdown waits for the last word, then the system ends the process. The one
// console handler only notes the event and ends the run where the words allow it, so that no
// event is ever lost or ends a run in its words, whatever moment it comes at.
#pragma once

/// Puts the handler in place: the first, so that every later one (the key wait's) is asked
/// before it. Called once, before main, for each program (process_windows.cc).
bool handleEndings();

/// From here until leaveWords(), an ending waits for the words to be written.
void enterWords();

/// After the last word: a Ctrl-C or Ctrl-Break that came meanwhile ends the run now, status 1.
void leaveWords();
