#include "platform/web/pagecodec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>

#include "data/codepages.h"
#include "data/menulayout.h"
#include "data/standins.h"
#include "platform/console.h"
#include "platform/pckeys.h"

namespace {

// Wheels report a notch as 100 pixels (Chromium) or 3 lines (Firefox); a touchpad reports
// fractions of one, which add up.
constexpr double pixelsPerNotch = 100, linesPerNotch = 3;

struct BrowserName {
    std::string_view key;
    Scan scan;
};
// The keys that type nothing, by their KeyboardEvent names.
constexpr BrowserName browserKeys[] = {
    {"F1", Scan::f1},
    {"F2", Scan::f2},
    {"F3", Scan::f3},
    {"F4", Scan::f4},
    {"F5", Scan::f5},
    {"F6", Scan::f6},
    {"F7", Scan::f7},
    {"F8", Scan::f8},
    {"F9", Scan::f9},
    {"F10", Scan::f10},
    {"F11", Scan::f11},
    {"F12", Scan::f12},
    {"Home", Scan::home},
    {"ArrowUp", Scan::up},
    {"PageUp", Scan::pageUp},
    {"ArrowLeft", Scan::left},
    {"ArrowRight", Scan::right},
    {"End", Scan::end},
    {"ArrowDown", Scan::down},
    {"PageDown", Scan::pageDown},
    {"Insert", Scan::insert},
    {"Delete", Scan::del},
};
struct ControlName {
    std::string_view key;
    char byte;
};
constexpr ControlName controlKeys[] = {{"Escape", 27}, {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}};

}  // namespace

std::string rowText(const uint8_t* page, int row, CodePage codePage) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += glyphUtf8(codePage, page[2 * (row * 80 + col)]);
    return text;
}

// A key whose name is one character types it, whatever modifiers made it (AltGr, which
// browsers report as Ctrl and Alt, and macOS's Option make @ [ ] { } | ~ \ on many layouts),
// but for Ctrl with a letter, the PC's control byte, and Alt with a letter or digit, its Alt
// scan code.
std::string keyBytes(const BrowserKey& key, CodePage codePage) {
    for (const BrowserName& named : browserKeys)
        if (named.key == key.key) return extendedKey(key.ctrl ? withCtrl(named.scan) : named.scan);
    if (key.key == "Tab" && key.shift) return extendedKey(Scan::shiftTab);
    for (const ControlName& named : controlKeys)
        if (named.key == key.key) return std::string(1, named.byte);
    size_t pos = 0;
    char32_t ch = 0;
    if (decodeUtf8(key.key, pos, ch) != Utf8Result::ok || pos != key.key.size()) return "";
    const char ascii = ch < 0x80 ? static_cast<char>(ch) : '\0';
    if (key.ctrl && !key.alt && controlByte(ascii) > 0)
        return std::string(1, static_cast<char>(controlByte(ascii)));  // Ctrl+X is 24
    if (key.alt && !key.ctrl && altScanCode(ascii) >= 0)
        return extendedKey(static_cast<Scan>(altScanCode(ascii)));
    if (key.ctrl && !key.alt) return "";
    const int byte = typedByteOf(codePage, ch);
    return byte < 0 ? "" : std::string(1, static_cast<char>(byte));
}

int selectedChoiceRow(const PageMeaning& meaning) {
    return meaning.scene == Scene::menu && meaning.choice >= 0 ? menuBar.firstRow + meaning.choice
                                                               : 0;
}

std::vector<std::pair<int, int>> hitRuns(const PageMeaning& meaning, int row) {
    const std::bitset<80>& hits = meaning.hits[static_cast<size_t>(row)];
    std::vector<std::pair<int, int>> runs;
    for (int col = 0; col < 80; ++col) {
        if (!hits.test(static_cast<size_t>(col))) continue;
        if (!runs.empty() && runs.back().second == col - 1)
            runs.back().second = col;
        else
            runs.emplace_back(col, col);
    }
    return runs;
}

std::string tapKeys(const PageMeaning& meaning, int col, int row) {
    const int selected = selectedChoiceRow(meaning);
    // Anywhere but on the menu's choices a tap is the key a "press any key" screen waits for;
    // the viewer and the menu do nothing with it.
    if (selected == 0 || !underMenuBar(col, row)) return " ";
    if (row == selected) return "\r";
    return extendedKey(row < selected ? Scan::up : Scan::down);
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

std::string printViewText(std::string_view printerBytes, CodePage codePage) {
    std::string text;
    for (const char byte : printerBytes) {
        if (byte == '\n')
            text += '\n';
        else if (byte != '\r' && byte != '\f')
            text += glyphUtf8(codePage, static_cast<uint8_t>(byte));
    }
    return text;
}
