// The interrupt handlers of TOVIK.COM, and what they note.
#pragma once

extern "C" {
/// INT 23h, and 1Bh in the key wait: returns as if no key had been pressed.
void tovikBreakHandler();
/// INT 24h: notes the critical error in tovikCriticalError and answers Fail.
void tovikCriticalHandler();
/// 13h plus the critical error's code, as DOS's extended errors number it, or 0 for none.
extern volatile unsigned short tovikCriticalError;
}
