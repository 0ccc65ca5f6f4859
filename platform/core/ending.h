#pragma once
// The core's own: the ending (ending.cpp) as its waits call it.

// Ctrl+C while the size notice stands: the way out the notice offers, as the system's own
// interrupt would end the program.
[[noreturn]] void endByInterrupt();
