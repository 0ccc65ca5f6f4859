#pragma once

// Clears the screen, gives the cursor its normal shape, writes message to standard output
// without a line end and ends the program with exit status 255.
[[noreturn]] void fatalError(const char* message);
