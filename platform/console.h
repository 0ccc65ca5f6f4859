#pragma once
// The colour text adapter and the console, as the program sees them: what every back-end
// shares. The logic writes cells straight into textPage; platform/backend.h says what a
// back-end supplies around it.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

#include "data/codepages.h"

// The adapter's memory: the visible page at offset 0, the second page 4096 bytes on.
inline constexpr int pageCells = 2000;
inline constexpr int pageBytes = 2 * pageCells;
extern uint8_t adapterMemory[8192];
inline uint8_t* const textPage = adapterMemory;
inline uint8_t* const secondPage = adapterMemory + 4096;

// The character set the adapter's font draws, the code page of the viewer's text: set at
// start-up, before anything is shown.
extern CodePage adapterCodePage;

// The adapter's sixteen colours as 0xRRGGBB, in its own order (blue, green, red, intensity).
inline constexpr std::array<uint32_t, 16> vgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The rows of the visible page written since the screen last took it, bit r for row r
// (0-based): the core looks for changes in these alone. Whatever writes into textPage marks
// the rows it wrote.
extern uint32_t rowsWritten;
inline constexpr uint32_t allRows = (uint32_t{1} << 25) - 1;
// Rows first..last (0-based, within the page) as bits.
constexpr uint32_t rowsBetween(int first, int last) {
    return (allRows >> (24 - last)) & ~((uint32_t{1} << first) - 1);
}
// Row bits as they are once page rows top..bottom (1-based) moved by delta (negative: up): the
// rows the move opens come out clear.
constexpr uint32_t shiftedRows(uint32_t rows, int top, int bottom, int delta) {
    const uint32_t span = rowsBetween(top - 1, bottom - 1);
    const uint32_t moved = delta < 0 ? (rows & span) >> -delta : (rows & span) << delta;
    return (rows & ~span) | (moved & span);
}
// Page rows top..bottom (1-based) moved by delta rows (negative: up).
struct RowShift {
    int top, bottom, delta;
};
// The moves of whole rows since the screen last took the page, in their order: the core hands
// them to the screen, which moves its own rows too instead of drawing them again. Moves past
// the room kept are not: every row is then looked at instead.
struct PendingShifts {
    std::array<RowShift, 8> moves{};
    size_t count = 0;
    bool overflowed = false;
};
extern PendingShifts pendingShifts;

// Rows first..last, 0-based.
inline void markRowsWritten(int first, int last) {
    if (first < 0) first = 0;
    if (last > 24) last = 24;
    if (first <= last) rowsWritten |= rowsBetween(first, last);
}
// count cells from cell index first (0-based, row by row) on.
inline void markCellsWritten(int first, int count) {
    if (count > 0) markRowsWritten(first / 80, (first + count - 1) / 80);
}

// What the program means by the page, said beside its cells for the back-ends that show it
// otherwise than by them (the web page's text mirror, its taps): which scene the page is, the
// menu's choice selected, the search's hits. The program keeps it as it draws, and the core
// hands it with every frame, so that no back-end reads a colour to know it.
enum class Scene : uint8_t { other, menu, viewer, searchPage };
struct PageMeaning {
    Scene scene = Scene::other;
    int8_t choice = -1;                      // on the menu: the choice selected, 0 the first
    std::array<std::bitset<80>, 25> hits{};  // the cells the search shows as its hits
    // count cells from cell index first (0-based, row by row) on are hits.
    void markHits(int first, int count) {
        for (int cell = std::max(first, 0); cell < first + count && cell < 2000; ++cell)
            hits[static_cast<size_t>(cell / 80)].set(static_cast<size_t>(cell % 80));
    }
    friend bool operator==(const PageMeaning&, const PageMeaning&) = default;
};
extern PageMeaning pageMeaning;

enum class CursorShape : uint8_t { hidden, normal };

struct ConsoleState {
    int16_t cursorCol = 1;  // 1-based screen cell of the console cursor
    int16_t cursorRow = 1;
    CursorShape cursorShape = CursorShape::normal;
    int16_t windowLeft = 1, windowTop = 1, windowRight = 80, windowBottom = 25;
    uint8_t attribute = 0x07;  // what the console itself writes next: light grey on black
};
extern ConsoleState console;

void setCursorShape(CursorShape shape);
// A position off the screen leaves the cursor where it was.
void setCursorPosition(int16_t col, int16_t row);
void setConsoleWindow(int16_t left, int16_t top, int16_t right, int16_t bottom);
void setTextColor(int16_t color);
void setTextBackground(int16_t color);
void setTextAttribute(uint8_t attribute);
// Fills the console window with spaces in the console attribute; cursor to its top-left cell.
void clearConsoleWindow();
// Writes text at the console cursor in the console attribute, moving the cursor on.
void consolePrint(const char* text);
// Copies the cells of the rectangle (left, top)-(right, bottom) so that its top-left cell
// lands on (destCol, destRow); overlapping areas are copied correctly.
void moveRect(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t destCol,
              int16_t destRow);
