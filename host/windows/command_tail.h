// Where the program's name ends in a Windows command line.
#pragma once

#include <string_view>

/// All that follows the program's name in `commandLine`, unprocessed. The name ends as the C
/// runtime ends argv[0]: a quoted name at its closing quote, a bare one at the first blank or tab.
std::string_view tailAfterProgramName(std::string_view commandLine);
