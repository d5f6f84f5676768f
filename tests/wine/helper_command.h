// What the Windows test helpers share: their own words, and the command line they run.
#pragma once

#include <string>
#include <string_view>

/// Word `index` (from 0) of this helper's command line after its name.
std::string helperWord(int index);

/// Runs the command line that follows the helper's first `words` words, on this process's
/// console and standard handles, and answers its exit status (125 when it cannot start). Given
/// `endAfter`, one still running that many milliseconds after its own code began is ended there
/// with TerminateProcess, as `taskkill /f` ends it, and answers 124.
int runCommandAfter(int words, unsigned long endAfter = 0xFFFFFFFF);

/// Runs the command line that follows the helper's first `words` words as runCommandAfter does,
/// and ends it with TerminateProcess, answering 124, once `file` exists.
int runCommandUntilFileExists(int words, const std::string& file);
