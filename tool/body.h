// The tool's one run: banner, switch, node file, then the confirmation or the list of switches.
#pragma once

#include <string_view>

#include "host/console.h"
#include "host/file.h"

/// Runs the tool once over `commandTail`, writing its screen to `console` and the flags of a
/// recognised switch to "node.dat" through `file`; true when it set a floor, false when it
/// listed the switches. A FatalError from the node file leaves it at once; the body catches
/// nothing.
bool runBody(std::string_view commandTail, Console& console, File& file);
