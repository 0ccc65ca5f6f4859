#pragma once
// What the spooler needs of the terminal: the screen shown before a job goes out, and the
// keyboard live while it waits for the job.

#include <cstdint>

// Shows the page now.
void presentPage();
// Waits at most timeoutMs for the terminal to say something or for fd to be readable, and
// takes in what the terminal says; true when fd is readable or closed.
bool waitForTerminalOr(int fd, int timeoutMs);
// Takes the first waiting key byte that equals key; false when none waits.
bool takeWaitingKey(uint8_t key);
