// The read-back: for each node directory named, one line with its floor as the switch that sets
// it, or why it has none.
#pragma once

#include <span>

#include "host/console.h"
#include "host/node_reader.h"

/// Writes to `console` one line for each of `directories` (none: the current one, shown as
/// "."): the directory, its control characters escaped (writeShownName), a colon, and its floor's
/// switch or why there is none, reading through `reader`. True when every directory holds a floor
/// that a switch sets.
bool listFloors(std::span<char* const> directories, Console& console, NodeReader& reader);
