/*
 * Scans a page of glyph and attribute pairs row by row and keeps the block from the first row with
 * text to the last, each cut after its last cell with text.
 */
#include "platform/core/finaltext.h"

#include <cstddef>

namespace {

// A cell shows something when its glyph is not blank or its background is not black.
bool holdsText(uint8_t glyph, uint8_t attribute) {
    return (glyph != ' ' && glyph != 0 && glyph != 0xFF) || ((attribute >> 4) & 0x07) != 0;
}

}  // namespace

std::vector<FinalRow> finalTextOf(const uint8_t* page) {
    std::vector<FinalRow> rows;
    size_t lastWithText = 0;
    for (int row = 0; row < 25; ++row) {
        int length = 0;
        for (int col = 0; col < 80; ++col) {
            const uint8_t* cell = page + 2 * (row * 80 + col);
            if (holdsText(cell[0], cell[1])) length = col + 1;
        }
        // Only leading blank rows are skipped; one between two text rows stays as an empty entry.
        if (length == 0 && rows.empty()) continue;
        FinalRow final;
        for (int col = 0; col < length; ++col) {
            final.glyphs.push_back(page[2 * (row * 80 + col)]);
            final.attributes.push_back(page[2 * (row * 80 + col) + 1]);
        }
        rows.push_back(final);
        if (length > 0) lastWithText = rows.size();
    }
    // Drops the trailing blank rows; a blank page gives an empty list.
    rows.resize(lastWithText);
    return rows;
}
