/*
 * Keeps the screen cells under a pop-up in a heap buffer and copies them back when it closes.
 * Saving comes before drawing, as the frame would otherwise overwrite the cells. Overlapping
 * windows must close in reverse order of opening, and a window must keep its position and size
 * while open, because restoring computes the area again.
 */
#include "window/windowsave.h"

#include <cstdlib>
#include <cstring>

#include "data/viewerwords.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "window/fatalerror.h"
#include "window/textwindow.h"

SaveSlot saveSlots[saveSlotCount + 1];

namespace {

size_t areaBytes(const TextWindow& window) {
    // Two bytes a cell, with a frame cell on every side: 20 by 5 takes 2 * 22 * 7 = 308.
    return static_cast<size_t>(2 * (window.width + 2) * (window.height + 2));
}

// The cells of one row of the window's area, frame columns included.
uint8_t* rowStart(const TextWindow& window, int row) {
    return textPage + 2 * cellOffset(window.left, static_cast<int16_t>(row));
}

}  // namespace

void saveArea(TextWindow& window, int16_t slot) {
    auto* buffer = static_cast<uint8_t*>(std::malloc(areaBytes(window)));
    if (buffer == nullptr) fatalError(wordText(Word::noMemory));
    const size_t rowBytes = static_cast<size_t>(2 * (window.width + 2));
    uint8_t* to = buffer;
    for (int row = window.top; row <= window.bottom; ++row, to += rowBytes)
        std::memcpy(to, rowStart(window, row), rowBytes);
    saveSlots[slot].buffer = buffer;
}

void restoreArea(TextWindow& window, int16_t slot) {
    const size_t rowBytes = static_cast<size_t>(2 * (window.width + 2));
    const uint8_t* from = saveSlots[slot].buffer;
    for (int row = window.top; row <= window.bottom; ++row, from += rowBytes)
        std::memcpy(rowStart(window, row), from, rowBytes);
    // The copies bypass the window's write functions, so the rows are reported here, counted from
    // 0.
    markRowsWritten(window.top - 1, window.bottom - 1);
}

void TextWindow::open(int16_t saveUnder) {
    if (saveUnder == 1) {
        int16_t slot = 1;
        while (slot <= saveSlotCount && saveSlots[slot].busy) ++slot;
        if (slot > saveSlotCount) fatalError(wordText(Word::unknownError));
        saveArea(*this, slot);
        saveSlot = slot;
        saveSlots[slot].busy = true;
    }
    drawFrame();
}

void TextWindow::close() {
    // A window opened without saving stays on the screen.
    if (saveSlot == 0) return;
    restoreArea(*this, saveSlot);
    std::free(saveSlots[saveSlot].buffer);
    saveSlots[saveSlot] = SaveSlot{};
    saveSlot = 0;
}
