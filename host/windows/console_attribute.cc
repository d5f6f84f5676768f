#include "host/windows/console_attribute.h"

unsigned short withForeground(unsigned short attributes, ColourIndex colour) {
  // The console keeps the palette's own order, so the index is the foreground nibble.
  return static_cast<unsigned short>((attributes & ~0x000Fu) | (colour & 0x0F));
}
