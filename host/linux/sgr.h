// Palette colours as ANSI (ECMA-48) select-graphic-rendition foregrounds. sgr.cc also answers
// consoleHighBytes() (host/console.h): UTF-8, with ECMA-48's C1 controls.
#pragma once

#include "host/console.h"

/// The SGR parameter that draws `colour` as the foreground: 30 to 37, or 90 to 97 when bright.
int sgrForeground(ColourIndex colour);

/// True when a terminal with these NO_COLOR and TERM values (null: unset) takes colour: not
/// when NO_COLOR is set to anything but an empty string, nor when TERM is unset or "dumb".
bool terminalTakesColour(const char* noColour, const char* term);
