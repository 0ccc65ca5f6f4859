/*
 * Keeps the copy of the screen in step with what the back-end has drawn. Between frames noteShift
 * turns the copy's rows as the page's move; nextFrame then compares without changing the copy, and
 * frameShown records the result once it is drawn. The frame borrows pointers into the copy, so the
 * copy must stay untouched until the frame has been presented.
 */
#include "platform/core/shown.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/console.h"

namespace {

constexpr int pageRows = 25, rowBytes = 160;

}  // namespace

void forgetShown(ShownCopy& shown) {
    for (size_t row = 0; row < shown.slotOf.size(); ++row)
        shown.slotOf[row] = static_cast<uint8_t>(row);
    // With no row known, the old cells are not compared again before frameShown has refilled them.
    shown.knownRows = 0;
    shown.cursor = FrameCursor{};
    shown.shifts.clear();
    shown.repaint = true;
}

void noteShift(ShownCopy& shown, const RowShift& shift) {
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    const int first = shift.top - 1, last = shift.bottom - 1;
    // Under a repaint every row is drawn anyway. A shift must leave at least one row of its span:
    // three rows can move by 2, not by 3.
    if (shown.repaint || first < 0 || last >= pageRows || count == 0 || count > last - first)
        return;
    // The slots turn within the rows moved: those that leave at one end come back at the other,
    // as the rows the shift opens.
    const auto begin = shown.slotOf.begin() + first, end = shown.slotOf.begin() + last + 1;
    // Slots 0 1 2 3 become 1 2 3 0 for a move up by one, 3 0 1 2 for a move down.
    std::rotate(begin, shift.delta < 0 ? begin + count : end - count, end);
    shown.knownRows = shiftedRows(shown.knownRows, shift.top, shift.bottom, shift.delta);
    shown.shifts.push_back(shift);
}

bool showsAlready(const ShownCopy& shown, const FrameCursor& cursor, uint32_t rowsToLook) {
    return rowsToLook == 0 && shown.knownRows == allRows && shown.shifts.empty() &&
           !shown.repaint && cursor == shown.cursor;
}

Frame nextFrame(const ShownCopy& shown, const uint8_t* page, const FrameCursor& cursor,
                uint32_t rowsToLook) {
    // Unknown rows start out as changed, with before null.
    Frame frame{page,         {},           ~shown.knownRows & allRows, shown.shifts, cursor,
                shown.cursor, shown.repaint};
    // Takes the lowest set bit each time: 0b10100 gives row 2, then row 4. Unknown rows are masked
    // out, as their slots hold stale cells.
    for (uint32_t rows = rowsToLook & shown.knownRows; rows != 0; rows &= rows - 1) {
        const int row = std::countr_zero(rows);
        const uint8_t* before =
            shown.cells.data() + rowBytes * shown.slotOf[static_cast<size_t>(row)];
        if (std::memcmp(before, page + rowBytes * row, rowBytes) != 0) {
            frame.changedRows |= uint32_t{1} << row;
            frame.before[static_cast<size_t>(row)] = before;
        }
    }
    return frame;
}

bool frameIsEmpty(const Frame& frame) {
    return frame.changedRows == 0 && frame.shifts.empty() && !frame.repaint &&
           frame.cursor == frame.cursorBefore;
}

void frameShown(ShownCopy& shown, const Frame& frame) {
    for (uint32_t rows = frame.changedRows; rows != 0; rows &= rows - 1) {
        const int row = std::countr_zero(rows);
        std::memcpy(shown.cells.data() + rowBytes * shown.slotOf[static_cast<size_t>(row)],
                    frame.page + rowBytes * row, rowBytes);
    }
    // Every row is known now: the unknown ones were all among the changed rows just copied.
    shown.knownRows = allRows;
    shown.cursor = frame.cursor;
    shown.shifts.clear();
    shown.repaint = false;
}
