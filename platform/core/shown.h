#pragma once
// What a screen shows, as a copy of the page as last shown and the row shifts announced since:
// the frames made from it hand a back-end only the rows that differ. The core keeps one for
// the program's screen; the frame writer's tests keep their own.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/frame.h"

struct ShownCopy {
    // One slot a row: slotOf names each row's slot, so that a shift moves 25 indices, not the
    // cells.
    std::array<uint8_t, 25 * 160> cells{};
    std::array<uint8_t, 25> slotOf = [] {
        std::array<uint8_t, 25> identity{};
        for (size_t row = 0; row < identity.size(); ++row)
            identity[row] = static_cast<uint8_t>(row);
        return identity;
    }();
    uint32_t knownRows = 0;  // bit r: the screen's row r is known
    FrameCursor cursor;      // not visible where not known
    std::vector<RowShift> shifts;
    bool repaint = true;  // nothing on the screen is known, the back-end's own state neither
};

// Nothing on the screen is known any more: the next frame draws it all.
void forgetShown(ShownCopy& shown);
// Whole rows of the page moved: what the screen shows moves with them, so that the rows the
// shift carried along need no second look; the rows it opens are not known.
void noteShift(ShownCopy& shown, const RowShift& shift);
// Whether the screen shows the page and cursor already, with no row to look at (none written
// since): what a key that changes nothing costs.
bool showsAlready(const ShownCopy& shown, const FrameCursor& cursor, uint32_t rowsToLook);
// The frame that brings the screen to show page and cursor; empty where it shows them already.
// Only the rows in rowsToLook (bit r for row r) and those the screen does not know are
// compared: the others are as shown.
Frame nextFrame(const ShownCopy& shown, const uint8_t* page, const FrameCursor& cursor,
                uint32_t rowsToLook);
bool frameIsEmpty(const Frame& frame);
// The screen has been given the frame.
void frameShown(ShownCopy& shown, const Frame& frame);
