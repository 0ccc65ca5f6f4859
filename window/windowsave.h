#pragma once
// The six save slots that hold what lies under open pop-up windows.

#include <cstdint>

struct TextWindow;

inline constexpr int saveSlotCount = 6;

struct SaveSlot {
    uint8_t* buffer = nullptr;  // the saved cells, row by row, while the slot is busy
    bool busy = false;
};
extern SaveSlot saveSlots[saveSlotCount + 1];  // numbered 1 to 6; 0 is no slot

void saveArea(TextWindow& window, int16_t slot);
void restoreArea(TextWindow& window, int16_t slot);
