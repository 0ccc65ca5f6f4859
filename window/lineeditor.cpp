/*
 * Runs a one-line entry field on a private copy of the text, and copies the edits back only on
 * Enter. The first key decides how it starts: it may leave the field at once, replace the
 * remembered text or begin editing it. Later keys change the copy or the position p, and the
 * cursor is placed again before the next key is read.
 */
#include <cstring>

#include "input/keys.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "window/textwindow.h"

namespace {

constexpr char ordinaryKeys[] = "\r\b\033S ..~";
constexpr char firstExtendedKeys[] = ";..@HIPQGKMOS";
// Lacks the keys of endingFirstKeys, so those count only as the first key.
constexpr char laterExtendedKeys[] = "GKMOS";
constexpr char endingFirstKeys[] = ";..@HIPQ";

bool isPrintable(KeyCode key) {
    return (key >= 32 && key <= 126) || key >= typedTextBase;
}

// The ordinary keys the field admits go up to 126 and typed text starts at typedTextBase, so
// anything between is an extended key.
bool endsFieldAtOnce(KeyCode key) {
    // Extended keys lie 100 above their character in the set: 172 - 100 = 72, which is H.
    return key > 126 && key < typedTextBase &&
           keyInSet(static_cast<uint8_t>(key - 100), endingFirstKeys) != 0;
}

char typedChar(KeyCode key) {
    return static_cast<char>(key & 0xFF);
}

}  // namespace

int16_t TextWindow::editLine(char* text, int16_t col, int16_t row, int16_t fieldWidth,
                             int16_t padFlag) {
    setCursorShape(CursorShape::normal);
    attribute = makeAttribute(fieldForeground, fieldBackground);
    if (hasUntypableChars(text) != 0) text[0] = '\0';
    // Room for 81 characters and the terminator, so fieldWidth must not exceed 81.
    char work[82];
    std::strncpy(work, text, sizeof work - 1);
    work[sizeof work - 1] = '\0';
    const auto redraw = [&] { putStringPadded(work, col, row, fieldWidth, 0); };
    redraw();
    int16_t p = 0;
    moveTo(col, row);

    KeyCode key = readFieldKey(ordinaryKeys, firstExtendedKeys);
    const bool endsAtOnce = endsFieldAtOnce(key);
    // A remembered text is a default: typing starts a new one instead of editing it.
    if (isPrintable(key) && work[0] != '\0') {
        work[0] = '\0';
        redraw();
        moveTo(col, row);
    }
    while (key != keyEnter && key != keyEscape && !endsAtOnce) {
        const auto n = static_cast<int16_t>(std::strlen(work));
        if (key == keyBackspace) {
            if (p > 0) {
                --p;
                // The n - p bytes include the terminator: in "abc" with p now 2, that one byte
                // moves and leaves "ab".
                std::memmove(work + p, work + p + 1, static_cast<size_t>(n - p));
                redraw();
            }
        } else if (isPrintable(key) && p == n) {
            work[n] = typedChar(key);
            work[n + 1] = '\0';
            // Column 0 writes at the window's cursor, which the last moveTo left at col + p.
            putChar(static_cast<uint8_t>(typedChar(key)), 0, 0);
            // In a field of 10, the tenth character leaves p at 9, below n = 10, so further typing
            // reaches the insert branch and is refused.
            if (p < fieldWidth - 1) ++p;
        } else if (isPrintable(key)) {
            // Typed inside the text: it goes in there, unless the field is full.
            if (n < fieldWidth) {
                std::memmove(work + p + 1, work + p, static_cast<size_t>(n - p + 1));
                work[p] = typedChar(key);
                redraw();
                if (p < fieldWidth - 1) ++p;
            }
        } else if (key == keyHome) {
            p = 0;
        } else if (key == keyLeft) {
            if (p > 0) --p;
        } else if (key == keyRight) {
            if (p < n && p < fieldWidth - 1) ++p;
        } else if (key == keyEnd) {
            p = n < fieldWidth ? n : static_cast<int16_t>(fieldWidth - 1);
        } else if (key == keyDelete) {
            if (p < n) {
                std::memmove(work + p, work + p + 1, static_cast<size_t>(n - p));
                redraw();
            }
        }
        moveTo(static_cast<int16_t>(col + p), row);
        key = readFieldKey(ordinaryKeys, laterExtendedKeys);
    }
    if (key == keyEnter) std::strcpy(text, work);
    if (padFlag != 0) padRight(text, fieldWidth);
    // Returns to the window's own colours, whatever attribute held before the call.
    attribute = makeAttribute(fgColor, bgColor);
    setCursorShape(CursorShape::hidden);
    return key == keyEscape ? 0 : 1;
}
