#pragma once
// The Windows console's records as the program needs them, kept apart from <windows.h> so that
// the mappings are tested on any machine: the page as console cells, key events as the PC's
// key bytes, mouse events as the vertical motion the viewer scrolls by.

#include <cstdint>
#include <string>

#include "data/codepages.h"

// CHAR_INFO's layout: a UTF-16 glyph and the console attributes.
struct ConsoleCell {
    uint16_t glyph;
    uint16_t attributes;
    bool operator==(const ConsoleCell&) const = default;
};

// count cells of the page from page on, in the code page's glyphs and console colours. The
// console's colour bits are the adapter's; its bit 7 is a bright background, not blink, so a
// blinking cell shows steadily in its own background.
void pageToConsoleCells(const uint8_t* page, int count, ConsoleCell* cells, CodePage codePage);

// KEY_EVENT_RECORD's fields.
struct ConsoleKey {
    bool down;
    uint16_t repeat;
    uint16_t virtualKey;
    uint16_t scanCode;
    char16_t character;  // 0 for a key that types nothing (ESC among them, under wine)
    uint32_t controlState;
};
// The PC's key bytes for one key record: each key a byte of the code page, or 0 and a scan
// code.
std::string keyBytes(const ConsoleKey& key, CodePage codePage);

// MOUSE_EVENT_RECORD's fields.
struct ConsoleMouse {
    int16_t row;
    uint32_t buttonState;  // the wheel's delta in its high word
    uint32_t eventFlags;
};
struct MouseTracker {
    int lastRow = -1;
};
// Rows moved toward the bottom since the last report, plus wheel notches toward the user.
int verticalMotion(MouseTracker& tracker, const ConsoleMouse& mouse);
