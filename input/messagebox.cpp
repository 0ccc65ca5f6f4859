#include "input/messagebox.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/console.h"
#include "window/textwindow.h"

void messageBox(const char* text, int16_t col, int16_t row, int16_t fg, int16_t bg,
                uint16_t delay) {
    const auto length = static_cast<int16_t>(std::strlen(text));
    // Centres on 80 columns: 22 characters start at column 29.
    if (col == 0) col = static_cast<int16_t>((80 - length) / 2);
    TextWindow box(static_cast<int16_t>(col - 1), static_cast<int16_t>(row - 1), length, 1, fg, bg);
    box.open(1);
    box.putString(text, 1, 1);
    box.moveTo(1, 1);  // the hidden cursor on the text, for a screen reader
    announce(text, true);
    // The bell is a point where the page is shown, so the box must be drawn by now.
    ringBell();
    // Keys typed during the delay stay waiting for the program.
    if (delay != 0)
        delayMilliseconds(delay);
    else
        readKeyByte();
    box.close();
}
