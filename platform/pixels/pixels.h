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
//
// High contrast, for readers who ask for it, draws every cell in two colours of the most
// contrast: white on black where its background is black or the screen's plain one (the
// colour most of its cells have), black on white where it is light grey, black on yellow
// where it is another colour (a hit, a selection), so that what the colours marked stays
// marked; text in its own background's colour stays unseen.
struct Colours {
    bool highContrast = false;
    uint8_t plainBackground = 0;  // 0-7
    bool operator==(const Colours&) const = default;
};
uint32_t drawScreen(const Frame& frame, bool blinkShown, uint8_t* rgba, Colours colours = {});
// The background colour (0-7) that most cells of the page have.
uint8_t plainBackgroundOf(const uint8_t* page);
// The frame that draws the whole page.
Frame wholePage(const uint8_t* page, const FrameCursor& cursor);
// Whether anything on the screen blinks, so that it needs both phases.
bool screenBlinks(const uint8_t* page, const FrameCursor& cursor);
