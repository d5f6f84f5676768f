// The process as the host starts and ends it: the command tail in, the exit status out.
#pragma once

#include <span>
#include <string_view>

/// The command tail, unprocessed: what follows the program's name, as one string that stays
/// valid for the whole run.
std::string_view commandTail(int argc, char** argv);

/// The arguments after the program's name, each a string of its own, split as the host's own
/// programs split them: on DOS, the command tail at its blanks and tabs.
std::span<char* const> commandArguments(int argc, char** argv);

/// Ends the process with exit status `status`.
[[noreturn]] void endProcess(int status);
