// Palette colours as ANSI (ECMA-48) select-graphic-rendition foregrounds.
#pragma once

#include "host/console.h"

/// The SGR parameter that draws `colour` as the foreground: 30 to 37, or 90 to 97 when bright.
int sgrForeground(ColourIndex colour);
