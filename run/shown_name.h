// A directory's name as the read-back shows it: each control character a visible escape, so that
// a name can neither move the cursor, set a title nor start a line of its own.
#pragma once

#include "host/console.h"

/// Writes the NUL-terminated `name` to `console` with each byte of a control character as `\`
/// and three octal digits: C0 and DEL always; where the console takes `high` bytes as UTF-8, C1
/// (a byte 80h-9Fh outside valid UTF-8, or the UTF-8 of U+0080-U+009F), else each byte that
/// `high` marks a control. Every other byte, a backslash too, as it stands.
void writeShownName(Console& console, const char* name, const HighBytes& high);
