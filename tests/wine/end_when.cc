// Test helper for Windows: runs a command line, and ends it with TerminateProcess, as `taskkill
// /f` does, once a file exists. Usage: end_when FILE PROGRAM [ARGUMENTS]. So a test ends a run
// at a moment that it has seen come, such as a prompt on the screen, where a delay would only
// make the moment likely. It answers the program's exit status, 124 when it ended the program,
// or 125 when the program cannot start.
#include "tests/wine/helper_command.h"

int main() { return runCommandUntilFileExists(1, helperWord(0)); }
