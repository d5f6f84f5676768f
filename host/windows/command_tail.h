// Where the program's name ends in a Windows command line.
#pragma once

#include <string>
#include <string_view>

/// All that follows the program's name in `commandLine`, unprocessed. The name ends as the C
/// runtime ends argv[0]: a quoted name at its closing quote, a bare one at the first blank or tab.
std::string_view tailAfterProgramName(std::string_view commandLine);

/// `commandLine` in single bytes: each ASCII character as itself, and each UTF-16 unit outside
/// ASCII as '?', so that no look-alike of a switch's character (a fullwidth digit, a division
/// slash) reads as that character, as Windows' best fit to the code page would make it.
std::string asciiOnly(std::wstring_view commandLine);
