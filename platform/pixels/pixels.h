#pragma once
// The page as pixels, for every back-end that draws them (the web page's canvas today; a
// window of its own tomorrow): each frame drawn where it changed, in the VGA palette and the
// screen font, with the adapter's blink and cursor.

#include <cstdint>

#include "platform/core/frame.h"

inline constexpr int cellWidth = 8, cellHeight = 16;
inline constexpr int screenWidth = 80 * cellWidth, screenHeight = 25 * cellHeight;
inline constexpr int screenPixelBytes = screenWidth * screenHeight * 4;

// Draws a frame into rgba (screenWidth x screenHeight pixels, four bytes each in canvas order:
// red, green, blue, opacity) in the VGA palette and the screen font: its shifts move the
// pixels' rows, then the cells of its changed rows that differ from before (all of a row not
// known) and the cells the cursor leaves and enters are drawn. Attribute bit 7 is blink, as on
// the adapter: blinkShown chooses the phase, in which blinking text and the cursor (an
// underline in its cell's colour) show; in the other only the backgrounds do. The rows drawn,
// bit r for row r (0-based).
uint32_t drawScreen(const Frame& frame, bool blinkShown, uint8_t* rgba);
// The frame that draws the whole page.
Frame wholePage(const uint8_t* page, const FrameCursor& cursor);
// Whether anything on the screen blinks, so that it needs both phases.
bool screenBlinks(const uint8_t* page, const FrameCursor& cursor);
