// Palette colours as Windows console character attributes.
#pragma once

#include "host/console.h"

/// `attributes` with its foreground nibble set to `colour`; the background and the rest stay.
unsigned short withForeground(unsigned short attributes, ColourIndex colour);
