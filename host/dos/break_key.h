// Ctrl-Break while the tool runs: a key like any other in the key wait, and never DOS's break.
#pragma once

/// Keeps Ctrl-Break from the kernel's INT 1Bh handler until releaseBreak.
void holdBreak();

/// Forgets the Ctrl-C and Ctrl-Break pressed since holdBreak, the keys in the BIOS buffer too,
/// so that neither the shell nor the batch's next program meets one, and gives the INT 1Bh
/// handler back; with nothing held it does nothing.
void releaseBreak();
