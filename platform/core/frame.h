#pragma once
// A frame: what the core hands a back-end to show, and the records it is made of.

#include <array>
#include <cstdint>
#include <span>

#include "platform/console.h"

// The screen the back-end shows the page on, in character cells.
struct ScreenSize {
    int cols = 80, rows = 25;
    bool mayHideFirstRow = true;  // a screen one row short shows the page without its first row
};
// Whether a screen of the size shows the page: 80 columns, and 25 rows, or 24 (where most
// terminals open) where the back-end can show it without its first row, a bevel of the
// viewer's status bar or a picture's top row: nothing of the document, the boxes or the
// status is hidden.
constexpr bool showsPage(ScreenSize size) {
    return size.cols >= 80 && (size.rows >= 25 || (size.rows == 24 && size.mayHideFirstRow));
}
// Whether it shows the page whole, the first row too.
constexpr bool showsWholePage(ScreenSize size) {
    return size.cols >= 80 && size.rows >= 25;
}

// The cursor: visible or not, and where (1-based screen cell).
struct FrameCursor {
    bool visible = false;
    int col = 1, row = 1;
    friend bool operator==(const FrameCursor&, const FrameCursor&) = default;
};

// What changed on the page since the last frame, to be shown. The shifts come first: rows the
// program moved whole, which the screen moves too; then every changed row.
struct Frame {
    const uint8_t* page;  // the page now: 25 rows of 80 cells, glyph and attribute
    // Each changed row as the screen shows it after the shifts, for the cells to compare; null
    // where the screen's row is not known (never shown, opened by a shift, or since a repaint).
    std::array<const uint8_t*, 25> before;
    uint32_t changedRows;  // bit r set: row r (0-based) differs from before[r], or is unknown
    std::span<const RowShift> shifts;
    FrameCursor cursor;
    FrameCursor cursorBefore;  // as the screen shows it; not visible where not known
    // The screen's own state is not known either (the first frame, after a resize or the size
    // notice): whatever the back-end remembers of it is forgotten, and every row is changed.
    bool repaint;
    // What the program means by the page now; a frame goes out when that alone changed.
    const PageMeaning* meaning = nullptr;
};
