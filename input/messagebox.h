#pragma once

#include <cstdint>

// A one-line notice in a framed box with the bell, up for delay milliseconds (0: until a
// key), then gone with the screen as it was. col 0 centres it; row is the text's row.
void messageBox(const char* text, int16_t col, int16_t row, int16_t fg, int16_t bg, uint16_t delay);
