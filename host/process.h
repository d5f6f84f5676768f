// The process as the host starts and ends it: the command tail in, the exit status out.
#pragma once

#include <string_view>

/// The command tail, unprocessed: what follows the program's name, as one string that stays
/// valid for the whole run.
std::string_view commandTail(int argc, char** argv);

/// Ends the process with exit status `status`.
[[noreturn]] void endProcess(int status);
