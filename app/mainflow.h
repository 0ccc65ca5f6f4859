#pragma once

#include <cstdint>

struct TextWindow;

extern int16_t mousePresent;
extern TextWindow* docWindow;     // rows 4 to 25: the document
extern TextWindow* statusWindow;  // row 2 with its bevels: the key legend and the figure

// The program from start to end.
void runProgram();
