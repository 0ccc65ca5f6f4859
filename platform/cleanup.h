#pragma once
// What something unfinished leaves behind, put right when a signal ends the program: the
// export's temporary file, a print job's processes. Each step is safe in a signal handler;
// the terminal's ending-signal handler and every way out of a back-end run them all.

using CleanupStep = void (*)();

// Adds a step, once: adding one that is there already changes nothing. Not from a handler.
void addCleanupStep(CleanupStep step);
// Runs every step added, in the order added; safe in a signal handler.
void runCleanupSteps();
