#include "platform/core/shown.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int pageRows = 25, rowBytes = 160;

const uint8_t* slot(const ShownCopy& shown, int row) {
    return shown.cells.data() + rowBytes * shown.slotOf[static_cast<size_t>(row)];
}

// A hidden cursor is hidden wherever it is.
bool sameCursor(const FrameCursor& a, const FrameCursor& b) {
    return a.visible == b.visible && (!a.visible || (a.col == b.col && a.row == b.row));
}

}  // namespace

void forgetShown(ShownCopy& shown) {
    for (size_t row = 0; row < shown.slotOf.size(); ++row)
        shown.slotOf[row] = static_cast<uint8_t>(row);
    shown.known.fill(false);
    shown.cursor = FrameCursor{};
    shown.shifts.clear();
    shown.repaint = true;
}

void noteShift(ShownCopy& shown, const RowShift& shift) {
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    const int first = shift.top - 1, last = shift.bottom - 1;
    if (shown.repaint || first < 0 || last >= pageRows || count == 0 || count > last - first)
        return;
    const auto rotate = [&](auto& rows) {
        const auto begin = rows.begin() + first, end = rows.begin() + last + 1;
        std::rotate(begin, shift.delta < 0 ? begin + count : end - count, end);
    };
    rotate(shown.slotOf);
    rotate(shown.known);
    std::fill_n(shown.known.begin() + (shift.delta < 0 ? last + 1 - count : first), count, false);
    shown.shifts.push_back(shift);
}

Frame nextFrame(const ShownCopy& shown, const uint8_t* page, const FrameCursor& cursor) {
    Frame frame{page, {}, 0, shown.shifts, cursor, shown.cursor, shown.repaint};
    for (int row = 0; row < pageRows; ++row) {
        const auto r = static_cast<size_t>(row);
        const uint8_t* before = shown.known[r] ? slot(shown, row) : nullptr;
        frame.before[r] = before;
        if (before == nullptr || std::memcmp(before, page + rowBytes * row, rowBytes) != 0)
            frame.changedRows |= uint32_t{1} << row;
    }
    return frame;
}

bool frameIsEmpty(const Frame& frame) {
    return frame.changedRows == 0 && frame.shifts.empty() && !frame.repaint &&
           sameCursor(frame.cursor, frame.cursorBefore);
}

void frameShown(ShownCopy& shown, const Frame& frame) {
    for (int row = 0; row < pageRows; ++row)
        if ((frame.changedRows & (uint32_t{1} << row)) != 0)
            std::memcpy(shown.cells.data() + rowBytes * shown.slotOf[static_cast<size_t>(row)],
                        frame.page + rowBytes * row, rowBytes);
    shown.known.fill(true);
    shown.cursor = frame.cursor;
    shown.shifts.clear();
    shown.repaint = false;
}
