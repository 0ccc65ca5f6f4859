#pragma once
// The pointing device, as far as the program uses it: whether there is one, and how far it
// moved up or down.

#include <cstdint>

// Whether a pointing device reports to the program; switches its reporting on when so.
bool mouseDriverPresent();
// The driver's speed and double-speed threshold, where the device has such settings.
void setDriverSensitivity(int16_t speed, int16_t threshold);
// Vertical motion since the previous call (positive: toward the user), restarting the count.
// With nothing to report and no key waiting it waits until the terminal has something to
// say, so that a loop polling motion and keys costs no time while the user does nothing.
int16_t readMotionCounter();
