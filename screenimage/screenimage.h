#pragma once
// Full-screen pictures packed as byte codes: 32..255 a character, 0..15 a foreground,
// 16..23 a background, 24 the next row, 25 n a run of n + 1 spaces, 26 n c a run of n + 1
// copies of c, 27 the blink bit toggled, 28..31 nothing.

#include <cstdint>

struct ScreenImage {
    const uint8_t* bytes;
    uint16_t length;
};

// Decodes the stream into the page from the cell at destination (the first cell of the page
// in this program). Cells beyond the page are not written.
void decodeScreenImage(const uint8_t* source, uint8_t* destination, uint16_t length);

extern const ScreenImage menuScreen;
extern const ScreenImage exitScreen;
