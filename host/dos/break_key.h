// Ctrl-Break while the tool runs: a key like any other in the key wait, and never DOS's break.
#pragma once

/// Keeps Ctrl-Break from the kernel's INT 1Bh handler until releaseBreak.
void holdBreak();

/// Forgets a Ctrl-Break pressed since holdBreak, so that DOS shows no "^C", and gives the
/// INT 1Bh handler back; with nothing held it does nothing.
void releaseBreak();
