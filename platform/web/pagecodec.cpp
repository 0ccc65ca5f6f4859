#include "platform/web/pagecodec.h"

#include <cctype>
#include <cmath>
#include <iterator>

#include "platform/codepage437.h"
#include "platform/console.h"
#include "platform/web/font8x16.h"

namespace {

// The adapter's cursor: scan lines 13 and 14 of the cell.
constexpr int cursorTop = 13, cursorBottom = 14;

// Wheels report a notch as 100 pixels (Chromium) or 3 lines (Firefox); a touchpad reports
// fractions of one, which add up.
constexpr double pixelsPerNotch = 100, linesPerNotch = 3;

struct NamedKey {
    std::string_view key;
    uint8_t scan;
};
// The keys that type nothing, by their KeyboardEvent names.
constexpr NamedKey extendedKeys[] = {
    {"F1", 59},        {"F2", 60},         {"F3", 61},   {"F4", 62},        {"F5", 63},
    {"F6", 64},        {"F7", 65},         {"F8", 66},   {"F9", 67},        {"F10", 68},
    {"F11", 133},      {"F12", 134},       {"Home", 71}, {"ArrowUp", 72},   {"PageUp", 73},
    {"ArrowLeft", 75}, {"ArrowRight", 77}, {"End", 79},  {"ArrowDown", 80}, {"PageDown", 81},
    {"Insert", 82},    {"Delete", 83},
};
constexpr NamedKey controlKeys[] = {{"Escape", 27}, {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}};
// The scan codes of the letters, in the order of the PC keyboard's rows.
constexpr std::string_view letterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr uint8_t letterRowScans[] = {16, 30, 44};

std::string extended(uint8_t scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

int letterScan(char letter) {
    for (size_t row = 0; row < std::size(letterRows); ++row) {
        const size_t at = letterRows[row].find(letter);
        if (at != std::string_view::npos) return letterRowScans[row] + static_cast<int>(at);
    }
    return -1;
}

void putPixel(uint8_t* rgba, int x, int y, uint32_t colour) {
    uint8_t* pixel = rgba + 4 * (y * screenWidth + x);
    pixel[0] = static_cast<uint8_t>(colour >> 16);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[2] = static_cast<uint8_t>(colour);
    pixel[3] = 0xFF;
}

}  // namespace

void drawScreen(const uint8_t* page, const ScreenCursor& cursor, bool blinkShown, uint8_t* rgba) {
    for (int cell = 0; cell < pageCells; ++cell) {
        const int col = cell % 80, row = cell / 80;
        const uint8_t glyph = page[2 * cell], attribute = page[2 * cell + 1];
        const uint32_t foreground = vgaPalette[attribute & 0x0F];
        const uint32_t background = vgaPalette[(attribute >> 4) & 0x07];
        const bool textShown = (attribute & 0x80) == 0 || blinkShown;
        const bool cursorHere =
            cursor.visible && blinkShown && cursor.col == col + 1 && cursor.row == row + 1;
        for (int y = 0; y < cellHeight; ++y) {
            uint8_t bits = textShown ? font8x16[glyph][y] : 0;
            if (cursorHere && y >= cursorTop && y <= cursorBottom) bits = 0xFF;
            for (int x = 0; x < cellWidth; ++x)
                putPixel(rgba, col * cellWidth + x, row * cellHeight + y,
                         (bits & (0x80 >> x)) != 0 ? foreground : background);
        }
    }
}

bool screenBlinks(const uint8_t* page, const ScreenCursor& cursor) {
    if (cursor.visible) return true;
    for (int cell = 0; cell < pageCells; ++cell)
        if ((page[2 * cell + 1] & 0x80) != 0) return true;
    return false;
}

std::string rowText(const uint8_t* page, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += glyphUtf8(page[2 * (row * 80 + col)]);
    return text;
}

std::string keyBytes(const BrowserKey& key) {
    for (const NamedKey& named : extendedKeys)
        if (named.key == key.key) return extended(named.scan);
    if (key.key == "Tab" && key.shift) return extended(15);
    for (const NamedKey& named : controlKeys)
        if (named.key == key.key) return std::string(1, static_cast<char>(named.scan));
    size_t pos = 0;
    char32_t ch = 0;
    if (decodeUtf8(key.key, pos, ch) != Utf8Result::ok || pos != key.key.size()) return "";
    const char lower = ch < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(ch))) : 0;
    if (key.ctrl && !key.alt && lower >= 'a' && lower <= 'z')
        return std::string(1, static_cast<char>(lower - 'a' + 1));  // Ctrl+X is 24, as on a PC
    if (key.alt && !key.ctrl) {
        const int scan = letterScan(lower);  // Alt and a letter: its scan code
        return scan < 0 ? "" : extended(static_cast<uint8_t>(scan));
    }
    if (key.ctrl) return "";
    const int byte = printableByteOf(ch);
    return byte < 0 ? "" : std::string(1, static_cast<char>(byte));
}

int verticalMotion(PointerTracker& tracker, const PointerEvent& event) {
    if (event.kind == PointerKind::wheel) {
        const double notchesPerUnit[] = {1 / pixelsPerNotch, 1 / linesPerNotch, 1};
        tracker.wheel += event.value * notchesPerUnit[event.deltaMode == 1   ? 1
                                                      : event.deltaMode == 2 ? 2
                                                                             : 0];
        const double notches = std::trunc(tracker.wheel);
        tracker.wheel -= notches;
        return static_cast<int>(notches);
    }
    const int row = static_cast<int>(std::floor(event.value));
    const int moved =
        tracker.lastRow < 0 || event.kind == PointerKind::touchStart ? 0 : row - tracker.lastRow;
    tracker.lastRow = row;
    return event.kind == PointerKind::touchMove ? -moved : moved;
}

std::string printViewText(std::string_view printerBytes) {
    std::string text;
    for (const char byte : printerBytes) {
        if (byte == '\n')
            text += '\n';
        else if (byte != '\r' && byte != '\f')
            text += glyphUtf8(static_cast<uint8_t>(byte));
    }
    return text;
}
