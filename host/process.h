// How the host hands over the text typed after the program's name.
#pragma once

#include <string>

/// The command tail, unprocessed: what follows the program's name, as one string.
std::string commandTail(int argc, char** argv);
