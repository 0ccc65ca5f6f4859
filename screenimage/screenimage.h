#pragma once
// Full-screen pictures packed as byte codes: 32..255 a character, 0..15 a foreground,
// 16..23 a background, 24 the next row, 25 n a run of n + 1 spaces, 26 n c a run of n + 1
// copies of c, 27 the blink bit toggled, 28..31 nothing.

#include <cstdint>

struct ScreenImage {
    const uint8_t* bytes;
    uint16_t length;
};

// Decodes the stream into the page whose first cell is destination (textPage in this
// program). Cells beyond the page's 2000 are not written.
void decodeScreenImage(const uint8_t* source, uint8_t* destination, uint16_t length);

// The pictures the program carries (app/pictures.h reads them from the picture region).
extern ScreenImage menuScreen;
extern ScreenImage exitScreen;
