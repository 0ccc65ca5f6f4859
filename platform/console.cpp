/*
 * Draws text into an in-memory page of 80 x 25 cells, each a glyph byte followed by an attribute
 * byte, within a window whose bounds, cursor and colours sit in one shared record. Positions are
 * 1-based while row marks are 0-based, hence the "- 1" in the marking calls. Code that changes
 * cells also marks their rows in rowsWritten, or records a whole-row move in pendingShifts, and
 * the core later looks for changes by these. The setters change state alone and draw nothing.
 */
#include "platform/console.h"

#include <array>
#include <cstring>

#include "platform/backend.h"

uint8_t adapterMemory[8192];
CodePage adapterCodePage = CodePage::cp437;
ConsoleState console;
uint32_t rowsWritten = 0;
PageMeaning pageMeaning;
PendingShifts pendingShifts;

namespace {

bool onScreen(int col, int row) {
    return col >= 1 && col <= 80 && row >= 1 && row <= 25;
}

// Does no range check, so callers must pass a cell on the page. Column 80 of row 25 gives offset 2
// * 1999 = 3998, the last cell.
uint8_t* cellAt(int col, int row) {
    return textPage + 2 * ((row - 1) * 80 + (col - 1));
}

void scrollConsoleWindowUp() {
    // Going down from the top, each row is read before it is overwritten. A window one row high
    // skips this loop and is just blanked.
    for (int row = console.windowTop; row < console.windowBottom; ++row)
        for (int col = console.windowLeft; col <= console.windowRight; ++col)
            std::memcpy(cellAt(col, row), cellAt(col, row + 1), 2);
    for (int col = console.windowLeft; col <= console.windowRight; ++col) {
        cellAt(col, console.windowBottom)[0] = ' ';
        cellAt(col, console.windowBottom)[1] = console.attribute;
    }
    markRowsWritten(console.windowTop - 1, console.windowBottom - 1);
}

void newLine() {
    console.cursorCol = console.windowLeft;
    if (console.cursorRow < console.windowBottom)
        ++console.cursorRow;
    else
        scrollConsoleWindowUp();
}

}  // namespace

void setCursorShape(CursorShape shape) {
    console.cursorShape = shape;
}

void setCursorPosition(int16_t col, int16_t row) {
    // The check is against the screen, not the window, so the cursor may stand outside the window.
    if (!onScreen(col, row)) return;
    console.cursorCol = col;
    console.cursorRow = row;
}

void setConsoleWindow(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // A refused rectangle leaves the old window in place. Scrolling and clearing rely on left <=
    // right and top <= bottom: the clearing width would otherwise turn negative before its cast to
    // size_t.
    if (!onScreen(left, top) || !onScreen(right, bottom) || left > right || top > bottom) return;
    console.windowLeft = left;
    console.windowTop = top;
    console.windowRight = right;
    console.windowBottom = bottom;
}

void setTextColor(int16_t color) {
    // Only the low four bits change: 0x17 with colour 14 becomes 0x1E.
    console.attribute = static_cast<uint8_t>((console.attribute & 0xF0) | (color & 0x0F));
}

void setTextBackground(int16_t color) {
    // Bit 7 and the foreground stay, and the colour is cut to three bits: 0x1E with colour 4
    // becomes 0x4E.
    console.attribute = static_cast<uint8_t>((console.attribute & 0x8F) | ((color & 0x07) << 4));
}

void setTextAttribute(uint8_t attribute) {
    console.attribute = attribute;
}

// One row of the window made blank once, then copied to every row.
void clearConsoleWindow() {
    std::array<uint8_t, 160> blanks;
    for (size_t cell = 0; cell < blanks.size(); cell += 2) {
        blanks[cell] = ' ';
        blanks[cell + 1] = console.attribute;
    }
    const auto width = static_cast<size_t>(2 * (console.windowRight - console.windowLeft + 1));
    for (int row = console.windowTop; row <= console.windowBottom; ++row)
        std::memcpy(cellAt(console.windowLeft, row), blanks.data(), width);
    markRowsWritten(console.windowTop - 1, console.windowBottom - 1);
    console.cursorCol = console.windowLeft;
    console.cursorRow = console.windowTop;
}

void consolePrint(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const auto ch = static_cast<uint8_t>(*p);
        if (ch == '\r') {
            console.cursorCol = console.windowLeft;
        } else if (ch == '\n') {
            // Also returns to the window's left column, so "\n" alone starts a fresh line.
            newLine();
        } else if (ch == '\a') {
            ringBell();
        } else {
            // A cell given what it holds is no change for the screen: a figure printed again
            // each key (the percent read) costs no look at its row.
            uint8_t* const cell = cellAt(console.cursorCol, console.cursorRow);
            if (cell[0] != ch || cell[1] != console.attribute) {
                cell[0] = ch;
                cell[1] = console.attribute;
                markRowsWritten(console.cursorRow - 1, console.cursorRow - 1);
            }
            // The wrap comes as soon as the last column is filled, so a character in the window's
            // bottom right cell scrolls it at once.
            if (console.cursorCol < console.windowRight)
                ++console.cursorCol;
            else
                newLine();
        }
    }
}

void moveRect(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t destCol,
              int16_t destRow) {
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    // A rectangle that does not fit at either end is refused whole, not clipped.
    if (width <= 0 || height <= 0 || !onScreen(left, top) || !onScreen(right, bottom) ||
        !onScreen(destCol, destRow) || !onScreen(destCol + width - 1, destRow + height - 1))
        return;
    // Whole rows are one block of the page; else the rows are copied in the order that never
    // reads a row already overwritten.
    if (width == 80) {
        std::memmove(cellAt(1, destRow), cellAt(1, top), static_cast<size_t>(160 * height));
    } else {
        // Moving rows 2 to 4 down by one copies 4, then 3, then 2; memmove handles the sideways
        // overlap within a row.
        const bool downwards = destRow > top;
        for (int i = 0; i < height; ++i) {
            const int offset = downwards ? height - 1 - i : i;
            std::memmove(cellAt(destCol, destRow + offset), cellAt(left, top + offset),
                         static_cast<size_t>(2 * width));
        }
    }
    if (width == 80 && destRow != top) {
        // The screen moves its rows as the page's moved: the rows written and not yet shown
        // move with them, and the rows moved need no second look.
        const int delta = destRow - top;
        // The span covers source and destination together: rows 5 to 10 moved to row 3 give span 3
        // to 10 and delta -2.
        const int spanTop = delta < 0 ? destRow : top;
        const int spanBottom = delta < 0 ? bottom : destRow + height - 1;
        rowsWritten = shiftedRows(rowsWritten, spanTop, spanBottom, delta);
        if (pendingShifts.count < pendingShifts.moves.size())
            pendingShifts.moves[pendingShifts.count++] = {spanTop, spanBottom, delta};
        else
            pendingShifts.overflowed = true;
    } else {
        markRowsWritten(destRow - 1, destRow + height - 2);
    }
}
