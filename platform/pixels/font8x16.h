#pragma once
// The screen font of every back-end that draws pixels: 8 x 16 cells in code page 437 order
// (font8x16.cpp says where it comes from and under which licence).

#include <cstdint>

extern const uint8_t font8x16[256][16];
