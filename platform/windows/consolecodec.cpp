/*
 * Turns console records into what the rest of the program works with: page bytes become cells, key
 * records become strings of key bytes and mouse records become row counts. Cells and keys depend
 * on nothing but their arguments and the code page. Mouse motion is the difference from the row
 * kept in the caller's tracker, so the same tracker has to see the records in the order they came.
 */
#include "platform/windows/consolecodec.h"

#include "data/codepages.h"
#include "data/standins.h"
#include "platform/pckeys.h"

namespace {

constexpr uint32_t rightAlt = 0x0001, leftAlt = 0x0002, rightCtrl = 0x0004, leftCtrl = 0x0008,
                   shift = 0x0010;
constexpr uint32_t mouseMoved = 0x0001, mouseWheeled = 0x0004;

struct VirtualKey {
    uint16_t key;
    Scan scan;
};
// The keys that type nothing, by virtual key: F1-F12, the cursor and editing keys.
constexpr VirtualKey virtualKeys[] = {
    {0x70, Scan::f1},     {0x71, Scan::f2},  {0x72, Scan::f3},     {0x73, Scan::f4},
    {0x74, Scan::f5},     {0x75, Scan::f6},  {0x76, Scan::f7},     {0x77, Scan::f8},
    {0x78, Scan::f9},     {0x79, Scan::f10}, {0x7A, Scan::f11},    {0x7B, Scan::f12},
    {0x24, Scan::home},   {0x26, Scan::up},  {0x21, Scan::pageUp}, {0x25, Scan::left},
    {0x27, Scan::right},  {0x23, Scan::end}, {0x28, Scan::down},   {0x22, Scan::pageDown},
    {0x2D, Scan::insert}, {0x2E, Scan::del},
};
constexpr uint16_t virtualEscape = 0x1B, virtualTab = 0x09;

}  // namespace

void pageToConsoleCells(const uint8_t* page, int count, ConsoleCell* cells, CodePage codePage) {
    for (int i = 0; i < count; ++i)
        cells[i] = {static_cast<uint16_t>(glyphOf(codePage, page[2 * i])),
                    static_cast<uint16_t>(page[2 * i + 1] & 0x7F)};
}

std::string keyBytes(const ConsoleKey& key, CodePage codePage) {
    if (!key.down) return "";
    std::string one;
    const bool alt = (key.controlState & (leftAlt | rightAlt)) != 0;
    const bool ctrl = (key.controlState & (leftCtrl | rightCtrl)) != 0;
    // A hit here settles the key before its character is looked at.
    for (const VirtualKey& virtualKey : virtualKeys)
        if (virtualKey.key == key.virtualKey)
            one = extendedKey(ctrl ? withCtrl(virtualKey.scan) : virtualKey.scan);
    // The bound keeps the narrowing to char exact; -1 sends the key on to the later branches.
    const int altScan = key.character < 0x80 ? altScanCode(static_cast<char>(key.character)) : -1;
    if (!one.empty()) {
    } else if (key.virtualKey == virtualEscape) {
        one = "\x1b";
    } else if (key.virtualKey == virtualTab && (key.controlState & shift) != 0) {
        // Comes before the control characters, where a character of 9 would go out as a plain tab.
        one = extendedKey(Scan::shiftTab);
    } else if (alt && !ctrl && altScan >= 0) {
        one = extendedKey(static_cast<Scan>(altScan));  // Alt and a letter or digit: its code
    } else if (key.character == '\r' || key.character == '\n') {
        one = "\r";
    } else if (key.character != 0 && key.character < 0x20) {
        one = std::string(1, static_cast<char>(key.character));  // Ctrl+X is 24, as on a PC
    } else if (key.character != 0) {
        const int byte = typedByteOf(codePage, key.character);
        if (byte >= 0) one = std::string(1, static_cast<char>(byte));
    }
    std::string bytes;
    // A repeat of 0 counts as one press; a character the page lacks adds nothing.
    for (int i = 0; i < (key.repeat > 0 ? key.repeat : 1); ++i) bytes += one;
    return bytes;
}

int verticalMotion(MouseTracker& tracker, const ConsoleMouse& mouse) {
    if ((mouse.eventFlags & mouseWheeled) != 0) {
        const auto delta = static_cast<int16_t>(mouse.buttonState >> 16);
        // Rounds away from zero so that part of a notch still scrolls: 30 gives -1, -240 gives 2.
        return delta > 0 ? -(delta + 119) / 120 : (-delta + 119) / 120;
    }
    if (mouse.eventFlags != 0 && (mouse.eventFlags & mouseMoved) == 0) return 0;
    // The first report only sets the row.
    const int motion = tracker.lastRow < 0 ? 0 : mouse.row - tracker.lastRow;
    tracker.lastRow = mouse.row;
    return motion;
}
