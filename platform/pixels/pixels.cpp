// The page as pixels: the cells in the VGA palette and the screen font, drawn frame by frame.

#include "platform/pixels/pixels.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/console.h"
#include "platform/pixels/font8x16.h"

namespace {

// The adapter's cursor: scan lines 13 and 14 of the cell.
constexpr int cursorTop = 13, cursorBottom = 14;

// colour is 0xRRGGBB; x and y are not checked, so callers must stay inside the screen.
void putPixel(uint8_t* rgba, int x, int y, uint32_t colour) {
    uint8_t* pixel = rgba + 4 * (y * screenWidth + x);
    pixel[0] = static_cast<uint8_t>(colour >> 16);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[2] = static_cast<uint8_t>(colour);
    pixel[3] = 0xFF;
}

// The cursor counts from 1, the cells from 0: column 1, row 1 is cell 0.
bool cursorAt(const FrameCursor& cursor, int col, int row) {
    return cursor.visible && cursor.col == col + 1 && cursor.row == row + 1;
}

// A cell's foreground and background as drawn.
struct CellColours {
    uint32_t foreground, background;
};
CellColours coloursOf(uint8_t attribute, Colours colours) {
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    if (!colours.highContrast) return {vgaPalette[fg], vgaPalette[bg]};
    constexpr uint32_t black = 0x000000, white = 0xFFFFFF, yellow = 0xFFFF00;
    // The plain background is tested before light grey, so a mostly light grey screen turns black
    // too. With plainBackground 1, attribute 0x1F gives white on black, 0x70 black on white and
    // 0x4F black on yellow.
    const uint32_t background = bg == 0 || bg == colours.plainBackground ? black
                                : bg == 7                                ? white
                                                                         : yellow;
    // The palette numbers are compared, not the mapped colours, so text stays unseen only where it
    // was: 0x11 is, 0x19 is not.
    return {fg == bg ? background : background == black ? white : black, background};
}

void drawCell(const uint8_t* page, int cell, const FrameCursor& cursor, bool blinkShown,
              uint8_t* rgba, Colours colours) {
    const int col = cell % 80, row = cell / 80;
    const uint8_t glyph = page[2 * cell], attribute = page[2 * cell + 1];
    const auto [foreground, background] = coloursOf(attribute, colours);
    const bool textShown = (attribute & 0x80) == 0 || blinkShown;
    const bool cursorHere = blinkShown && cursorAt(cursor, col, row);
    for (int y = 0; y < cellHeight; ++y) {
        uint8_t bits = textShown ? font8x16[glyph][y] : 0;
        if (cursorHere && y >= cursorTop && y <= cursorBottom) bits = 0xFF;
        // The high bit is the leftmost pixel: bits 0x81 light x 0 and x 7.
        for (int x = 0; x < cellWidth; ++x)
            putPixel(rgba, col * cellWidth + x, row * cellHeight + y,
                     (bits & (0x80 >> x)) != 0 ? foreground : background);
    }
}

// The pixels of whole text rows move as the page's rows did.
void shiftPixels(const RowShift& shift, uint8_t* rgba) {
    constexpr size_t rowPixels = size_t{screenWidth} * cellHeight * 4;
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    // top and bottom count from 1. With top 3, bottom 10 and delta -2, six rows move from row 4 to
    // row 2, counted from 0; rows 8 and 9 keep their old pixels until cells are drawn over them.
    const int rows = shift.bottom - shift.top + 1 - count;
    // A shift as tall as its region moves nothing, and a negative count must not reach the cast to
    // size_t.
    if (count == 0 || rows <= 0) return;
    const int from = shift.delta < 0 ? shift.top - 1 + count : shift.top - 1;
    std::memmove(rgba + rowPixels * static_cast<size_t>(from + shift.delta),
                 rgba + rowPixels * static_cast<size_t>(from),
                 rowPixels * static_cast<size_t>(rows));
}

}  // namespace

uint32_t drawScreen(const Frame& frame, bool blinkShown, uint8_t* rgba, Colours colours) {
    // Shifts go first, as they would carry freshly drawn cells away.
    for (const RowShift& shift : frame.shifts) shiftPixels(shift, rgba);
    uint32_t drawn = 0;
    for (int cell = 0; cell < pageCells; ++cell) {
        const int col = cell % 80, row = cell / 80;
        const uint8_t* before = frame.before[static_cast<size_t>(row)];
        const bool rowChanged = (frame.changedRows & (uint32_t{1} << row)) != 0;
        // blinkShown is not compared, so a change of phase alone draws nothing unless the frame
        // marks the rows, as wholePage does.
        const bool changed =
            (rowChanged &&
             (before == nullptr || std::memcmp(before + 2 * col, frame.page + 2 * cell, 2) != 0)) ||
            cursorAt(frame.cursor, col, row) != cursorAt(frame.cursorBefore, col, row);
        if (!changed) continue;
        drawn |= uint32_t{1} << row;
        drawCell(frame.page, cell, frame.cursor, blinkShown, rgba, colours);
    }
    return drawn;
}

Frame wholePage(const uint8_t* page, const FrameCursor& cursor) {
    // The empty before makes drawScreen draw each row in full; the mask sets bits 0 to 24.
    return Frame{page, {}, (uint32_t{1} << 25) - 1, {}, cursor, FrameCursor{}, true};
}

bool screenBlinks(const uint8_t* page, const FrameCursor& cursor) {
    if (cursor.visible) return true;
    for (int cell = 0; cell < pageCells; ++cell)
        if ((page[2 * cell + 1] & 0x80) != 0) return true;
    return false;
}

uint8_t plainBackgroundOf(const uint8_t* page) {
    std::array<int, 8> counts{};
    for (int cell = 0; cell < pageCells; ++cell) ++counts[(page[2 * cell + 1] >> 4) & 7];
    // On a tie max_element gives the first, so the lower colour number wins.
    return static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}
